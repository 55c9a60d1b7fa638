// The party's command input on the shared battle screen over "Battle.kinterface": a battle
// with enemies read from their files, the real combatant selector, spell list and text box,
// keys through the responder chain and the menus' sounds on the audio engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFTimer.h"
#include "game/menus/InventoryViewController.h"
#include "game/menus/ItemTableController.h"
#include "game/menus/SpellListViewController.h"
#include "game/rules/Inventory.h"
#include "game/rules/ItemLibrary.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCastCommand.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleCommand.h"
#include "game/rules/BattleDefendCommand.h"
#include "game/rules/BattleFightCommand.h"
#include "game/rules/BattleRunCommand.h"
#include "game/menus/BattleTargetSelection.h"
#include "game/menus/BattleCommandMenu.h"
#include "game/menus/BattleConsole.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Combatant.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "support/MenuTestSupport.h"
#include "support/OverlayTestSupport.h"
#include "support/RulesTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KUControl.h"
#include "ui/KULabel.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_view_controller_input_test {

using overlaytest::text;

namespace {

class BattleViewControllerInputTest : public overlaytest::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        mHost = openHostWindow();
        mScreen = BattleViewController::sharedController();
        mBattle = new Battle();
        mScreen->setBattle(mBattle);
        // The game's party comes back afterwards: other tests find it as they left it.
        mSavedParty = Party::sharedParty();
        if (mSavedParty) {
            mSavedParty->retain();
        }
        Party::setSharedParty(new Party());
        Party::sharedParty()->release();
    }
    void TearDown() override {
        dropBattle();
        // What the screen left waiting on a timer ends here, not in the next test.
        for (int i = 0; i < 4; i++) {
            KFTimer::updateTimers(5.0f);
        }
        Party::setSharedParty(mSavedParty);
        if (mSavedParty) {
            mSavedParty->release();
        }
        for (Combatant* c : mCombatants) {
            c->release();
        }
        OverlayTest::TearDown();
    }

    void dropBattle() {
        mScreen->dismissAllViewControllers(false);
        mHost->dismissAllViewControllers(false);
        mScreen->setBattle(nullptr);
        mBattle->end();
        mBattle->release();
    }
    // The screen's disappearance ends its battle: the next row fights a new one with the same
    // sides.
    void restart() {
        dropBattle();
        mBattle = new Battle();
        mScreen->setBattle(mBattle);
        for (Combatant* c : mMembers) {
            c->setBattleCommand(nullptr);
            mBattle->combatants()->addPartyMember(c, nullptr);
        }
        for (Combatant* c : mEnemies) {
            mBattle->combatants()->addEnemy(c, nullptr);
        }
    }
    // Members by name, hit points and spells; "dead" members cannot act.
    Combatant* member(const char* name, int hitPoints, const char* spells = "[]") {
        Combatant* c = rulestest::combatantFromText(
            std::string("{\"name\": \"") + name + "\", \"maximumHitPoints\": 50, \"hitPoints\": " +
            std::to_string(hitPoints) + ", \"maximumMagicPoints\": 30, \"magicPoints\": 20, \"spells\": " + spells +
            "}");
        mCombatants.push_back(c);
        mMembers.push_back(c);
        Party::sharedParty()->addCombatant(c, true);
        mBattle->combatants()->addPartyMember(c, nullptr);
        return c;
    }
    // Enemies from their files: the fixture bat, the game's slime.
    void enemies(int count) {
        std::string files[] = {rulestest::fixturePath("EnemyBat.plist"),
                               text(KFEnvironment::sharedEnvironment()->pathForResource(KFString("EnemySlime.plist")))};
        for (int i = 0; i < count; i++) {
            Combatant* c = new Combatant(files[i % 2].c_str());
            mCombatants.push_back(c);
            mEnemies.push_back(c);
            mBattle->combatants()->addEnemy(c, nullptr);
        }
    }
    // The screen presented, the first member who can act choosing.
    void begin() {
        mHost->presentViewController(mScreen, false);
        stepFor(0.3f);
        mScreen->battle()->commandHandler()->removeAllCommands();
        ASSERT_TRUE(mScreen->commandMenu()->isInputReady());
        ASSERT_TRUE(mScreen->beginNextMemberInput());
        mSounds.clear();
    }
    KUView* lookUp(const char* objectID) const { return mScreen->view()->viewWithObjectID(objectID); }
    void pressButton(const char* objectID) {
        static_cast<KUControl*>(lookUp(objectID))->sendActionsForControlEvents(KUControlEventPerformAction);
    }
    bool commandsShown() const {
        KUView* commands = mScreen->view()->viewWithObjectID("commandView");
        return commands->isUserInputEnabled() && commands->alpha() == 1.0f;
    }
    bool backShown() const {
        KUView* back = mScreen->view()->viewWithObjectID("backView");
        return back->isUserInputEnabled() && back->alpha() == 1.0f;
    }
    // The selector's answer through its own controls, then the frames until it has gone.
    void answerSelector(Combatant* target) {
        CombatantSelectorViewController* selector = mScreen->targetSelection()->selector();
        ASSERT_TRUE(selector);
        if (!target) {
            static_cast<KUControl*>(selector->view()->viewWithObjectID("dismissButton"))
                ->sendActionsForControlEvents(KUControlEventPerformAction);
        } else if (KUButton* button = static_cast<KUButton*>(selector->combatantButtons()->objectForKey(target))) {
            button->sendActionsForControlEvents(KUControlEventPerformAction);
            button->sendActionsForControlEvents(KUControlEventPerformAction);
        } else {
            s32 row = s32(selector->shownCombatants().indexOfObject(target));
            selector->combatantTableView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true)->activate();
        }
        stepFor(0.6f);
    }
    SpellListViewController* spellList() const {
        return dynamic_cast<SpellListViewController*>(mScreen->topChildViewController());
    }
    // The spell at the row chosen on the spell list.
    void castRow(s32 row) {
        SpellListViewController* list = spellList();
        ASSERT_TRUE(list);
        list->listTableView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true)->activate();
        stepFor(0.6f);
    }
    BattleCommand* stored(Combatant* c) const { return dynamic_cast<BattleCommand*>(c->battleCommand()); }

    overlaytest::HostController* mHost = nullptr;
    BattleViewController* mScreen = nullptr;
    Battle* mBattle = nullptr;
    Party* mSavedParty = nullptr;
    std::vector<Combatant*> mCombatants;
    std::vector<Combatant*> mMembers;
    std::vector<Combatant*> mEnemies;
    menutest::SoundCheck mSounds;
};

} // namespace

