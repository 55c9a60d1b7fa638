// The enemy field drawn for real at logical 240 × 160, scale 2: the row's layout, the attack,
// damage and defeat animations stepped by hand, and the strip effects over an enemy.
#include "game/menus/BattleFieldController.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "support/RulesTestSupport.h"
#include "support/UIDrawingTestSupport.h"

namespace {

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kYellow{255, 255, 0, 255};
const Rgba kCyan{0, 255, 255, 255};
const float kFrame = 1.0f / 60;

std::string fixtureFolder() {
    return std::string(KVX_FIXTURE_DIR) + "/game/battle";
}

class BattleFieldControllerTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        addSearchPathIfMissing(fixtureFolder());
        mRoot = new KUView(0, 0, 240, 160);
        mRoot->setBackgroundColor(0, 0, 0, 0);
        mRoot->setTransform(matrixWithScale(2, 2, 1));
        mEnemyView = new KUView(0, 16, 240, 64);
        mEnemyView->setBackgroundColor(0, 0, 0, 0);
        mRoot->addSubview(mEnemyView);
        mEnemyView->release();
        mBattle = new Battle();
        // As the battle screen gives it one: the battle keeps the field.
        mField = new BattleFieldController(mBattle);
        mBattle->setFieldController(mField);
        mField->release();
    }
    void TearDown() override {
        mField->setEnemyView(nullptr);
        mBattle->release();
        for (Combatant* c : mCombatants) {
            c->release();
        }
        mRoot->release();
        UIDrawingTest::TearDown();
    }

    // Enemies with the portraits "FlatA", "FlatB", "FlatC" and these hit points, laid out.
    void layOut(std::vector<int> hitPoints = {10, 10, 10}, bool sixteenBit = true) {
        const char* portraits[] = {"FlatA.png", "FlatB.png", "FlatC.png"};
        for (size_t i = 0; i < hitPoints.size(); i++) {
            Combatant* enemy = rulestest::combatantFromText(
                std::string("{\"name\": \"E") + char('A' + i) + "\", \"portrait\": \"" + portraits[i % 3] +
                "\", \"maximumHitPoints\": 10, \"hitPoints\": " + std::to_string(hitPoints[i]) + "}");
            mCombatants.push_back(enemy);
            mBattle->combatants()->addEnemy(enemy, nullptr);
        }
        field()->set16BitEnabled(sixteenBit);
        field()->setEnemyView(mEnemyView);
    }
    BattleFieldController* field() const { return mField; }
    KUView* enemyView(u32 i) const { return static_cast<KUView*>(mEnemyView->subviews().objectAtIndex(i)); }
    Combatant* enemy(u32 i) const { return mCombatants[i]; }

    // One game step: the views (their frame animations), then the field.
    void step(float dt = kFrame) {
        mRoot->update(dt);
        field()->update(dt);
    }
    void drawFrame() {
        clearFrame();
        mRoot->draw();
    }
    // The times at which the value changed while stepping `seconds` in steps of dt, with the
    // value it changed to.
    template <typename Read>
    std::vector<std::pair<float, float>> changes(float seconds, float dt, Read read) {
        std::vector<std::pair<float, float>> result;
        float last = read();
        int steps = (int)std::lround(seconds / dt);
        for (int i = 1; i <= steps; i++) {
            step(dt);
            float now = read();
            if (now != last) {
                result.push_back({i * dt, now});
                last = now;
            }
        }
        return result;
    }

    KUView* mRoot = nullptr;
    KUView* mEnemyView = nullptr;
    Battle* mBattle = nullptr;
    BattleFieldController* mField = nullptr;
    std::vector<Combatant*> mCombatants;
};

// The changes' times and values. A chained state starts in the step that ends the one before
// it, so a change comes in the step that reaches its time, which is a step before the time
// counted where the test stepped once before counting; a state started by a listener may come
// later, the n-th of a sequence up to n + 2 steps (`first` is the index in the sequence of
// the first change given). Times are sums of float steps: a hair of rounding is allowed.
void expectChanges(const std::vector<std::pair<float, float>>& seen, const std::vector<std::pair<float, float>>& want,
                   float dt, size_t first = 0) {
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_GE(seen[i].first, want[i].first - dt - 1e-4f) << "change " << i;
        EXPECT_LE(seen[i].first, want[i].first + (first + i + 2) * dt) << "change " << i;
        EXPECT_FLOAT_EQ(seen[i].second, want[i].second) << "change " << i;
    }
}

