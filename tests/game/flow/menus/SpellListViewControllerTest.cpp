/*
 * Puts a SpellListViewController on screen in a hosted game and checks what a player would see,
 * hear and cause with it. The fixture makes a party of three from JSON, and present() configures a
 * list for one member, shows it, waits for it to settle and empties the sound and delegate
 * records. A test then sends keys, activates rows or buttons, or changes the member, and compares
 * labels, pixels, sounds and delegate calls with what it expects. List pointers are borrowed from
 * the host, so a test that looks at a list after closing it retains it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menus/SpellCell.h"
#include "game/menus/SpellListViewController.h"
#include "game/menus/SpellListViewControllerDelegate.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "support/AppDrawingTestSupport.h"
#include "support/MenuTestSupport.h"
#include "support/RulesTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUTableView.h"

using overlaytest::text;

namespace {

// Writes each callback down as a string, so comparing one vector checks which callbacks came, in
// what order and with which arguments. A spell chosen without a target reads "chosen:heal1:none".
class RecordingSpellDelegate : public SpellListViewControllerDelegate {
public:
    void spellHighlighted(SpellListViewController*, Spell* spell) override {
        calls.push_back("highlight:" + text(spell->key()));
    }
    void spellChosen(SpellListViewController*, Spell* spell, Combatant* target) override {
        calls.push_back("chosen:" + text(spell->key()) + ":" + (target ? text(target->name()) : "none"));
    }
    void spellListDismissed(SpellListViewController*) override { calls.push_back("dismissed"); }
    std::vector<std::string> calls;
};

// The status menu's configuration: the party, switching, field spells; three members.
class SpellListTest : public menutest::GameHostTest {
protected:
    void SetUp() override {
        GameHostTest::SetUp();
        mParty = new Party();
        // Tests pick members by index, so the order here matters. Member 0 knows three spells and
        // is short of both hit and magic points, member 1 has a single spell, and member 2 has
        // none and so brings up the empty button.
        for (const char* json :
             {R"({"name": "Harlo", "maximumHitPoints": 50, "hitPoints": 30, "maximumMagicPoints": 9,
                  "magicPoints": 5, "spells": ["heal1", "fire1", "revive"]})",
              R"({"name": "Mira", "maximumHitPoints": 40, "maximumMagicPoints": 20, "spells": ["heal2"]})",
              R"({"name": "Oskar", "maximumHitPoints": 60, "maximumMagicPoints": 0})"}) {
            Combatant* member = rulestest::combatantFromText(json);
            mParty->addCombatant(member, true);
            // As a restored party does: members pay for spells only inside a party.
            member->setParty(mParty);
            // mMembers holds the reference that combatantFromText gave, and TearDown gives it
            // back.
            mMembers.push_back(member);
        }
    }
    void TearDown() override {
        // The host goes down first, because several tests end with their list still up and that
        // list refers to the party and to a member. Releasing those earlier could leave it with
        // dead pointers.
        GameHostTest::TearDown();
        mParty->release();
        for (Combatant* member : mMembers) {
            member->release();
        }
    }
    // Configures the list fully before showing it. Battle mode turns member switching off and
    // takes the battle spells; otherwise switching is on and the field spells count as usable.
    SpellListViewController* present(Combatant* member, bool inBattle = false) {
        SpellListViewController* list = new SpellListViewController(member);
        list->setDelegate(&mDelegate);
        list->setParty(mParty);
        list->setAllowsCombatantSwitching(!inBattle);
        list->setUsableSpellTypes(inBattle ? SpellListViewController::kBattleSpells
                                           : SpellListViewController::kFieldSpells);
        mGame->presentViewController(list, true);
        // Drops the creating reference, so from here the host's hold keeps the list alive. The
        // returned pointer is good only while the list is presented, unless the caller retains it.
        list->release();
        // press() sends keys through the responder chain, so the list has to be first responder to
        // get them.
        makeFirstResponder(list);
        stepFor(0.5f);
        // Cleared only after the wait, so that whatever the list plays or reports while appearing
        // is not taken for the result of a test's own input.
        mSounds.clear();
        mDelegate.calls.clear();
        return list;
    }
    // Gives null when there is no cell or it is not a SpellCell.
    static SpellCell* cellAt(SpellListViewController* list, s32 row) {
        return dynamic_cast<SpellCell*>(list->listTableView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true));
    }
    // The ID must belong to a KULabel under the list's view, since the result of the cast is used
    // directly.
    static std::string label(SpellListViewController* list, const char* objectID) {
        return text(dynamic_cast<KULabel*>(list->view()->viewWithObjectID(objectID))->text());
    }

    Party* mParty = nullptr;
    // In party order, which the switching tests rely on. A member a test adds goes here too, to be
    // released with the others.
    std::vector<Combatant*> mMembers;
    RecordingSpellDelegate mDelegate;
};

} // namespace

TEST_F(SpellListTest, RowsAreSpellCellsWithNameAndCostGreyWhereTheSpellIsNotForHere) {
    SpellListViewController* list = present(mMembers[0]);
    ASSERT_EQ(list->listTableView()->numberOfRows(), 3);
    // Grey follows where a spell may be used, not whether it can be paid for: Revive costs 16 MP
    // and Harlo has 5, yet its row stays at 1.0, while Fire, which he can afford, drops to 0.5 on
    // a field list.
    struct Row {
        const char* name;
        const char* cost;
        float grey;
    } rows[] = {{"Heal", "4 MP", 1.0f}, {"Fire", "5 MP", 0.5f}, {"Revive", "16 MP", 1.0f}};
    for (s32 i = 0; i < 3; i++) {
        SpellCell* cell = cellAt(list, i);
        ASSERT_TRUE(cell) << i;
        cell->layoutIfNeeded();
        KULabel* name = dynamic_cast<KULabel*>(cell->viewWithTag(SpellCell::kNameLabelTag));
        KULabel* cost = dynamic_cast<KULabel*>(cell->viewWithTag(SpellCell::kCostLabelTag));
        EXPECT_EQ(text(name->text()), rows[i].name) << i;
        EXPECT_EQ(text(cost->text()), rows[i].cost) << i;
        EXPECT_FLOAT_EQ(name->foregroundColor().r, rows[i].grey) << i;
        EXPECT_FLOAT_EQ(cost->foregroundColor().g, rows[i].grey) << i;
    }
    SpellCell* cell = cellAt(list, 0);
    // The columns fill the row with an equal margin at both ends: the name runs from 8 to 152, the
    // cost from there to 200, and 8 of the 208 points are left.
    EXPECT_EQ(cell->size().width, 208.0f);
    EXPECT_EQ(cell->size().height, 20.0f);
    KULabel* name = dynamic_cast<KULabel*>(cell->viewWithTag(SpellCell::kNameLabelTag));
    KULabel* cost = dynamic_cast<KULabel*>(cell->viewWithTag(SpellCell::kCostLabelTag));
    EXPECT_EQ(name->origin().x, 8.0f);
    EXPECT_EQ(name->size().width, 144.0f);
    EXPECT_EQ(cost->origin().x, 152.0f);
    EXPECT_EQ(cost->size().width, 48.0f);
    EXPECT_EQ(name->textAlignment(), 0x10u);
    EXPECT_EQ(cost->textAlignment(), 0x12u);
    // The first row is selected on appearing and its description shown.
    EXPECT_EQ(label(list, "descriptionLabel"), text(cell->spell()->spellDescription()));
    EXPECT_EQ(label(list, "combatantNameLabel"), "Harlo");
    // Each number is right-aligned in three places, so 5 of 9 reads "  5/  9".
    EXPECT_EQ(label(list, "combatantStatusLabel"), "H: 30/ 50\nM:  5/  9");
}

// Drawn, a row leaves the list's dark panel showing between its letters, and the chosen row
// stands on the menus' highlighted plate: no row is a white or amber slab.
TEST_F(SpellListTest, RowsShowTheListPanelAndTheChosenRowTheMenusPlate) {
    SpellListViewController* list = present(mMembers[0]);
    step(2);
    writeFrame("spell-list");
    struct Band {
        s32 row;
        Rgba plain; // the colour most of the row's pixels show
    } bands[] = {{0, Rgba{72, 96, 180, 255}}, {1, Rgba{13, 13, 51, 255}}, {2, Rgba{13, 13, 51, 255}}};
    for (const Band& band : bands) {
        SpellCell* cell = cellAt(list, band.row);
        ASSERT_TRUE(cell) << band.row;
        ASSERT_EQ(cell->isSelected(), band.row == 0);
        // A cell of 208 by 20 points covers 416 by 40 pixels. Leaving out 6 pixels on every side
        // gives the 404 by 28 counted below.
        KFPoint corner = transformPoint(KFMakePoint(0, 0), cell->transformToRoot());
        // The row's inside in window pixels (2 to a point), clear of its rim.
        int x = int(corner.x) + 6, y = int(corner.y) + 6, width = 404, height = 28;
        // That is 11312 pixels, so more than 8484 must show the plain colour and fewer than 2262
        // may be white, which leaves room for the letters.
        int total = width * height;
        int plain = countPixelsNear(x, y, width, height, band.plain, 2);
        int white = countPixelsNear(x, y, width, height, Rgba{255, 255, 255, 255}, 15);
        EXPECT_GT(plain, total * 3 / 4) << "row " << band.row;
        EXPECT_LT(white, total / 5) << "row " << band.row;
    }
}

TEST_F(SpellListTest, AnUncastableSpellIsRefusedWithTheReasonInACentredBox) {
    // Each case breaks one condition and keeps the others met, so the message can have only one
    // cause. Fire at 9 MP is payable but not for the field, status 4 mutes a member with points to
    // spare, and 3 MP is one short of Heal's 4.
    struct Case {
        s32 row;
        u32 status;
        s32 magicPoints;
        const char* message;
    } cases[] = {
        {1, 0, 9, "Can't use here!"},
        {0, 4, 9, "Harlo is mute!"},
        {0, 0, 3, "Not enough MP!"},
    };
    for (const Case& row : cases) {
        mMembers[0]->setStatus(row.status);
        mMembers[0]->setMagicPoints(row.magicPoints);
        SpellListViewController* list = present(mMembers[0]);
        cellAt(list, row.row)->activate();
        // Comparing the whole record also shows that no select sound came with the refusal.
        EXPECT_EQ(mSounds.played(), std::vector<std::string>{"sfxMenuInvalid"}) << row.message;
        EXPECT_EQ(topTextbox(), row.message);
        EXPECT_EQ(topTextboxSize().width, 160.0f);
        EXPECT_EQ(topTextboxSize().height, 32.0f);
        EXPECT_TRUE(mDelegate.calls.empty()) << row.message;
        // Takes the text box away along with the list, so the next case cannot read this one's
        // message.
        mGame->dismissAllViewControllers(false);
    }
    // The counterpart: with the status cleared and 9 MP, the row that was refused twice goes
    // through. The list names no target itself, so the delegate gets null.
    mMembers[0]->setStatus(0);
    mMembers[0]->setMagicPoints(9);
    SpellListViewController* list = present(mMembers[0]);
    cellAt(list, 0)->activate();
    EXPECT_EQ(mSounds.played(), std::vector<std::string>{"sfxMenuSelect"});
    EXPECT_EQ(mDelegate.calls, std::vector<std::string>{"chosen:heal1:none"});
}

TEST_F(SpellListTest, LeftAndRightStepThroughThePartyWrappingAtTheEnds) {
    const u32 left = keyForAction("left", true, false);
    const u32 right = keyForAction("right", true, false);
    // With three members, left from 0 wraps to 2 and right from 2 wraps to 0. The two raw key
    // codes must lead to the same members as left and right do from those ends.
    struct Case {
        int from;
        u32 key;
        int to;
    } cases[] = {{0, left, 2},      {2, right, 0},      {1, left, 0}, {1, right, 2},
                 {0, 0x10000A, 2}, {2, 0x10000B, 0}, {0, right, 1}};
    for (const Case& row : cases) {
        SpellListViewController* list = present(mMembers[row.from]);
        list->keyDown(row.key, 0);
        EXPECT_EQ(list->combatant(), mMembers[row.to]) << row.from << " " << row.key;
        EXPECT_EQ(label(list, "combatantNameLabel"), text(mMembers[row.to]->name()));
        EXPECT_EQ(mSounds.played(), std::vector<std::string>{"sfxMenuSelect"});
        // The first row is selected again, and now holds the new member's first spell: the
        // description reads that spell, not the one the row held before.
        KFArray* spells = mMembers[row.to]->spells();
        // Member 2 has no spells, so after stepping to him there is no description to compare.
        if (spells && spells->count() > 0) {
            EXPECT_EQ(label(list, "descriptionLabel"),
                      text(static_cast<Spell*>(spells->objectAtIndex(0))->spellDescription()));
        }
        mGame->dismissAllViewControllers(false);
    }
    // Through the responder chain, with the buttons too.
    SpellListViewController* list = present(mMembers[0]);
    overlaytest::OverlayTest::press("right");
    EXPECT_EQ(list->combatant(), mMembers[1]);
    list->nextCombatantButton()->sendActionsForControlEvents(KUControlEventPerformAction);
    EXPECT_EQ(list->combatant(), mMembers[2]);
}

TEST_F(SpellListTest, AMemberNoLongerActiveStepsToTheFirstAndInBattleNothingSteps) {
    Combatant* outsider = rulestest::combatantFromText(R"({"name": "Guest", "maximumHitPoints": 5})");
    // The outsider never joins the party, so he has no place to step from. Left then goes to
    // member 0, not round to the last one.
    SpellListViewController* list = present(outsider);
    list->keyDown(keyForAction("left", true, false), 0);
    EXPECT_EQ(list->combatant(), mMembers[0]);
    mGame->dismissAllViewControllers(false);
    // Released only once the list showing him is gone, as the list listens to its member.
    outsider->release();

    list = present(mMembers[0], true);
    EXPECT_TRUE(list->previousCombatantButton()->isHidden());
    EXPECT_TRUE(list->nextCombatantButton()->isHidden());
    for (const char* action : {"left", "right"}) {
        list->keyDown(keyForAction(action, true, false), 0);
        EXPECT_EQ(list->combatant(), mMembers[0]) << action;
    }
    // The ignored keys make no sound either.
    EXPECT_TRUE(mSounds.played().empty());
}

TEST_F(SpellListTest, AMemberWithoutSpellsShowsAnEmptyButtonThatCloses) {
    SpellListViewController* list = present(mMembers[2]);
    KUButton* empty = list->emptyButton();
    ASSERT_TRUE(empty);
    EXPECT_EQ(list->listTableView()->emptyView(), empty);
    // Made full-size, the list fits it to its visible area.
    EXPECT_EQ(empty->size().width, list->listTableView()->size().width);
    EXPECT_EQ(empty->size().height, list->listTableView()->size().height);
    EXPECT_EQ(text(empty->titleLabel()->text()), "Empty");
    // Closing drops the host's hold on the list, and the pointer is still needed for isPresented()
    // below.
    list->retain();
    empty->sendActionsForControlEvents(KUControlEventPerformAction);
    EXPECT_EQ(mDelegate.calls, std::vector<std::string>{"dismissed"});
    EXPECT_EQ(mSounds.played(), std::vector<std::string>{"sfxMenuSelect"});
    stepFor(0.5f);
    EXPECT_FALSE(isPresented(list));
    list->release();
}

TEST_F(SpellListTest, ACastElsewhereUpdatesThePointsThroughTheListenerAlone) {
    SpellListViewController* list = present(mMembers[0]);
    mMembers[0]->setMagicPoints(1);
    mMembers[0]->setHitPoints(50);
    // No frame is stepped after the setters, so the label has to change during the calls
    // themselves.
    EXPECT_EQ(label(list, "combatantStatusLabel"), "H: 50/ 50\nM:  1/  9");
    // Once the list has gone, its member no longer reaches it.
    mGame->dismissAllViewControllers(false);
    // No expectation follows: the check is that this call finishes with the list already gone.
    mMembers[0]->setMagicPoints(2);
}

TEST_F(SpellListTest, NegativeClosesUnlessTheDismissButtonIsOff) {
    SpellListViewController* list = present(mMembers[0]);
    // The key obeys the button's state, so switching off the button's input also stops "negative"
    // from closing the list.
    list->dismissButton()->setUserInputEnabled(false);
    list->keyDown(keyForAction("negative", true, false), 0);
    EXPECT_TRUE(mDelegate.calls.empty());
    EXPECT_FALSE(list->isClosing());
    list->dismissButton()->setUserInputEnabled(true);
    list->retain();
    overlaytest::OverlayTest::press("negative");
    // Closing is marked at once, while the list stays presented until its leaving animation ends.
    // The row below is activated in that gap.
    EXPECT_TRUE(list->isClosing());
    EXPECT_EQ(mDelegate.calls, std::vector<std::string>{"dismissed"});
    // A row activated while it leaves casts nothing.
    cellAt(list, 0)->activate();
    // Harlo's 5 MP would pay for Heal's 4, so it is the closing, not a refusal, that keeps the
    // record unchanged.
    EXPECT_EQ(mDelegate.calls, std::vector<std::string>{"dismissed"});
    stepFor(0.5f);
    EXPECT_FALSE(isPresented(list));
    list->release();
}

// Opened in a window of any shape, the list fills the content the window gives with its panels
// together in the middle.
TEST_F(SpellListTest, ThePanelsStandInTheMiddleOfAWindowOfAnyShape) {
    for (const menutest::WindowShape& shape : menutest::kWindowShapes) {
        SCOPED_TRACE(menutest::shapeName(shape));
        menutest::shapeMainScreen(shape);
        // Lets the new window shape take effect before the list is laid out in it.
        step();
        SpellListViewController* list = present(mMembers[0]);
        KUView* root = list->view();
        EXPECT_TRUE(menutest::rectAt(root->frame(), 0, 0, shape.contentWidth, shape.contentHeight));
        // Both panels share a centre line: 4 + 232 / 2 and 16 + 208 / 2 are each 120, moved by the
        // shape's dx.
        EXPECT_TRUE(menutest::rectAt(menutest::rectIn(root, "memberPanel", root), 4 + shape.dx, 4 + shape.dy, 232, 28));
        EXPECT_TRUE(menutest::rectAt(menutest::rectIn(root, "listPanel", root), 16 + shape.dx, 36 + shape.dy, 208, 92));
        mGame->dismissAllViewControllers(false);
        step();
    }
}

// A member with more spells than the list shows: stepping down past the last row shown moves the
// rows and shows the scroll bar over the list's right edge. The chosen row's plate ends beside
// the bar, its right rim whole; the bar gone, the plate reaches the row's end again.
TEST_F(SpellListTest, TheScrollBarLeavesTheChosenRowsPlateWhole) {
    Combatant* learned = rulestest::combatantFromText(
        R"({"name": "Sefa", "maximumHitPoints": 40, "maximumMagicPoints": 30, "magicPoints": 30,
            "spells": ["heal1", "heal2", "fire1", "antidote", "ether", "revive", "quake", "venom"]})");
    mParty->addCombatant(learned, true);
    learned->setParty(mParty);
    mMembers.push_back(learned);
    SpellListViewController* list = present(learned);
    KUTableView* table = list->listTableView();
    ASSERT_GT(table->contentSize().height, table->size().height) << "a list that scrolls";
    // Down to the last row: the bar stands at the bottom, beside it.
    for (int i = 0; i < 7; i++) {
        // Row 0 is selected on appearing, so seven presses reach row 7, the last of eight.
        overlaytest::OverlayTest::press("down");
        step(2);
    }
    // Long enough for the bar to be fully drawn, yet short of the time after which it fades.
    stepFor(0.3f);
    KUImageView* bar = table->verticalIndicator();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->superview(), nullptr) << "the bar shows while the rows move";
    ASSERT_GT(bar->alpha(), 0.99f);
    ASSERT_EQ(table->numberOfSelectedCoordinates(), 1u);
    KUTableCell* chosen = table->selectedCellAtIndex(0);
    ASSERT_NE(chosen, nullptr);
    writeFrame("spell-list-scroll-bar");
    // In window pixels, two to a point: the chosen row, and the bar's left edge.
    KFRect row = chosen->convertRectToView(KFMakeRect(0, 0, chosen->size().width, chosen->size().height), mWindow);
    KFRect barFrame = bar->convertRectToView(KFMakeRect(0, 0, bar->size().width, bar->size().height), mWindow);
    int top = int(row.origin.y * 2) + 6, height = int(row.size.height * 2) - 12;
    // Adding 0.5 before the cut to int rounds to the nearest pixel. One pixel off would miss the
    // rim.
    int barLeft = int(barFrame.origin.x * 2 + 0.5f);
    int rowRight = int((row.origin.x + row.size.width) * 2 + 0.5f);
    // These four checks make sure the bar really overlaps the chosen row, across and down.
    // Otherwise the pixels read next would say nothing about the plate's edge beside it.
    ASSERT_GT(barLeft, int(row.origin.x * 2)) << "the bar stands over the row";
    ASSERT_LT(barLeft, rowRight);
    ASSERT_LE(int(barFrame.origin.y * 2), top + height) << "the bar beside the chosen row";
    ASSERT_GE(int((barFrame.origin.y + barFrame.size.height) * 2), top);
    // The rim is the last pixel before the bar, and the fill is taken 11 pixels further in, both
    // at half the row's height.
    Rgba rim = readPixel(barLeft - 1, top + height / 2);
    Rgba fill = readPixel(barLeft - 12, top + height / 2);
    EXPECT_FALSE(rim.r == fill.r && rim.g == fill.g && rim.b == fill.b) << "the plate's right rim stands beside the bar";
    Rgba rimLeft = readPixel(int(row.origin.x * 2), top + height / 2);
    EXPECT_EQ(std::vector<int>({rim.r, rim.g, rim.b}), std::vector<int>({rimLeft.r, rimLeft.g, rimLeft.b}))
        << "the right rim is the colour of the left one";

    stepFor(1.5f);
    // A faded bar is taken out of its superview, not just made transparent.
    ASSERT_EQ(bar->superview(), nullptr) << "the bar has faded";
    // The row's last pixel column, which the bar covered before, must now show the same rim colour
    // as the left edge.
    Rgba whole = readPixel(rowRight - 1, top + height / 2);
    EXPECT_EQ(std::vector<int>({whole.r, whole.g, whole.b}), std::vector<int>({rimLeft.r, rimLeft.g, rimLeft.b}))
        << "the plate reaches the row's end again";
}