TEST_F(BattleViewControllerInputTest, OnlyMembersWhoCanActChooseAndBackReturnsToTheEarlierOne) {
    member("Harlo", 0);
    Combatant* mira = member("Mira", 30);
    member("Oskar", 0);
    Combatant* tam = member("Tam", 30);
    enemies(2);
    begin();
    EXPECT_EQ(mScreen->commandMenu()->currentMember(), mira);
    EXPECT_FALSE(backShown()) << "nobody before Mira can act";
    EXPECT_TRUE(commandsShown());
    pressButton("defendButton");
    EXPECT_EQ(mScreen->commandMenu()->currentMember(), tam);
    EXPECT_TRUE(backShown());
    overlaytest::OverlayTest::press("negative");
    EXPECT_EQ(mScreen->commandMenu()->currentMember(), mira);
    EXPECT_FALSE(backShown());
    EXPECT_EQ(mSounds.played(), (std::vector<std::string>{"sfxMenuSelect", "sfx_btn_click.wav"}));
    // Mira chooses again; the round's input ends once, after Tam.
    pressButton("runButton");
    u32 stagesBefore = mBattle->stageCount();
    pressButton("defendButton");
    EXPECT_EQ(mBattle->stageCount(), stagesBefore + 1);
    BattleRunCommand* run = dynamic_cast<BattleRunCommand*>(stored(mira));
    BattleDefendCommand* defend = dynamic_cast<BattleDefendCommand*>(stored(tam));
    ASSERT_TRUE(run && defend);
    // The line shown while the escape is rolled tells the attempt, not its outcome.
    EXPECT_EQ(text(run->descriptionText()), "$sourceName tries to run away...");
    EXPECT_EQ(text(defend->descriptionText()), "$sourceName took a defensive pose!");
}

TEST_F(BattleViewControllerInputTest, AnAttackTargetsTheEnemiesEvenWhenOneIsLeft) {
    Combatant* harlo = member("Harlo", 30);
    enemies(1);
    begin();
    pressButton("attackButton");
    EXPECT_EQ(mSounds.played(), std::vector<std::string>{"sfxMenuSelect"});
    stepFor(0.3f);
    CombatantSelectorViewController* selector = mScreen->targetSelection()->selector();
    ASSERT_TRUE(selector);
    EXPECT_EQ(text(selector->headerText()), "Select target");
    EXPECT_EQ(selector->candidates().count(), 1u);
    EXPECT_FALSE(selector->showsStats());
    Combatant* bat = static_cast<Combatant*>(selector->candidates().objectAtIndex(0));
    answerSelector(bat);
    BattleFightCommand* fight = dynamic_cast<BattleFightCommand*>(stored(harlo));
    ASSERT_TRUE(fight);
    EXPECT_EQ(fight->targetCombatant(), bat);
    EXPECT_EQ(text(fight->descriptionText()), "$sourceName valiantly attacks $targetName!");
    EXPECT_FALSE(mScreen->targetSelection()->selector());
}

