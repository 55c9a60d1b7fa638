// The member a save's party leads with is found one way for every reader of the save: the slot's
// summary, the title's read-ahead of the party's figures and the start's preparation of the
// leader's level table find the members the party's restore makes active, in the full form and
// in the older one-member form ("combatant") alike, past a first key that names nobody.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameStartPreparation.h"
#include "game/flow/MapReadAheadTask.h"
#include "game/flow/SaveSlotMetadata.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "support/ContainerTestSupport.h"
#include "support/GameAppTestSupport.h"

namespace {

struct SaveRow {
    const char* what;
    const char* party;
    // The leader's name and class, and how many figures the active members have.
    const char* leader;
    const char* kind;
    u32 figures;
};

// Figures named nowhere in the resources: the read-ahead lists a job for each and reads nothing
// more, so its jobs count the figures.
const SaveRow kSaves[] = {
    {"the full form", "{\"activeCombatants\": [\"a\", \"b\"], \"allCombatants\": {"
                      "\"a\": {\"name\": \"Mira\", \"class\": \"Knight\", \"actor\": \"NoFigureA\"},"
                      "\"b\": {\"name\": \"Bran\", \"class\": \"Thief\", \"actor\": \"NoFigureB\"}}}",
     "Mira", "Knight", 2},
    {"the older one-member form", "{\"combatant\": {\"name\": \"Ash\", \"class\": \"Mage\", \"actor\": \"NoFigureC\"}}",
     "Ash", "Mage", 1},
    {"a first key that names nobody", "{\"activeCombatants\": [\"x\", \"b\"], \"allCombatants\": {"
                                      "\"b\": {\"name\": \"Bran\", \"class\": \"Thief\", \"actor\": \"NoFigureB\"}},"
                                      "\"combatant\": {\"name\": \"Ash\", \"class\": \"Mage\"}}",
     "Bran", "Thief", 1},
    {"a first key that is no name", "{\"activeCombatants\": [5, \"a\", \"a\"], \"allCombatants\": {"
                                    "\"a\": {\"name\": \"Mira\", \"class\": \"Knight\", \"actor\": \"NoFigureA\"}}}",
     "Mira", "Knight", 1},
    {"no member", "{\"activeCombatants\": [], \"allCombatants\": {}}", "", "", 0},
};

KFDictionary* saveWithParty(const char* party) {
    std::string text = std::string("{\"party\": ") + party + "}";
    KFData data(text.data(), static_cast<u32>(text.size()));
    return dictionaryWithPropertyListData(&data);
}

// Whom the party the save restores leads with.
std::string restoredLeader(KFDictionary* save) {
    Party* party = new Party();
    party->restoreState(static_cast<KFDictionary*>(save->objectForKey("party")));
    const KFArray& active = party->activeCombatants();
    std::string name = active.count() > 0 ? textOf(static_cast<Combatant*>(active.objectAtIndex(0))->name()) : "";
    party->release();
    return name;
}

std::string summaryTitle(KFDictionary* save) {
    KFData* bytes = GameSaveData::serialised(save);
    KFDictionary* metadata = saveSlotMetadata(bytes);
    std::string title = textOf(metadata->objectForKey("title")->description());
    metadata->release();
    bytes->release();
    return title;
}

std::string preparedClass(KFDictionary* save) {
    GameStartPreparation* preparation = new GameStartPreparation(save, KFArray(), KFArray());
    std::string kind = textOf(preparation->leadingClass());
    preparation->release();
    return kind;
}

u32 figuresReadAhead(KFDictionary* save) {
    MapReadAheadTask::readAheadOnce({save}, {});
    MapReadAheadTask* task = MapReadAheadTask::shared();
    task->waitUntilFinished();
    u32 jobs = task->jobCount();
    MapReadAheadTask::forgetShared();
    return jobs;
}

class SavedLeadingMemberTest : public GameAppTest {};

} // namespace

TEST_F(SavedLeadingMemberTest, EveryReaderOfASaveFindsTheLeaderItsRestoreMakes) {
    for (const SaveRow& row : kSaves) {
        KFDictionary* save = saveWithParty(row.party);
        ASSERT_NE(save, nullptr) << row.what;
        EXPECT_EQ(restoredLeader(save), row.leader) << row.what << ": the restore";
        KFDictionary* leader = Party::savedLeadingMember(static_cast<KFDictionary*>(save->objectForKey("party")));
        EXPECT_EQ(leader ? textOf(leader->objectForKey("name")->description()) : "", row.leader) << row.what;
        EXPECT_EQ(summaryTitle(save), row.leader[0] ? row.leader : "Vaelmoor") << row.what << ": the slot's summary";
        EXPECT_EQ(preparedClass(save), row.kind) << row.what << ": the start's preparation";
        EXPECT_EQ(figuresReadAhead(save), row.figures) << row.what << ": the title's read-ahead";
        save->release();
    }
}
