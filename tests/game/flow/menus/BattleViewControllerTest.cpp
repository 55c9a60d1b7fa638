// The battle screen over "Battle.kinterface" at logical 240 × 160, scale 2: the status strip,
// the member choosing, the hurt animation, the skip pause and the enemy row drawn through its
// duplicate exactly where the row itself stands.
#include "game/menus/BattleTargetSelection.h"
#include "game/menus/BattleCommandMenu.h"
#include "game/menus/BattleStage.h"
#include "game/menus/BattleConsole.h"
#include "game/menus/BattleViewController.h"

#include <string>
#include <vector>

#include "foundation/KFSettings.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommand.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/menus/BattleFieldController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "support/BattleTestSupport.h"
#include "support/MenuTestSupport.h"
#include "support/RulesTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "graphics/KGTexture.h"
#include "ui/KUAnimator.h"
#include "ui/KUButton.h"
#include "ui/KULabel.h"
#include "ui/KUViewController.h"

namespace {

using rulestest::text;

// Expected colours of the enemy portraits in the framebuffer: FlatA reads back red, FlatB green
// and FlatC blue, so each enemy can be told apart by colour alone.
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// The main window's 240 × 160 screen, drawn at scale 2.
class Host : public KUViewController {
public:
    void loadView() override {
        KUView* root = new KUView(0, 0, 240, 160);
        root->setBackgroundColor(0, 0, 0, 1);
        root->setContentSize(240, 160);
        // Logical points become two pixels each way, so the 240 × 160 view covers 480 × 320
        // pixels. Every pixel rectangle read in these tests is a logical one doubled.
        root->setTransform(matrixWithScale(2, 2, 1));
        setView(root);
        // Gives up the creating reference once the view has been handed to the controller.
        root->release();
    }
};

// Gives each test its own host, screen and battle. A test calls setUpBattle() to load the screen
// and fill the roster, then show() if it needs the screen presented. After setUpBattle() the
// fighters sit in mCombatants in a fixed order the tests index by: 0 to 2 are Harlo, Mira and
// Oskar, 3 to 5 are Bat, Slime and Wolf.
class BattleViewControllerTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        addSearchPathIfMissing(std::string(KVX_FIXTURE_DIR) + "/game/battle");
        mHost = new Host();
        mHost->view();
        mScreen = new BattleViewController("Battle");
        mBattle = new Battle();
    }
    // Takes things apart from the outside in: the screen leaves the host and lets go of the battle
    // before the battle ends, and the combatants' creating references go last, after everything
    // that was given a pointer to them.
    void TearDown() override {
        if (mShown) {
            mHost->dismissViewController(mScreen, false);
        }
        mScreen->setBattle(nullptr);
        mScreen->release();
        mBattle->end();
        mBattle->release();
        mHost->release();
        for (Combatant* c : mCombatants) {
            c->release();
        }
        UIDrawingTest::TearDown();
    }

    // Builds a combatant with maxima of 50 hit points and 9 magic points, without putting it in
    // the battle. The reference belongs to mCombatants until TearDown, so callers must not release
    // it. Name and portrait are pasted into the JSON unescaped and so must hold no quotes.
    Combatant* add(const std::string& name, int hitPoints, int magicPoints, const char* portrait = "FlatA.png") {
        Combatant* c = rulestest::combatantFromText(
            "{\"name\": \"" + name + "\", \"portrait\": \"" + portrait + "\", \"maximumHitPoints\": 50, " +
            "\"hitPoints\": " + std::to_string(hitPoints) + ", \"maximumMagicPoints\": 9, \"magicPoints\": " +
            std::to_string(magicPoints) + "}");
        mCombatants.push_back(c);
        return c;
    }
    // Three members and the enemies FlatA, FlatB and FlatC on a loaded screen.
    void setUpBattle() {
        // Asking for the view loads it. The battle is attached next and the roster filled last, so
        // every fighter joins with the screen already in place.
        mScreen->view();
        mScreen->setBattle(mBattle);
        BattleCombatants* roster = mBattle->combatants();
        roster->addPartyMember(add("Harlo", 30, 5), nullptr);
        roster->addPartyMember(add("Mira", 20, 9), nullptr);
        roster->addPartyMember(add("Oskar", 12, 0), nullptr);
        roster->addEnemy(add("Bat", 10, 0, "FlatA.png"), nullptr);
        roster->addEnemy(add("Slime", 10, 0, "FlatB.png"), nullptr);
        roster->addEnemy(add("Wolf", 10, 0, "FlatC.png"), nullptr);
    }
    void show() {
        mHost->presentViewController(mScreen, false);
        mShown = true;
    }
    // Frames of the host: its views (the console's letters among them) and its controllers.
    void frames(int count) {
        // Steps time in sixtieths of a second, views before controllers: 12 frames make 0.2
        // seconds, 30 make half a second.
        for (int i = 0; i < count; i++) {
            mHost->view()->update(1.0f / 60);
            mHost->update(1.0f / 60);
        }
    }
    // Builds the object ID from the format and a zero-based slot, so slot 1 of
    // "combatant%dNameLabel" is "combatant1NameLabel". The result is null when the view found is
    // not a label.
    KULabel* label(const char* format, int slot) const {
        return dynamic_cast<KULabel*>(
            mScreen->view()->viewWithObjectID(KFString::stringWithFormat(format, slot)));
    }

    Host* mHost = nullptr;
    BattleViewController* mScreen = nullptr;
    Battle* mBattle = nullptr;
    // Tells TearDown whether the screen still has to be dismissed. A test that dismisses it itself
    // must clear this, or it would be dismissed twice.
    bool mShown = false;
    std::vector<Combatant*> mCombatants;
};