// Each cancelled target returns to where its command came from.
TEST_F(BattleViewControllerInputTest, ACancelledTargetReturnsToTheMenuTheSpellListOrTheInventory) {
    Combatant* harlo = member("Harlo", 30, R"(["heal1", "fire1"])");
    member("Mira", 20);
    enemies(2);
    Party::sharedParty()->inventory()->addItem(ItemLibrary::sharedLibrary()->itemForKey(KFString("potion")));
    struct Case {
        const char* path;
        const char* screenAfter;
    } cases[] = {{"attack", ""},
                 {"fire", "SpellListViewController"},
                 {"heal", "SpellListViewController"},
                 {"potion", "InventoryViewController"}};
    for (const Case& row : cases) {
        restart();
        begin();
        std::string path = row.path;
        if (path == "attack") {
            pressButton("attackButton");
        } else if (path == "potion") {
            pressButton("itemButton");
            stepFor(0.5f);
            auto* inventory = dynamic_cast<InventoryViewController*>(mScreen->topChildViewController());
            ASSERT_TRUE(inventory);
            inventory->itemChosen(inventory->itemTable(), ItemLibrary::sharedLibrary()->itemForKey(KFString("potion")));
            stepFor(0.5f);
            auto* selector = dynamic_cast<CombatantSelectorViewController*>(inventory->topChildViewController());
            ASSERT_TRUE(selector) << "two members: the inventory asks which";
            static_cast<KUControl*>(selector->view()->viewWithObjectID("dismissButton"))
                ->sendActionsForControlEvents(KUControlEventPerformAction);
        } else {
            pressButton("magicButton");
            stepFor(0.5f);
            castRow(path == "heal" ? 0 : 1);
        }
        stepFor(0.3f);
        if (mScreen->targetSelection()->selector()) {
            answerSelector(nullptr);
        }
        stepFor(0.6f);
        KUViewController* top = mScreen->topChildViewController();
        EXPECT_EQ(top ? text(top->className()) : std::string(""), row.screenAfter) << row.path;
        EXPECT_EQ(mScreen->commandMenu()->currentMember(), harlo) << row.path;
        EXPECT_EQ(stored(harlo), nullptr) << row.path;
        if (!*row.screenAfter) {
            EXPECT_TRUE(commandsShown()) << row.path;
        }
    }
}

TEST_F(BattleViewControllerInputTest, SpellsNeedingNoSelectorAreStoredAtOnce) {
    struct Case {
        s32 row;
        const char* key;
        bool targetsCaster;
    } cases[] = {{0, "focus", true}, {1, "quake", false}};
    Combatant* harlo = member("Harlo", 30, R"(["focus", "quake"])");
    enemies(2);
    for (const Case& row : cases) {
        restart();
        begin();
        pressButton("magicButton");
        stepFor(0.5f);
        castRow(row.row);
        EXPECT_EQ(mScreen->targetSelection()->selector(), nullptr) << row.key;
        BattleCastCommand* cast = dynamic_cast<BattleCastCommand*>(stored(harlo));
        ASSERT_TRUE(cast) << row.key;
        EXPECT_EQ(text(cast->spell()->key()), row.key);
        EXPECT_EQ(cast->targetCombatant(), row.targetsCaster ? harlo : nullptr) << row.key;
        EXPECT_EQ(spellList(), nullptr) << "the list has gone";
    }
}