TEST_F(BattleFieldControllerTest, ThreeEnemiesStandCentredWithEightPointsBetween) {
    layOut();
    ASSERT_EQ(mEnemyView->subviews().count(), 3u);
    const float centres[] = {72, 120, 168};
    for (u32 i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(enemyView(i)->origin().x, centres[i]);
        EXPECT_FLOAT_EQ(enemyView(i)->origin().y, 32);
        EXPECT_EQ(mBattle->combatants()->viewForCombatant(enemy(i)), enemyView(i));
    }
    drawFrame();
    writeFrame("field-row");
    EXPECT_TRUE(rectIs(112, 64, 64, 64, kRed));
    EXPECT_TRUE(rectIs(192, 64, 96, 64, kGreen));
    EXPECT_TRUE(rectIs(304, 64, 64, 64, kBlue));
    EXPECT_EQ(countPixels(kRed) + countPixels(kGreen) + countPixels(kBlue), 64 * 64 * 2 + 96 * 64);
}

TEST_F(BattleFieldControllerTest, ADeadEnemyIsInvisibleButKeepsItsPlace) {
    layOut({10, 0, 10});
    drawFrame();
    EXPECT_FLOAT_EQ(enemyView(1)->origin().x, 120);
    EXPECT_FLOAT_EQ(enemyView(2)->origin().x, 168);
    EXPECT_EQ(countPixels(kGreen), 0);
    EXPECT_TRUE(rectIs(304, 64, 64, 64, kBlue));
}

TEST_F(BattleFieldControllerTest, AnAttackDropsMirrorsFourTimesAndComesBack) {
    layOut();
    field()->playAttack(enemy(0));
    step();
    EXPECT_FLOAT_EQ(enemyView(0)->origin().y, 40);
    drawFrame();
    EXPECT_TRUE(rectIs(112, 80, 64, 64, kRed));
    auto mirror = [&] { return enemyView(0)->transform().elements()[0]; };
    auto seen = changes(0.7f, kFrame, mirror);

    // Mirrored at 0.2 and 0.4 s after the start, straight again at 0.3 and 0.5 s.
    expectChanges(seen, {{0.2f, -1}, {0.3f, 1}, {0.4f, -1}, {0.5f, 1}}, 2.5f * kFrame);
    EXPECT_FLOAT_EQ(enemyView(0)->origin().y, 32);
    EXPECT_EQ(field()->runningAnimationCount(), 0u);
}

TEST_F(BattleFieldControllerTest, DamageBlinksAtShortStepsAndASecondRunsItsOwnCopy) {
    layOut();
    field()->playDamage(enemy(1));
    auto alpha = [&] { return enemyView(1)->alpha(); };
    const float dt = 0.005f;
    step(dt);
    EXPECT_FLOAT_EQ(alpha(), 0);
    auto seen = changes(0.3f, dt, alpha);
    expectChanges(seen, {{0.025f, 1}, {0.05f, 0}, {0.075f, 1}}, dt, 1);
    EXPECT_EQ(field()->runningAnimationCount(), 0u);

    field()->playDamage(enemy(1));
    step(0.03f);
    field()->playDamage(enemy(1));
    EXPECT_EQ(field()->runningAnimationCount(), 2u);
    EXPECT_EQ(enemy(1)->hitPoints(), 10);
    changes(0.4f, dt, alpha);
    EXPECT_FLOAT_EQ(alpha(), 1);
    EXPECT_EQ(field()->runningAnimationCount(), 0u);
}

TEST_F(BattleFieldControllerTest, AKillBlinksThenTintsAndFadesIn16Bit) {
    layOut({10, 0, 10}, true);
    enemyView(1)->setAlpha(1);
    field()->playDamage(enemy(1));
    changes(0.2f, 0.005f, [&] { return enemyView(1)->alpha(); });
    KFColor tint = enemyView(1)->foregroundColor();
    EXPECT_FLOAT_EQ(tint.r, 0.75f);
    EXPECT_FLOAT_EQ(tint.g, 0);
    EXPECT_FLOAT_EQ(tint.b, 1.0f);
    EXPECT_FLOAT_EQ(tint.a, 0.8f);
    for (int i = 0; i < 30; i++) {
        step();
    }
    float half = enemyView(1)->alpha();
    EXPECT_GT(half, 0.05f);
    EXPECT_LT(half, 0.95f);
    for (int i = 0; i < 36; i++) {
        step();
    }
    EXPECT_FLOAT_EQ(enemyView(1)->alpha(), 0);
    EXPECT_EQ(field()->runningAnimationCount(), 0u);
}