// The fourth slot has no member, yet its labels must still exist and read as empty.
TEST_F(BattleViewControllerTest, APartyOfThreeFillsThreeSlotsAndTheStripFitsThem) {
    setUpBattle();
    const char* names[] = {"Harlo", "Mira", "Oskar", ""};
    const char* points[] = {"H:30\nM:5", "H:20\nM:9", "H:12\nM:0", ""};
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(label("combatant%dNameLabel", i), nullptr);
        EXPECT_EQ(text(label("combatant%dNameLabel", i)->text()), names[i]);
        EXPECT_EQ(text(label("combatant%dStatusLabel", i)->text()), points[i]);
    }
    KUView* strip = mScreen->view()->viewWithObjectID("statusView");
    EXPECT_FLOAT_EQ(strip->size().width, 172);
    EXPECT_FLOAT_EQ(strip->size().height, 48);
}

TEST_F(BattleViewControllerTest, TheMemberChoosingIsNamedInGoldAndAHitPlaysTheHurt) {
    setUpBattle();
    mScreen->highlightMember(mCombatants[1]);
    KFColor gold = label("combatant%dNameLabel", 1)->foregroundColor();
    EXPECT_FLOAT_EQ(gold.r, 249 / 255.0f);
    EXPECT_FLOAT_EQ(gold.g, 175 / 255.0f);
    EXPECT_FLOAT_EQ(gold.b, 20 / 255.0f);
    EXPECT_FLOAT_EQ(label("combatant%dStatusLabel", 1)->foregroundColor().g, 175 / 255.0f);
    // Blue is enough to tell the two colours apart here: it is 1 in the ordinary title colour and
    // 20/255 in the gold.
    EXPECT_FLOAT_EQ(label("combatant%dNameLabel", 0)->foregroundColor().b, 1);
    mScreen->highlightMember(nullptr);
    EXPECT_FLOAT_EQ(label("combatant%dNameLabel", 1)->foregroundColor().b, 1);

    // The last argument is the change, not the new total. A gain of 4 must leave the hurt
    // animation alone, while the loss of 5 below starts it and rewrites the strip from the 25
    // points then held.
    mScreen->battleCombatantHitPointsDidChange(mBattle->combatants(), mCombatants[0], 4);
    EXPECT_NE(text(mScreen->animator()->currentStateName()), "playerDamaged");
    mCombatants[0]->setHitPoints(25);
    mScreen->battleCombatantHitPointsDidChange(mBattle->combatants(), mCombatants[0], -5);
    EXPECT_EQ(text(mScreen->animator()->currentStateName()), "playerDamaged");
    EXPECT_EQ(text(label("combatant%dStatusLabel", 0)->text()), "H:25\nM:5");
}

