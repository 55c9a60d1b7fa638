// The battle screen's status strip over "Battle.kinterface": each slot's name and points, the
// strip's width, the member choosing in gold and the member's place the selector points at.
#include "game/menus/BattleStatusStrip.h"

#include <gtest/gtest.h>

#include <string>

#include "support/BattleScreenTestSupport.h"
#include "ui/KULabel.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_status_strip_test {

using rulestest::text;

namespace {

// The tests read the strip through the labels it fills on the screen, so each one must call
// refresh() or mark() before it checks a text or a colour.
class BattleStatusStripTest : public battlescreentest::BattleScreenTest {
protected:
    KULabel* label(const char* kind, u32 slot) const {
        std::string id = "combatant" + std::to_string(slot) + kind + "Label";
        // The id is built from the slot and the kind, as in "combatant2NameLabel" for slot 2. The
        // cast gives null for a view that is not a label.
        return dynamic_cast<KULabel*>(lookUp(id.c_str()));
    }
    // Gold is judged by range, not by exact value: nearly full red, green under 0.7 and almost no
    // blue. White fails on its green and blue. The slot must have a name label, since the pointer
    // is used unchecked.
    bool isGold(u32 slot) const {
        KFColor colour = label("Name", slot)->foregroundColor();
        return colour.r > 0.97f && colour.g < 0.7f && colour.b < 0.1f;
    }
    BattleStatusStrip* strip() const { return mScreen->statusStrip(); }
};

} // namespace

TEST_F(BattleStatusStripTest, EachSlotNamesItsMemberAndTheStripIsAsWideAsTheMembers) {
    const char* names[] = {"Harlo", "Mira", "Tam", "Oska"};
    // Runs from an empty party up to a full strip, so names needs an entry for each of the strip's
    // slots.
    for (u32 count = 0; count <= BattleStatusStrip::kSlots; count++) {
        SCOPED_TRACE(count);
        // Emptying the roster makes each pass fill the slots from 0 again, instead of adding to
        // the members of the pass before.
        roster()->removeAllCombatants();
        for (u32 i = 0; i < count; i++) {
            member(names[i], 10 + s32(i));
        }
        strip()->refresh();
        for (u32 slot = 0; slot < BattleStatusStrip::kSlots; slot++) {
            bool filled = slot < count;
            EXPECT_EQ(text(label("Name", slot)->text()), filled ? names[slot] : "") << slot;
            // Hit points differ by slot, so a swapped pair would show: slot 2 reads "H:12" over
            // "M:20". Slots past the count must be blank.
            EXPECT_EQ(text(label("Status", slot)->text()),
                      filled ? "H:" + std::to_string(10 + slot) + "\nM:20" : "")
                << slot;
        }
        // Each member adds 52 to a fixed 16: an empty party gives 16, three members give 172.
        EXPECT_EQ(lookUp("statusView")->size().width, 52.0f * count + 16);
    }
}

TEST_F(BattleStatusStripTest, OnlyTheMemberChoosingIsGoldAndNobodyWhenNoneIs) {
    Combatant* harlo = member("Harlo");
    Combatant* mira = member("Mira");
    enemy("Bat");
    strip()->refresh();
    struct {
        Combatant* marked;
        bool goldSlots[2];
    } rows[] = {{harlo, {true, false}}, {mira, {false, true}}, {nullptr, {false, false}}};
    // The rows run in this order on one strip, so marking Mira must also take the gold off Harlo,
    // and marking null must take it off Mira.
    for (const auto& row : rows) {
        strip()->mark(row.marked);
        for (u32 slot = 0; slot < 2; slot++) {
            EXPECT_EQ(isGold(slot), row.goldSlots[slot]) << slot;
            EXPECT_EQ(label("Status", slot)->foregroundColor().g, label("Name", slot)->foregroundColor().g);
        }
    }
}

TEST_F(BattleStatusStripTest, AMembersPlaceIsItsSlotsNameAndNobodyElseHasOne) {
    Combatant* first = member("Harlo");
    Combatant* fourth = nullptr;
    for (const char* name : {"Mira", "Tam", "Oska"}) {
        fourth = member(name);
    }
    // Four members fill the slots, so the fifth is in the party but has no label to point at.
    Combatant* fifth = member("Fenn");
    Combatant* bat = enemy("Bat");
    struct {
        Combatant* who;
        KUView* place;
    } rows[] = {{first, label("Name", 0)}, {fourth, label("Name", 3)}, {fifth, nullptr}, {bat, nullptr},
                {nullptr, nullptr}};
    for (const auto& row : rows) {
        EXPECT_EQ(strip()->placeOfMember(row.who), row.place);
    }
    // A screen without a battle has no members to place.
    mScreen->setBattle(nullptr);
    // The member still exists and is still in the battle's roster; only the screen has lost its
    // battle, and that alone makes the answer null.
    EXPECT_EQ(strip()->placeOfMember(first), nullptr);
    mScreen->setBattle(mBattle);
}

} // namespace battle_status_strip_test
