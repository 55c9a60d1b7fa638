// The combatant selector over a battle screen whose enemies stand in a 240 × 64 enemy row:
// descriptions, the buttons' place and timing, focus and choice, cancelling, the list.
#include "game/menus/CombatantSelectorViewController.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/KFSettings.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/menus/BattleFieldController.h"
#include "game/menus/BattleStage.h"
#include "game/menus/BattleViewController.h"
#include "game/menus/CombatantListOverlayDelegate.h"
#include "support/MenuTestSupport.h"
#include "support/RulesTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KUTableCell.h"
#include "ui/KUTouch.h"
#include "ui/KUViewController.h"

namespace {

using rulestest::text;

// One frame at sixty a second. Passed to step() it runs the update loop exactly once, which is
// enough for a colour change to show but not for a fade to finish.
const float kStepOnce = 1.0f / 60;

// Hears the selector; the log keeps the calls in order.
class RecordingSelectorDelegate : public CombatantListOverlayDelegate {
public:
    void combatantListWillAppear(CombatantSelectorViewController*) override { log.push_back("willAppear"); }
    void combatantListWillShowList(CombatantSelectorViewController*) override { log.push_back("willShowList"); }
    // Entries are written as event, colon, name, so a test can compare the whole log with a list
    // of strings and check both the order and the combatant.
    void combatantHighlighted(CombatantSelectorViewController*, Combatant* c) override {
        log.push_back("highlighted:" + name(c));
    }
    void combatantChosen(CombatantSelectorViewController*, Combatant* c) override {
        log.push_back("chosen:" + name(c));
    }
    // Also notes which delegate the selector holds at the moment of the call, because a test
    // cannot see that from outside once the call has returned.
    void combatantSelected(CombatantSelectorViewController* selector, Combatant* c) override {
        log.push_back("selected:" + name(c));
        delegateWhenSelected = selector->delegate();
    }
    // A cancelled choice arrives as a null combatant and is logged as "null", so it can be told
    // apart from a real name.
    static std::string name(Combatant* c) { return c ? text(c->name()) : "null"; }
    // Grows from the moment the selector is presented. Tests that care only about later input
    // clear it first.
    std::vector<std::string> log;
    // Starts as this object rather than null, so a null found here later proves that
    // combatantSelected ran and saw a cleared delegate.
    CombatantListOverlayDelegate* delegateWhenSelected = this;
};

// A 240 × 160 screen whose view holds the enemy row at the top.
class Presenter : public KUViewController {
public:
    void loadView() override {
        KUView* root = new KUView(0, 0, 240, 160);
        root->setBackgroundColor(0, 0, 0, 0);
        root->setContentSize(240, 160);
        setView(root);
        // The controller keeps the view from here on, so the reference from new is given up.
        root->release();
    }
};

// The images and interface files stay cached for the whole program, as the game keeps them.
class CombatantSelectorTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
        addSearchPathIfMissing(std::string(KVX_FIXTURE_DIR) + "/game/battle");
        // The shipped key table ("negative" is Escape), without a save timer left behind for
        // the next test's timers to fire.
        KFSettings* settings = KFSettings::sharedSettings();
        // The earlier value is remembered and put back, whatever it was, so this fixture leaves
        // the setting as it found it.
        bool autoSave = settings->autoSave();
        settings->setAutoSave(false);
        loadActionKeyMappings();
        settings->setAutoSave(autoSave);
        mPresenter = new Presenter();
        mEnemyView = new KUView(0, 0, 240, 64);
        mEnemyView->setBackgroundColor(0, 0, 0, 0);
        mPresenter->view()->addSubview(mEnemyView);
        // From here the presenter's view keeps the enemy row alive. mEnemyView is a borrowed
        // pointer, good only as long as the presenter's view.
        mEnemyView->release();
        mScreen = new BattleViewController();
        mBattle = new Battle();
        mScreen->setBattle(mBattle);
    }
    // Takes things down from the outside in: the selector, the field's link to the enemy row, the
    // presenter that owns that row, then the screen, the battle and the combatants. The battle is
    // detached from the screen before its last reference here goes.
    void TearDown() override {
        // Null when a test presents nothing, or builds and releases a selector of its own.
        if (mSelector) {
            mSelector->release();
        }
        // The field does not hold its enemy view; the presenter holds the selector, which
        // hears the screen's roster.
        mScreen->stage()->fieldController()->setEnemyView(nullptr);
        mPresenter->release();
        mScreen->setBattle(nullptr);
        mScreen->release();
        mBattle->release();
        for (Combatant* c : mCombatants) {
            c->release();
        }
        // Tests leave a button with the key focus. Clearing it keeps the next test from starting
        // with this one's responder.
        makeFirstResponder(nullptr);
    }

    // Builds a combatant from JSON text and keeps its reference in mCombatants until TearDown.
    // Extra is pasted in just before the closing brace, so it must begin with a comma, as in ",
    // \"status\": 1". The name goes in unescaped, so it must not hold quotes.
    Combatant* add(const std::string& name, int hitPoints, int maximum = 10, const char* extra = "") {
        Combatant* c = rulestest::combatantFromText("{\"name\": \"" + name + "\", \"portrait\": \"FlatA.png\", " +
                                                    "\"maximumHitPoints\": " + std::to_string(maximum) +
                                                    ", \"hitPoints\": " + std::to_string(hitPoints) + extra + "}");
        mCombatants.push_back(c);
        return c;
    }
    // Enemies of these names and hit points, laid out on the field.
    void enemies(const std::vector<std::pair<std::string, int>>& list) {
        for (const auto& entry : list) {
            mBattle->combatants()->addEnemy(add(entry.first, entry.second), nullptr);
        }
        // Set after the whole roster is in, so that the row is laid out for all the enemies at
        // once.
        mScreen->stage()->fieldController()->setEnemyView(mEnemyView);
    }
    // A selector over the roster's enemies, presented without animation.
    CombatantSelectorViewController* present(bool includesDead = false, bool enemiesOnly = true) {
        // Without enemiesOnly the candidates are the party members, which the tests use to reach
        // the list instead of the arrow buttons.
        const KFArray& list =
            enemiesOnly ? mBattle->combatants()->enemies() : mBattle->combatants()->partyMembers();
        // The two flags are opposites here: false and true for enemies, true and false for the
        // party. The pointer is overwritten, so a test that presents twice must release the first
        // selector itself.
        mSelector = new CombatantSelectorViewController(list, mScreen, !enemiesOnly, enemiesOnly);
        mSelector->setIncludesDead(includesDead);
        // Set before presenting, so that the calls made while the selector opens reach the log
        // too.
        mSelector->setDelegate(&mDelegate);
        mPresenter->presentViewController(mSelector, false);
        return mSelector;
    }
    // A tap on the button's centre, as the input handler would deliver it.
    static void tap(KUButton* button) {
        // The touch takes its position in the outermost coordinates, which is what converting to a
        // null view gives. Beginning and ending at the same point makes it a tap and not a drag.
        KFPoint centre = button->convertPointToView(
            KFMakePoint(button->size().width * 0.5f, button->size().height * 0.5f), nullptr);
        KUTouch* touch = new KUTouch(button, 0, centre.x, centre.y);
        button->touchBegan(touch);
        button->touchEnded(touch);
        touch->release();
    }
    // A tap on a row of the list, delivered to its cell.
    void tapRow(s32 row) {
        KUTableCell* cell = mSelector->combatantTableView()->cellAtCoordinate(KUTableCoordinate{row, 0}, true);
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_NE(cell, nullptr);
        // 20 is half the height of a 40-point row.
        KFPoint centre = cell->convertPointToView(KFMakePoint(cell->size().width * 0.5f, 20), nullptr);
        KUTouch* touch = new KUTouch(cell, 0, centre.x, centre.y);
        cell->touchBegan(touch);
        cell->touchEnded(touch);
        touch->release();
    }
    // The index is the order in which add() made the combatants, not a place on the screen.
    // Buttons are looked up by combatant, so this works only for one that the presented selector
    // shows.
    KUButton* button(u32 i) const {
        return static_cast<KUButton*>(mSelector->combatantButtons()->objectForKey(mCombatants[i]));
    }
    // Runs whole frames, rounding a part frame up: 0.375 is 22.5 frames and runs 23, 0.075 is 4.5
    // and runs 5. The small tolerance stops the rounding error of the float sum from adding a
    // frame when dt is already a whole number of them, as 0.5 is with 30.
    void step(float dt) {
        for (float done = 0; done < dt - 1e-5f; done += 1.0f / 60) {
            mPresenter->view()->update(1.0f / 60);
            mPresenter->update(1.0f / 60);
        }
    }

    Presenter* mPresenter = nullptr;
    // Borrowed: the presenter's view owns it.
    KUView* mEnemyView = nullptr;
    BattleViewController* mScreen = nullptr;
    Battle* mBattle = nullptr;
    // The fixture's own reference, besides any that the presenter holds.
    CombatantSelectorViewController* mSelector = nullptr;
    RecordingSelectorDelegate mDelegate;
    // Holds one reference to each combatant, in the order of creation. button(i) and the
    // expectations index into it.
    std::vector<Combatant*> mCombatants;
};