// The refusal is said in the console with the commands put away, so that it can be read; the
// next confirm or cancel press, or a tap on the console, gives the same member the commands.
TEST_F(BattleViewControllerInputTest, AHealOnAnUnhurtAllyIsRefusedAndTheSameMemberChoosesAgain) {
    Combatant* harlo = member("Harlo", 30, R"(["heal1"])");
    Combatant* mira = member("Mira", 50);
    enemies(1);
    const struct {
        const char* way;
        const char* action;
    } waysBack[] = {{"the confirm key", "positive"}, {"the cancel key", "negative"}, {"a tap on the console", nullptr}};
    for (const auto& row : waysBack) {
        SCOPED_TRACE(row.way);
        restart();
        begin();
        pressButton("magicButton");
        stepFor(0.5f);
        castRow(0);
        stepFor(0.3f);
        CombatantSelectorViewController* selector = mScreen->targetSelection()->selector();
        ASSERT_TRUE(selector);
        EXPECT_TRUE(selector->showsStats());
        mSounds.clear();
        answerSelector(mira);
        // Mira's arrow in the status strip: the tap that moves the focus to it and the tap that
        // chooses it each click, then the refusal.
        EXPECT_EQ(mSounds.played(), (std::vector<std::string>{"sfxMenuInvalid", "sfxMenuSelect", "sfxMenuSelect"}))
            << "the selector's own clicks, then the refusal";
        EXPECT_EQ(stored(harlo), nullptr);
        EXPECT_EQ(mScreen->commandMenu()->currentMember(), harlo);
        // The battle says why, in the field's words, with nothing over it.
        EXPECT_FALSE(commandsShown()) << "the commands would cover the words";
        EXPECT_TRUE(mScreen->commandMenu()->isShowingRefusal());
        EXPECT_EQ(text(mScreen->textbox()->currentText()), "Mira is already at full health!");
        EXPECT_TRUE(mScreen->console()->isFinished()) << "shown whole at once";
        stepFor(1.0f);
        writeFrame("battle-refusal");
        EXPECT_FALSE(commandsShown()) << "the words stay until the player goes on";
        if (row.action) {
            mScreen->keyDown(keyForAction(KFString(row.action), true, false), 0);
        } else {
            pressButton("skipButton");
        }
        stepFor(0.3f);
        EXPECT_TRUE(commandsShown());
        EXPECT_FALSE(mScreen->commandMenu()->isShowingRefusal());
        EXPECT_EQ(mScreen->commandMenu()->currentMember(), harlo) << "the same member chooses again";
        EXPECT_EQ(stored(harlo), nullptr);
    }
}

TEST_F(BattleViewControllerInputTest, AHighlightedMemberShowsPointsAndAnEnemyOnlyItsName) {
    member("Harlo", 30, R"(["heal1"])");
    Combatant* mira = member("Mira", 20);
    enemies(1);
    begin();
    pressButton("attackButton");
    stepFor(0.3f);
    Combatant* bat = static_cast<Combatant*>(mScreen->targetSelection()->selector()->candidates().objectAtIndex(0));
    mScreen->targetSelection()->combatantHighlighted(mScreen->targetSelection()->selector(), bat);
    EXPECT_EQ(text(mScreen->textbox()->currentText()), text(mScreen->targetSelection()->selector()->descriptionForCombatant(bat)));
    // The line shows whole at once, even where the messages are written letter by letter.
    mScreen->textbox()->setLetterDuration(0.05f);
    mScreen->targetSelection()->combatantHighlighted(mScreen->targetSelection()->selector(), mira);
    EXPECT_EQ(text(mScreen->textbox()->currentText()), "Mira\n20/50 HP   20/30 MP");
    stepFor(0.02f);
    EXPECT_TRUE(mScreen->textbox()->textboxLabel()->isRevealComplete());
    EXPECT_EQ(mScreen->textbox()->letterDuration(), 0.05f) << "the messages keep their pace";
    EXPECT_FALSE(commandsShown());
    EXPECT_FALSE(backShown());
    answerSelector(nullptr);
    EXPECT_TRUE(commandsShown());
    EXPECT_EQ(text(mScreen->textbox()->textboxLabel()->text()), "") << "the menu clears the console";
}

// The command menu of the first member at 240 × 160, drawn at scale 2: the five buttons on the
// console's panel, the back button away, the chooser named in gold.
TEST_F(BattleViewControllerInputTest, TheCommandMenuDrawsOverTheConsole) {
    member("Harlo", 30, R"(["heal1"])");
    member("Mira", 20);
    enemies(2);
    begin();
    stepFor(0.3f);
    drawFrame();
    writeFrame("battle_command_menu");
    EXPECT_EQ(lookUp("commandView")->alpha(), 1.0f);
    EXPECT_EQ(lookUp("backView")->alpha(), 0.0f);
    // The console's panel shows between the buttons' rows (logical y 156, below the last row).
    Rgba panel = readPixel(240, 2);
    Rgba corner = readPixel(240, 317);
    EXPECT_GT(panel.b + corner.b, panel.r + corner.r);
}