TEST_F(BattleViewControllerTest, ASecondSkipWithinAFifthOfASecondIsIgnored) {
    // Lines shown whole, so each press skips rather than completes a line.
    battletest::ScopedLetterDuration wholeLines(0.0f);
    setUpBattle();
    show();
    // Asked for twice so that further lines wait behind the first, and a second press has
    // something it could skip to.
    mBattle->showIntroduction();
    mBattle->showIntroduction();
    BattleCommandHandler* handler = mBattle->commandHandler();
    // A step of zero seconds lets the handler move on after a press without any time passing, so a
    // change of command comes from the press and not from a line running out.
    handler->update(0);
    BattleCommand* first = handler->currentCommand();
    ASSERT_NE(first, nullptr);
    mScreen->update(0.5f); // the console settles on the line
    mScreen->console()->continueOrSkip();
    handler->update(0);
    BattleCommand* second = handler->currentCommand();
    EXPECT_NE(second, first);
    // No time has passed on the screen since the accepted press, so this one falls inside the
    // pause and the command must stay.
    mScreen->console()->continueOrSkip();
    handler->update(0);
    EXPECT_EQ(handler->currentCommand(), second);
    // Two steps of 0.2 seconds add up to 0.4, well past the fifth of a second, so the next press
    // counts again.
    mScreen->update(0.2f);
    mScreen->update(0.2f);
    mScreen->console()->continueOrSkip();
    handler->update(0);
    EXPECT_NE(handler->currentCommand(), second);
}

TEST_F(BattleViewControllerTest, TheEnemyRowIsDrawnThroughItsDuplicateWhereItStands) {
    setUpBattle();
    show();
    KUView* row = mScreen->stage()->topController()->view()->viewWithObjectID("enemyContainer");
    ASSERT_NE(row, nullptr);
    // The row itself is hidden while its duplicate does the drawing. If both were drawn, the
    // enemies would be painted twice.
    EXPECT_TRUE(row->isHidden());
    EXPECT_EQ(mScreen->stage()->fieldController()->viewController(), mScreen->stage()->topController());
    clearFrame();
    mHost->view()->draw();
    writeFrame("battle-screen");
    // The row's own place: centres 72, 120, 168 on the middle line of the 64-point row.
    KUView* bat = mBattle->combatants()->viewForCombatant(mCombatants[3]);
    // The frame is in the coordinates of the view's parent, so it is converted from there into the
    // host's logical points. Bat is 32 wide and centred on 72, giving x = 72 - 16 = 56; the row's
    // middle is at 32, giving y = 32 - 16 = 16.
    KFRect place = mHost->view()->convertRectFromView(bat->frame(), bat->superview());
    EXPECT_FLOAT_EQ(place.origin.x, 56);
    EXPECT_FLOAT_EQ(place.origin.y, 16);
    // The same places doubled into pixels: Bat at logical 56 becomes 112, Slime at 96 becomes 192
    // and is 48 points wide, Wolf at 152 becomes 304. The gaps of 8 points between them bring the
    // row to 128, centred in 240.
    EXPECT_TRUE(rectIs(112, 32, 64, 64, kRed));
    EXPECT_TRUE(rectIs(192, 32, 96, 64, kGreen));
    EXPECT_TRUE(rectIs(304, 32, 64, 64, kBlue));
    // An exact count catches a second red copy anywhere on the screen. The party members carry the
    // FlatA portrait too, so it also shows that none of theirs is painted.
    EXPECT_EQ(countPixels(kRed), 64 * 64);
    EXPECT_TRUE(row->isHidden());
}