TEST_F(BattleFieldControllerTest, AKillBlinksAndVanishesLaterIn8Bit) {
    layOut({10, 0, 10}, false);
    enemyView(1)->setAlpha(1);
    field()->playDamage(enemy(1));
    const float dt = 0.005f;
    auto seen = changes(1.2f, dt, [&] { return enemyView(1)->alpha(); });

    // Damage: 0 at once, then 1, 0, 1; 0.1 s later the defeat: 0 at once, 1, 0, 1, and 0 0.75 s on.
    expectChanges(seen, {{0.025f, 1}, {0.05f, 0}, {0.075f, 1}, {0.175f, 0}, {0.2f, 1}, {0.225f, 0}, {0.25f, 1},
                         {1.0f, 0}},
                  dt, 1);
    EXPECT_FLOAT_EQ(enemyView(1)->foregroundColor().g, 1);
    EXPECT_EQ(field()->runningAnimationCount(), 0u);
    EXPECT_FLOAT_EQ(enemyView(1)->alpha(), 0);
}

TEST_F(BattleFieldControllerTest, AnEffectShowsFourFramesAtTheEnemysCentreThenLeaves) {
    layOut();
    field()->playEffect("EffectStrip.png", nullptr, enemy(1));
    ASSERT_EQ(enemyView(1)->subviews().count(), 1u);
    drawFrame();
    writeFrame("field-effect");

    // The green enemy's centre (120, 32) in the enemy view is (240, 96) in pixels; the square's
    // edge blends with the strip's clear border.
    EXPECT_TRUE(rectIs(228, 84, 24, 24, kYellow));
    for (int i = 0; i < 6; i++) {
        step();
    }
    drawFrame();
    EXPECT_TRUE(rectIs(228, 84, 24, 24, kCyan));
    for (int i = 0; i < 18; i++) {
        step();
    }
    EXPECT_EQ(enemyView(1)->subviews().count(), 0u);
    drawFrame();
    EXPECT_TRUE(rectIs(192, 64, 96, 64, kGreen));
}

// Where a portrait or an effect frame is clear, the field behind shows: no view of the field
// draws a plate of its own.
TEST_F(BattleFieldControllerTest, ClearPartsOfPortraitsAndEffectsShowTheFieldBehind) {
    Combatant* round = rulestest::combatantFromText(
        "{\"name\": \"Round\", \"portrait\": \"Round.png\", \"maximumHitPoints\": 10, \"hitPoints\": 10}");
    mCombatants.push_back(round);
    mBattle->combatants()->addEnemy(round, nullptr);
    field()->setEnemyView(mEnemyView);
    field()->playEffect("EffectStrip.png", nullptr, round);
    mRoot->setBackgroundColor(0, 0, 1, 1);
    drawFrame();
    writeFrame("field-clear-parts");
    // The disc's centre (120, 32) in the enemy view is (240, 96) in pixels, the effect's yellow
    // square over it; the portrait's corners and the strip's clear border show the blue field.
    EXPECT_TRUE(rectIs(228, 84, 24, 24, kYellow));
    EXPECT_TRUE(rectIs(208, 64, 6, 6, kBlue));
    EXPECT_TRUE(rectIs(266, 122, 6, 6, kBlue));
    EXPECT_TRUE(rectIs(176, 40, 8, 8, kBlue));
    EXPECT_EQ(countPixels(Rgba{255, 255, 255, 255}), 0);
}

TEST_F(BattleFieldControllerTest, CombatantsOutsideTheEnemyListPlayNothing) {
    layOut();
    Combatant* member = rulestest::combatantFromText(R"({"name": "Harlo", "maximumHitPoints": 10})");
    mCombatants.push_back(member);
    mBattle->combatants()->addPartyMember(member, nullptr);
    field()->playAttack(member);
    field()->playDamage(member);
    field()->playDefeat(nullptr);
    field()->playEffect("EffectStrip.png", nullptr, member);
    EXPECT_EQ(field()->runningAnimationCount(), 0u);
    for (u32 i = 0; i < 3; i++) {
        EXPECT_EQ(enemyView(i)->subviews().count(), 0u);
    }
    // An enemy added while no view was set has no view of its own to animate.
    field()->setEnemyView(nullptr);
    EXPECT_EQ(mEnemyView->subviews().count(), 0u);
    field()->playDamage(enemy(0));
    EXPECT_EQ(field()->runningAnimationCount(), 0u);
}

TEST_F(BattleFieldControllerTest, TheEnemyViewTakesTheInputSwitchAndEmptiesWhenReplaced) {
    EXPECT_FALSE(field()->isEnemyViewUserInputEnabled());
    layOut();
    field()->setEnemyViewUserInputEnabled(false);
    EXPECT_FALSE(mEnemyView->isUserInputEnabled());
    field()->setEnemyViewUserInputEnabled(true);
    EXPECT_TRUE(field()->isEnemyViewUserInputEnabled());
    field()->removeEnemyViews();
    EXPECT_EQ(mEnemyView->subviews().count(), 0u);
    field()->battleCombatantsDidChange(mBattle->combatants());
    EXPECT_EQ(mEnemyView->subviews().count(), 3u);
}

} // namespace
