// The battle screen's stage: the background named for the bestiary, the battle's field given
// once and let go, the enemy row drawn once above the panels, and the back button's corner on
// a wide window.
#include "game/menus/BattleStage.h"

#include <gtest/gtest.h>

#include "game/menus/BattleFieldController.h"
#include "game/menus/DuplicateView.h"
#include "game/world/ScriptableViewController.h"
#include "graphics/KGTexture.h"
#include "support/BattleScreenTestSupport.h"
#include "support/BattleTestSupport.h"
#include "ui/KUImageView.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_stage_test {

using rulestest::text;

namespace {

class BattleStageTest : public battlescreentest::BattleScreenTest {
protected:
    BattleStage* stage() const { return mScreen->stage(); }
    KUView* topView(const char* objectID) const {
        return stage()->topController()->view()->viewWithObjectID(objectID);
    }
};

} // namespace

TEST_F(BattleStageTest, TheBackgroundShowsAndEveryEnemyRemembersWhereItWasMet) {
    Combatant* bat = enemy("Bat");
    Combatant* slime = enemy("Slime");
    Combatant* harlo = member("Harlo");
    KGTexture* cave = KGTexture::textureNamed(KFString("BattleBackground_Cave.png"));
    ASSERT_TRUE(cave);
    stage()->setBackgroundImage(cave);
    EXPECT_EQ(stage()->backgroundImage(), cave);
    EXPECT_EQ(dynamic_cast<KUImageView*>(topView("battleView-background"))->image(), cave);
    for (Combatant* c : {bat, slime}) {
        EXPECT_EQ(text(c->backgroundImageName()), text(cave->name()));
    }
    EXPECT_EQ(text(harlo->backgroundImageName()), "") << "only the enemies are in the bestiary";
    // Held while shown: the cache's clean-up leaves it.
    KGTexture::removeUnusedTexturesFromCache();
    EXPECT_EQ(text(stage()->backgroundImage()->name()), text(cave->name()));
    stage()->setBackgroundImage(nullptr);
}

TEST_F(BattleStageTest, ABattleGetsAFieldOnceAndKeepsItWithoutTheScreensViews) {
    BattleFieldController* field = stage()->fieldController();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->viewController(), stage()->topController());
    EXPECT_EQ(field->enemyView(), topView("battleView-enemy"));
    stage()->giveField(mBattle);
    EXPECT_EQ(stage()->fieldController(), field) << "a battle keeps the field it has";
    // Another screen's field stays as it is; this stage does not lay it out.
    Battle* other = new Battle();
    battletest::RecordingBattleField* foreign = new battletest::RecordingBattleField();
    other->setFieldController(foreign);
    stage()->giveField(other);
    EXPECT_EQ(other->fieldController(), foreign);
    EXPECT_EQ(BattleStage::fieldOf(other), nullptr);
    foreign->release();
    other->release();
    // The battle taken off the screen keeps its field, with nothing of the screen's.
    mScreen->setBattle(nullptr);
    EXPECT_EQ(mBattle->fieldController(), field);
    EXPECT_EQ(field->viewController(), nullptr);
    EXPECT_EQ(field->enemyView(), nullptr);
    EXPECT_EQ(stage()->fieldController(), nullptr);
    mScreen->setBattle(mBattle);
    EXPECT_EQ(field->viewController(), stage()->topController());
}

TEST_F(BattleStageTest, OnOneWindowTheEnemyRowIsDrawnOnceAboveThePanels) {
    KUView* floating = lookUp("floatingEnemyViewContainer");
    ASSERT_TRUE(floating);
    for (int placing = 0; placing < 2; placing++) {
        stage()->place(true, false);
        EXPECT_TRUE(topView("enemyContainer")->isHidden());
        ASSERT_EQ(floating->subviews().count(), 1u) << "placed " << placing + 1 << " times";
        EXPECT_TRUE(dynamic_cast<DuplicateView*>(floating->subviews().objectAtIndex(0)));
        EXPECT_EQ(stage()->topController()->view()->superview(), lookUp("enemyViewContainer"));
    }
    stage()->takeAway();
    EXPECT_EQ(stage()->topController()->view()->superview(), nullptr);
}

// The battle's panel at the logical size of each window shape: the back button is always wholly
// on the screen and clear of the command buttons, and takes a corner square of its own only
// where the commands leave it room beside them.
TEST_F(BattleStageTest, TheBackButtonStaysOnTheScreenBesideTheCommandsAtEveryWindowShape) {
    KUView* back = lookUp("backContainer");
    KUView* commands = lookUp("commandView");
    ASSERT_TRUE(back && back->superview() && commands);
    KUView* panel = back->superview();
    ASSERT_EQ(commands->superview(), panel);
    KFSize narrowSize = back->size();
    KFPoint narrowOrigin = back->frame().origin;
    KFSize panelSize = panel->size();
    struct {
        const char* shape;
        float width;
        float height;
        bool corner;
    } rows[] = {{"3:2 (480 x 320)", 240, 160, false}, {"4:3 (1024 x 768)", 256, 192, false},
                {"just wider than the narrow panel", 289, 160, false},
                {"16:9 (1280 x 720, 1920 x 1080)", 320, 180, false},
                {"room for the square beside the commands", 336, 180, true},
                {"21:9 (2560 x 1080)", 426, 180, true}, {"wide and tall", 400, 300, true}};
    for (const auto& row : rows) {
        panel->setSize(panelSize.width, panelSize.height);
        back->setOrigin(narrowOrigin.x, narrowOrigin.y);
        back->setSize(narrowSize.width, narrowSize.height);
        panel->setSize(row.width, row.height);
        stage()->placeBackButton();
        KFRect b = back->frame();
        KFRect c = commands->frame();
        EXPECT_EQ(b.size.width == 48 && b.size.height == 48 && b.origin.x == 0, row.corner) << row.shape;
        EXPECT_TRUE(b.origin.x >= 0 && b.origin.y >= 0 && b.origin.x + b.size.width <= row.width &&
                    b.origin.y + b.size.height <= row.height)
            << row.shape << ": the back button is out of the screen at " << b.origin.x << ", " << b.origin.y;
        bool apart = b.origin.x + b.size.width <= c.origin.x || c.origin.x + c.size.width <= b.origin.x ||
                     b.origin.y + b.size.height <= c.origin.y || c.origin.y + c.size.height <= b.origin.y;
        EXPECT_TRUE(apart) << row.shape << ": the back button lies over the command buttons";
    }
    panel->setSize(panelSize.width, panelSize.height);
}

} // namespace battle_stage_test