TEST_F(BattleViewControllerTest, TheBackgroundShowsAndEachEnemyRemembersIt) {
    setUpBattle();
    // Set after the first three enemies have joined, so they must be told of it now. Rat joins
    // later and must get the same name on being added.
    mScreen->setBackgroundImage(KGTexture::textureNamed("BattleBackground_Cave.png"));
    EXPECT_EQ(text(mCombatants[3]->backgroundImageName()), "BattleBackground_Cave.png");
    Combatant* late = add("Rat", 10, 0);
    mBattle->combatants()->addEnemy(late, nullptr);
    EXPECT_EQ(text(late->backgroundImageName()), "BattleBackground_Cave.png");
    show();
    clearFrame();
    mHost->view()->draw();
    writeFrame("battle-screen-cave");
    // The cave's top row shade, drawn under the enemy row.
    Rgba corner = readPixel(2, 2);
    EXPECT_EQ(corner.a, 255);
    // The host's own background is opaque black, so any other colour here means the cave was
    // painted over it.
    EXPECT_NE(corner, (Rgba{0, 0, 0, 255}));
}

} // namespace

namespace {

TEST_F(BattleViewControllerTest, MembersWhoCanActChooseInTurnThenMessageModeReturns) {
    // Passes if the call is refused or if it leaves no member choosing; either way nobody may be
    // offered the menu yet.
    setUpBattle();
    // The menu is offered only once the screen has appeared.
    EXPECT_FALSE(mScreen->beginNextMemberInput() && mScreen->commandMenu()->currentMember());
    show();
    mCombatants[1]->setHitPoints(0);
    KUView* commands = mScreen->view()->viewWithObjectID("commandView");
    KUView* skip = mScreen->view()->viewWithObjectID("skipButton");
    KUView* back = mScreen->view()->viewWithObjectID("backView");
    mScreen->showSkipMode();
    EXPECT_FLOAT_EQ(commands->alpha(), 0);

    // Each call moves on from the member now choosing to the next one with hit points left. No
    // command has to be stored in between, so the test can walk through the party without pressing
    // buttons.
    ASSERT_TRUE(mScreen->beginNextMemberInput());
    EXPECT_EQ(mScreen->commandMenu()->currentMember(), mCombatants[0]);
    EXPECT_FLOAT_EQ(commands->alpha(), 1);
    EXPECT_TRUE(commands->isUserInputEnabled());
    EXPECT_FLOAT_EQ(skip->alpha(), 0);
    EXPECT_FLOAT_EQ(back->alpha(), 0);
    EXPECT_TRUE(mScreen->stage()->fieldController()->isEnemyViewUserInputEnabled());

    // Mira has fallen: Oskar is next, and may go back to Harlo.
    ASSERT_TRUE(mScreen->beginNextMemberInput());
    EXPECT_EQ(mScreen->commandMenu()->currentMember(), mCombatants[2]);
    EXPECT_FLOAT_EQ(back->alpha(), 1);
    // With nobody after Oskar the call returns false and leaves him as the current member.
    // Clearing him and bringing back the skip button is the work of endPartyInput().
    EXPECT_FALSE(mScreen->beginNextMemberInput());
    EXPECT_EQ(mScreen->commandMenu()->currentMember(), mCombatants[2]);

    mScreen->endPartyInput();
    EXPECT_EQ(mScreen->commandMenu()->currentMember(), nullptr);
    EXPECT_FLOAT_EQ(commands->alpha(), 0);
    EXPECT_FLOAT_EQ(skip->alpha(), 1);
    EXPECT_FALSE(mScreen->stage()->fieldController()->isEnemyViewUserInputEnabled());
}

} // namespace