// With the keyboard alone: "positive" on the focused Fight button opens the target arrows on
// the weakest enemy, and "positive" again attacks it.
TEST_F(BattleViewControllerInputTest, TheKeyboardAloneChoosesFightAndItsTarget) {
    Combatant* harlo = member("Harlo", 30);
    enemies(2);
    begin();
    press("positive");
    stepFor(0.6f);
    CombatantSelectorViewController* selector = mScreen->targetSelection()->selector();
    ASSERT_TRUE(selector) << "the Fight button took the key";
    press("positive");
    stepFor(0.6f);
    BattleFightCommand* fight = dynamic_cast<BattleFightCommand*>(stored(harlo));
    ASSERT_TRUE(fight) << "the target arrows took the key";
    EXPECT_EQ(fight->targetCombatant(), mEnemies[0]);
    EXPECT_FALSE(mScreen->targetSelection()->selector());
}

namespace {

// A view's top centre in the battle screen's own coordinates.
KFPoint topCentreOnScreen(KUView* screen, KUView* view) {
    KFRect frame = view->frame();
    return screen->convertPointFromView(KFMakePoint(frame.origin.x + frame.size.width / 2, frame.origin.y),
                                        view->superview());
}

} // namespace

// With the keyboard, the arrows stand where the player sees each candidate: an enemy on the
// field, a party member above their name in the status strip (their map actor stands hidden
// behind the battle). Right and Left move the arrow, and the name shown and the target go with
// it.
TEST_F(BattleViewControllerInputTest, KeysMoveTheArrowWithTheNameAndTheTargetOverEnemiesAndTheParty) {
    Combatant* harlo = member("Harlo", 30, R"(["heal1"])");
    member("Mira", 20);
    enemies(2);
    for (bool party : {false, true}) {
        SCOPED_TRACE(party ? "the party" : "the enemies");
        restart();
        begin();
        if (party) {
            press("right"); // the Magic button, then the list's first spell, "heal1"
            press("positive");
            stepFor(0.6f);
            press("positive");
        } else {
            press("positive"); // the focused Attack button
        }
        stepFor(0.6f);
        CombatantSelectorViewController* selector = mScreen->targetSelection()->selector();
        ASSERT_TRUE(selector);
        KUView* screen = mScreen->view();
        const std::vector<Combatant*>& candidates = party ? mMembers : mEnemies;
        std::vector<KUButton*> arrows;
        for (size_t i = 0; i < candidates.size(); i++) {
            Combatant* candidate = candidates[i];
            KUButton* arrow = static_cast<KUButton*>(selector->combatantButtons()->objectForKey(candidate));
            ASSERT_TRUE(arrow) << text(candidate->name()) << " has no arrow";
            arrows.push_back(arrow);
            std::string slot = "combatant" + std::to_string(i) + "NameLabel";
            KUView* place = party ? lookUp(slot.c_str()) : mBattle->combatants()->viewForCombatant(candidate);
            ASSERT_TRUE(place);
            KFPoint arrowTop = topCentreOnScreen(screen, arrow);
            KFPoint placeTop = topCentreOnScreen(screen, place);
            EXPECT_NEAR(arrowTop.x, placeTop.x, 1.0f) << text(candidate->name());
            if (party) {
                EXPECT_LT(arrowTop.y, placeTop.y) << "the arrow stands above the name";
                EXPECT_NEAR(arrowTop.y + arrow->frame().size.height, placeTop.y, 0.5f)
                    << "and points down at it, its tip on the name's top edge, over none of the name";
            }
        }
        // The two candidates side by side: the key towards the one without the focus.
        u32 start = arrows[0]->isSelected() ? 0 : 1;
        ASSERT_TRUE(arrows[start]->isSelected());
        bool startsLeft = topCentreOnScreen(screen, arrows[start]).x < topCentreOnScreen(screen, arrows[1 - start]).x;
        const char* across = startsLeft ? "right" : "left";
        const char* back = startsLeft ? "left" : "right";
        for (const char* key : {across, back, across}) {
            press(key);
            stepFor(0.1f);
        }
        Combatant* other = candidates[1 - start];
        EXPECT_TRUE(arrows[1 - start]->isSelected());
        EXPECT_FALSE(arrows[start]->isSelected());
        EXPECT_EQ(text(mScreen->textbox()->currentText()).rfind(text(other->displayName()), 0), 0u)
            << text(mScreen->textbox()->currentText());
        press("positive");
        stepFor(0.6f);
        ASSERT_TRUE(stored(harlo));
        EXPECT_EQ(stored(harlo)->targetCombatant(), other);
    }
}

} // namespace battle_view_controller_input_test