// The letter comes from the index in the list, not from a count of the namesakes: the second Slime
// stands at index 2 and is C, not B. The Bat shares its name with nobody and gets no letter.
TEST_F(CombatantSelectorTest, SharedNamesTakeTheLetterOfTheirPlaceInTheWholeList) {
    enemies({{"Slime", 10}, {"Bat", 10}, {"Slime", 10}});
    KFArray candidates = mBattle->combatants()->enemies();
    // No screen is passed and nothing is presented, since descriptions need neither. The selector
    // stays out of mSelector, so it is released here.
    CombatantSelectorViewController* selector = new CombatantSelectorViewController(candidates, nullptr, false, true);
    EXPECT_EQ(text(selector->descriptionForCombatant(mCombatants[0])), "Slime A");
    EXPECT_EQ(text(selector->descriptionForCombatant(mCombatants[1])), "Bat");
    EXPECT_EQ(text(selector->descriptionForCombatant(mCombatants[2])), "Slime C");
    selector->release();
}

TEST_F(CombatantSelectorTest, APoisonedMemberInDangerShowsItInTheListRow) {
    // 10 of 50 hit points is low enough for "Beat Up", and status 1 is the poison that both texts
    // report.
    Combatant* member = add("Harlo", 10, 50, ", \"status\": 1, \"magicPoints\": 3, \"maximumMagicPoints\": 8");
    mBattle->combatants()->addPartyMember(member, nullptr);
    present(false, false);
    mSelector->setShowsStats(true);
    EXPECT_EQ(text(mSelector->descriptionForCombatant(member)), "Harlo (Beat Up, Poison)");
    EXPECT_FALSE(mSelector->combatantListView()->isHidden());
    // Asks the selector itself for the row's cell, after the stats were switched on, so the text
    // does not depend on what the table has already drawn.
    KUTableCell* cell = mSelector->cellForCoordinate(mSelector->combatantTableView(), KUTableCoordinate{0, 0});
    ASSERT_NE(cell, nullptr);
    KULabel* status = dynamic_cast<KULabel*>(cell->viewWithObjectID("statusLabel"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(text(status->text()), "HP:10/50\nMP:3/8\nPoisoned");
    EXPECT_EQ(mDelegate.log.front(), "willShowList");
}

TEST_F(CombatantSelectorTest, ButtonsStandOnEachEnemysCentreLineAtTheRowsBottomAndFadeInOneAfterAnother) {
    enemies({{"Slime", 10}, {"Bat", 10}, {"Wolf", 10}});
    present();
    // 112 is three portraits of 32 and two gaps of 8, so the row starts at 64. The first centre is
    // 64 + 16 = 80, and each next one is 40 further on.
    ASSERT_EQ(mSelector->combatantButtons()->count(), 3u);
    // Three 32-point portraits: the row starts at (240 - 112) / 2.
    const float centres[] = {80, 120, 160};
    for (u32 i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(button(i)->origin().x, centres[i]);
        EXPECT_FLOAT_EQ(button(i)->origin().y, 64);
        EXPECT_FLOAT_EQ(button(i)->anchor().y, 1.0f) << "the arrow's tip on the row's bottom, nothing below it";
        EXPECT_FLOAT_EQ(button(i)->alpha(), 0);
    }
    // The fades overlap. After 23 frames the first is complete while the second is past half. Five
    // more frames complete the second, and another five the third.
    step(0.375f);
    EXPECT_FLOAT_EQ(button(0)->alpha(), 1);
    EXPECT_LT(button(1)->alpha(), 1);
    EXPECT_GT(button(1)->alpha(), 0.5f);
    step(0.075f);
    EXPECT_FLOAT_EQ(button(1)->alpha(), 1);
    EXPECT_LT(button(2)->alpha(), 1);
    step(0.075f);
    EXPECT_FLOAT_EQ(button(2)->alpha(), 1);
    // The transform must have settled along with the alpha, so no scaling is left over from the
    // entrance.
    EXPECT_FLOAT_EQ(button(2)->transform().elements()[0], 1);
    EXPECT_TRUE(mSelector->combatantListView()->isHidden());
}

TEST_F(CombatantSelectorTest, UnselectedButtonsInTheHighlightRegionPulseFromGold) {
    enemies({{"Slime", 10}, {"Bat", 4}, {"Wolf", 10}});
    present();
    // The right edge at 130 takes in the buttons centred on 80 and 120 and leaves out the one on
    // 160.
    KFRect left = KFMakeRect(0, 0, 130, 160);
    mSelector->setHighlightRegion(&left);
    EXPECT_EQ(mSelector->buttonsInRegion(left)->count(), 2u);
    step(kStepOnce);
    // The Slime's button pulses; the focused Bat's and the Wolf's outside stay white.
    KFColor slime = button(0)->foregroundImageColor();
    // The pulse runs between gold (249, 175, 20) and white, so green spans 80 steps while blue
    // spans 235. The last two checks hold blue to that line within one step: a green of 215 is 40
    // above gold, which calls for a blue of 20 + 40 * 235 / 80 = 137.5. This way the test need not
    // know the phase of the pulse.
    EXPECT_GE(slime.r, 249 / 255.0f - 1e-5f);
    EXPECT_LE(slime.g, 1.0f);
    EXPECT_GE(slime.g, 175 / 255.0f - 1e-5f);
    EXPECT_LT(slime.b * 255 - 20, (slime.g * 255 - 175) * 235 / 80 + 1);
    EXPECT_GT(slime.b * 255 - 20, (slime.g * 255 - 175) * 235 / 80 - 1);
    EXPECT_FLOAT_EQ(button(1)->foregroundImageColor().b, 1);
    EXPECT_FLOAT_EQ(button(2)->foregroundImageColor().b, 1);
    // Without a region the next frame must put the button back to white, not leave it at the
    // colour the pulse had reached.
    mSelector->setHighlightRegion(nullptr);
    step(kStepOnce);
    EXPECT_FLOAT_EQ(button(0)->foregroundImageColor().b, 1);
}

TEST_F(CombatantSelectorTest, TheFirstTapFocusesAndTheSecondChooses) {
    enemies({{"Slime", 10}, {"Bat", 4}, {"Wolf", 10}});
    present();
    // The weakest living enemy has the first focus.
    EXPECT_TRUE(button(1)->isSelected());
    mDelegate.log.clear();
    // Longer than the staggered fade of three buttons, so the taps land on buttons that are fully
    // shown.
    step(0.6f);
    tap(button(2));
    EXPECT_TRUE(button(2)->isSelected());
    EXPECT_FALSE(button(1)->isSelected());
    EXPECT_EQ(mDelegate.log, (std::vector<std::string>{"highlighted:Wolf"}));
    EXPECT_EQ(mSelector->chosenCombatant(), nullptr);
    tap(button(2));
    EXPECT_EQ(mSelector->chosenCombatant(), mCombatants[2]);
    // The choice is known at once, but the "selected" call comes only after the selector has had
    // time to go.
    step(0.5f);
    EXPECT_EQ(mDelegate.log.back(), "selected:Wolf");
}

// On keys the arrow moves with the focus, and the name shown and the target move with it.
TEST_F(CombatantSelectorTest, DirectionKeysMoveTheTargetWithTheArrowAndConfirmChoosesIt) {
    // The Slime is the weakest, so the focus starts on the leftmost button and both steps to the
    // right have somewhere to go.
    enemies({{"Slime", 4}, {"Bat", 10}, {"Wolf", 10}});
    present();
    step(0.6f);
    ASSERT_EQ(firstResponder(), button(0));
    mDelegate.log.clear();
    // The focus goes from 0 to 1, to 2 and back to 1. Keys are looked up by action, so the test
    // follows the loaded key table, and they go through the global key handling, which relies on
    // the first responder.
    for (const char* action : {"right", "right", "left"}) {
        u32 key = keyForAction(KFString(action), true, false);
        handleKeyDown(key, 0, 0);
        handleKeyUp(key, 0);
    }
    EXPECT_EQ(firstResponder(), button(1));
    EXPECT_TRUE(button(1)->isSelected());
    EXPECT_FALSE(button(0)->isSelected());
    EXPECT_FALSE(button(2)->isSelected());
    EXPECT_EQ(mDelegate.log, (std::vector<std::string>{"highlighted:Bat", "highlighted:Wolf", "highlighted:Bat"}));
    u32 confirm = keyForAction(KFString("positive"), true, false);
    handleKeyDown(confirm, 0, 0);
    handleKeyUp(confirm, 0);
    EXPECT_EQ(mSelector->chosenCombatant(), mCombatants[1]);
}

TEST_F(CombatantSelectorTest, NegativeCancelsWithBothCuesThenNullOnceGone) {
    enemies({{"Slime", 10}});
    present();
    ScriptCaller* handler = mSelector->scriptHandler();
    // Both functions append to one script variable, so a single comparison checks that each ran
    // once and in which order.
    ASSERT_TRUE(handler->runScript("seen = ''\n"
                                   "function kvxCancel() seen = seen .. 'cancel,' end\n"
                                   "function kvxDismiss() seen = seen .. 'dismiss,' end",
                                   nullptr));
    handler->setFunctionForCue("kvxCancel", "onCancel", nullptr);
    handler->setFunctionForCue("kvxDismiss", "onDismiss", nullptr);
    mDelegate.log.clear();
    // Handed straight to the selector, which reads it as "negative" through the key table loaded
    // in SetUp.
    mSelector->keyDown(0x35, 0);
    // Checked before any frame is stepped: both cues have run by the time keyDown returns, while
    // "selected:null" is still to come.
    EXPECT_TRUE(handler->runScript("assert(seen == 'cancel,dismiss,')", nullptr));
    EXPECT_EQ(mDelegate.log, (std::vector<std::string>{"chosen:null"}));
    step(0.5f);
    EXPECT_EQ(mDelegate.log, (std::vector<std::string>{"chosen:null", "selected:null"}));
    // The selector lets go of its delegate before this last call, so the delegate must use the
    // selector passed to it and expect no more calls.
    EXPECT_EQ(mDelegate.delegateWhenSelected, nullptr);
}

TEST_F(CombatantSelectorTest, DeadCandidatesShowOnlyWithIncludesDeadAndNeverTakeTheFirstFocus) {
    enemies({{"Slime", 0}, {"Bat", 10}});
    present(false);
    EXPECT_EQ(mSelector->shownCombatants().count(), 1u);
    EXPECT_EQ(mSelector->combatantButtons()->count(), 1u);
    // present() overwrites the pointer, so the first selector is released here. Nulling it keeps
    // TearDown from releasing it again should the second present() not be reached.
    mSelector->release();
    mSelector = nullptr;
    present(true);
    EXPECT_EQ(mSelector->shownCombatants().count(), 2u);
    // The Slime has the fewest hit points, but at zero it is passed over and the focus goes to the
    // weakest one alive.
    EXPECT_FALSE(button(0)->isSelected());
    EXPECT_TRUE(button(1)->isSelected());
}

TEST_F(CombatantSelectorTest, TheListHoldsOnlyTheWholeRowsThatFit) {
    // Six rows of 40 points need 240, more than the 160-point screen, so the list is bound to be
    // cut short.
    for (int i = 0; i < 6; i++) {
        mBattle->combatants()->addPartyMember(add("M" + std::to_string(i), 10), nullptr);
    }
    present(false, false);
    KUView* list = mSelector->combatantListView();
    // The part of the list's height that is not rows, measured rather than assumed, so the frame
    // around the table can change without breaking the test.
    float chrome = list->size().height - mSelector->combatantTableView()->size().height;
    float room = list->superview()->size().height;
    float rows = list->size().height - chrome;
    EXPECT_EQ(std::fmod(rows, 40.0f), 0.0f);
    EXPECT_LE(list->size().height, room);
    // One more row would not fit. Together with the check above, this pins the height to the
    // largest whole number of rows.
    EXPECT_GT(list->size().height + 40, room);
}

TEST_F(CombatantSelectorTest, ATapOnARowChoosesItAtOnce) {
    for (int hp : {10, 4, 10}) {
        // The size is read before add() appends, so the names run M0, M1, M2 and match the
        // indexes.
        mBattle->combatants()->addPartyMember(add("M" + std::to_string(mCombatants.size()), hp), nullptr);
    }
    present(false, false);
    EXPECT_EQ(mSelector->combatantTableView()->numberOfSelectedCoordinates(), 0u) << "no row taken for the player";
    mDelegate.log.clear();
    tapRow(2);
    EXPECT_EQ(mSelector->chosenCombatant(), mCombatants[2]);
    // The choice is reported before the highlight that the same tap causes.
    EXPECT_EQ(mDelegate.log, (std::vector<std::string>{"chosen:M2", "highlighted:M2"}));
}

TEST_F(CombatantSelectorTest, WithAGameControllerTheListOpensOnTheWeakestAndMovingOnlyFocuses) {
    // Must exist before present(), because the selector's opening row depends on it, and it lasts
    // until the end of the test.
    menutest::ScopedController pad;
    for (int hp : {10, 4, 10}) {
        mBattle->combatants()->addPartyMember(add("M" + std::to_string(mCombatants.size()), hp), nullptr);
    }
    present(false, false);
    KUTableView* table = mSelector->combatantTableView();
    ASSERT_EQ(table->numberOfSelectedCoordinates(), 1u);
    // Row 1 is M1, with 4 hit points against 10 for the others.
    EXPECT_EQ(table->selectedCoordinateAtIndex(0).row, 1);
    EXPECT_EQ(mDelegate.log.back(), "highlighted:M1");
    tapRow(2);
    EXPECT_EQ(mDelegate.log.back(), "highlighted:M2");
    // With a controller present a tap only moves the selection, where the same tap without one
    // chooses at once.
    EXPECT_EQ(mSelector->chosenCombatant(), nullptr);
    // "right" moves the selection down a row, not past the last.
    mSelector->keyDown(keyForAction(KFString("right"), true, false), 0);
    EXPECT_EQ(table->selectedCoordinateAtIndex(0).row, 2);
    EXPECT_EQ(mSelector->chosenCombatant(), nullptr);
    // The confirm input on the selected row chooses it.
    table->selectedCellAtIndex(0)->activate();
    EXPECT_EQ(mSelector->chosenCombatant(), mCombatants[2]);
}

} // namespace