namespace {

TEST_F(BattleViewControllerTest, OnceGoneTheRosterIsEmptyAndUnlockedTheBattleEndedAndTheCuesDropped) {
    setUpBattle();
    mBattle->start();
    mBattle->combatants()->setLocked(true);
    show();
    ScriptCaller* handler = mScreen->scriptHandler();
    // An empty script function is enough: the cue call succeeds while the function is registered,
    // so the same call failing after the dismissal shows that the cue was dropped.
    ASSERT_TRUE(handler->runScript("function kvxWon() end", nullptr));
    handler->setFunctionForCue("kvxWon", "onVictory", nullptr);
    ASSERT_TRUE(handler->callFunctionForCue("onVictory", false, nullptr, false));
    EXPECT_TRUE(mScreen->commandMenu()->isInputReady());
    EXPECT_TRUE(Battle::allBattles()->containsObject(mBattle));

    mHost->dismissViewController(mScreen, false);
    mShown = false;
    // The battle can still be asked after the screen has let go of it, because the fixture holds
    // its own reference until TearDown.
    EXPECT_EQ(mBattle->combatants()->allCombatants().count(), 0u);
    EXPECT_FALSE(mBattle->combatants()->isLocked());
    EXPECT_EQ(mScreen->battle(), nullptr);
    EXPECT_FALSE(Battle::allBattles()->containsObject(mBattle));
    EXPECT_FALSE(handler->callFunctionForCue("onVictory", false, nullptr, false));
    EXPECT_FALSE(mScreen->commandMenu()->isInputReady());
    EXPECT_EQ(mScreen->stage()->topController()->view()->superview(), nullptr);
}

} // namespace

namespace {

TEST_F(BattleViewControllerTest, APressFirstCompletesTheConsolesLineAndOnlyThenSkips) {
    setUpBattle();
    show();
    TextboxOverlayViewController* console = mScreen->textbox();
    // At 0.05 seconds a letter the 32 letters set below take about 1.6 seconds. The 12 frames
    // cover 0.2 seconds, so the first press surely meets an unfinished line.
    console->setLetterDuration(0.05f);
    mBattle->showIntroduction();
    BattleCommandHandler* handler = mBattle->commandHandler();
    handler->update(0);
    BattleCommand* line = handler->currentCommand();
    ASSERT_NE(line, nullptr);
    console->setText(KFString("A bat swoops down from the dark!"));
    // Past the page's own pause, with most of the line still to come.
    frames(12);
    ASSERT_FALSE(console->isFinished());
    mScreen->console()->continueOrSkip();
    handler->update(0);
    EXPECT_EQ(handler->currentCommand(), line) << "the press completed the line instead";
    EXPECT_TRUE(console->textboxLabel()->isRevealComplete());
    // The letters are complete at once after the press, but the console may need some frames more
    // to count as finished. The limit of 60 frames, one second, keeps a console that never
    // finishes from hanging the test.
    for (int i = 0; i < 60 && !console->isFinished(); i++) {
        frames(1);
    }
    ASSERT_TRUE(console->isFinished()) << "the screen steps its console";
    mScreen->console()->continueOrSkip();
    handler->update(0);
    EXPECT_NE(handler->currentCommand(), line);
    console->setLetterDuration(0);
}

TEST_F(BattleViewControllerTest, TheFocusGoesToTheSkipButtonTheAttackButtonOrThePresentedChild) {
    setUpBattle();
    show();
    KUView* skip = mScreen->view()->viewWithObjectID("skipButton");
    KUView* attack = mScreen->view()->viewWithObjectID("attackButton");
    mScreen->showSkipMode();
    EXPECT_EQ(firstResponder(), skip);
    ASSERT_TRUE(mScreen->beginNextMemberInput());
    // The focus is cleared first, so that what holds it afterwards was picked when the screen was
    // asked to take it, and is not left over from before.
    makeFirstResponder(nullptr);
    makeFirstResponder(mScreen);
    EXPECT_EQ(firstResponder(), attack);
    mScreen->performAction(attack, KUControlEventPerformAction);
    ASSERT_NE(mScreen->targetSelection()->selector(), nullptr);
    frames(30);
    makeFirstResponder(nullptr);
    makeFirstResponder(mScreen);
    EXPECT_TRUE(mScreen->targetSelection()->selector()->containsFirstResponder() || firstResponder() == mScreen->targetSelection()->selector())
        << (firstResponder() ? text(firstResponder()->className()) : "none");
}

TEST_F(BattleViewControllerTest, WithAGameControllerTheCommandTitlesAreWhiteAndGoldWhenSelected) {
    const float gold[3] = {0.976f, 0.686f, 0.078f};
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "a game controller" : "touch");
        // The controller has to be in place before the screen is made, which is why this test
        // builds its own screens instead of using the fixture's, made earlier in SetUp.
        menutest::ScopedController* controller = pad ? new menutest::ScopedController() : nullptr;
        BattleViewController* screen = new BattleViewController("Battle");
        for (const char* name : {"attackButton", "magicButton", "itemButton", "defendButton", "runButton"}) {
            SCOPED_TRACE(name);
            KUButton* button = dynamic_cast<KUButton*>(screen->view()->viewWithObjectID(name));
            ASSERT_NE(button, nullptr);
            KFColor selected = button->titleColor(4);
            // Compared exactly, and expected to match only with a controller. The rounded values
            // are not interchangeable with fractions such as 249/255, which is about 0.97647 and
            // not 0.976.
            EXPECT_EQ(selected.r == gold[0] && selected.g == gold[1] && selected.b == gold[2], pad);
            if (pad) {
                EXPECT_FLOAT_EQ(button->titleColor(0).b, 1);
                EXPECT_FLOAT_EQ(button->titleColor(2).b, 1);
            }
        }
        screen->release();
        delete controller;
    }
}

TEST_F(BattleViewControllerTest, OnceGoneTheSelectorAndTheConsolesListenersAreDropped) {
    setUpBattle();
    show();
    ASSERT_TRUE(mScreen->beginNextMemberInput());
    mScreen->performAction(mScreen->view()->viewWithObjectID("attackButton"), KUControlEventPerformAction);
    CombatantSelectorViewController* selector = mScreen->targetSelection()->selector();
    ASSERT_NE(selector, nullptr);
    // Kept alive past the dismissal, since the screen drops its selector there and the parent and
    // delegate are read afterwards.
    selector->retain();
    mHost->dismissViewController(mScreen, false);
    mShown = false;
    EXPECT_EQ(mScreen->targetSelection()->selector(), nullptr);
    EXPECT_EQ(selector->parentViewController(), nullptr);
    EXPECT_EQ(selector->delegate(), nullptr);
    selector->release();
}

} // namespace

namespace {

// Nearly white pixels inside a rectangle of the framebuffer (letters drawn over a plate
// blend at their edges).
int countWhiteIn(int x, int y, int width, int height) {
    // Coordinates are framebuffer pixels, twice the logical ones. A pixel counts when red, green
    // and blue all reach 224 of 255, so softened letter edges below that are left out.
    int count = 0;
    for (int j = y; j < y + height; j++) {
        for (int i = x; i < x + width; i++) {
            Rgba p = readPixel(i, j);
            count += p.r >= 224 && p.g >= 224 && p.b >= 224 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(BattleViewControllerTest, TheSkipAreaLeavesTheConsoleSeenAndTheCommandTitlesStandOnTheirPlates) {
    setUpBattle();
    show();
    frames(1);
    clearFrame();
    mHost->view()->draw();
    writeFrame("battle-message-mode");
    // The console: logical (0, 112, 240, 48), the skip button's tap area over it.
    EXPECT_EQ(countWhiteIn(0, 224, 480, 96), 0) << "no bare paint over the console";
    // Logical (120, 150), inside the console: more blue than red means its panel shows through the
    // tap area.
    Rgba console = readPixel(240, 300);
    EXPECT_GT(console.b, console.r);

    ASSERT_TRUE(mScreen->beginNextMemberInput());
    frames(30);
    clearFrame();
    mHost->view()->draw();
    writeFrame("battle-command-mode");
    // The attack button: logical (4, 116, 72, 16). Its title's white letters on a plate that is
    // not white.
    int letters = countWhiteIn(8, 232, 144, 32);
    // The button's area doubles to 144 × 32 = 4608 pixels. More than 20 white ones mean the title
    // is drawn; fewer than a quarter, 1152, mean the plate behind it is not white.
    EXPECT_GT(letters, 20);
    EXPECT_LT(letters, 144 * 32 / 4);
}

} // namespace
