// Reads bytes as a saved game the way the save screens and the game do: the slot description,
// the version check and upgrade, the parts loading reads, the respawn point, every write mode
// and the JSON form read back. No save, however damaged, may crash, leak or loop.
#include <cstddef>
#include <cstdint>

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/ContinueGameViewController.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/SaveSlotMetadata.h"

namespace {

void readForLoading(KFDictionary* save) {
    GameSaveData data(save);
    data.mapFile();
    GameSaveData::locationOnMap(data.location(), 12, 10);
    data.hasDamagedParty();
    data.entranceForLoading(nullptr);
    data.quests();
    data.party();
    data.gameVariables();
    data.respawnMessage();
    KFString map, entrance;
    data.respawnPoint(&map, &entrance);
}

void writeEveryMode(KFDictionary* save) {
    GameSavePlace place;
    place.exists = true;
    place.mapPath = KFString("maps/Town.ktilemap");
    place.location = KFMakeVector3(1.0f, 2.0f, 0.0f);
    KFArray quests;
    KFDictionary party, variables;
    for (s32 mode = 0; mode < 4; mode++) {
        GameSaveData(save).update(mode, place, mode % 2 ? "gate" : nullptr, KFString(mode ? "" : "Rest."), quests,
                                  party, variables);
    }
    KFData* bytes = GameSaveData::serialised(save);
    if (bytes) {
        KFDictionary* back = dictionaryWithPropertyListData(bytes);
        if (back) {
            back->release();
        }
        bytes->release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KFData bytes(data, u32(size));
    KFDictionary* metadata = saveSlotMetadata(&bytes);
    metadata->release();
    KFDictionary* save = dictionaryWithPropertyListData(&bytes);
    if (!save) {
        return 0;
    }
    KFDictionary* upgraded = ContinueGameViewController::upgradedSave(save);
    readForLoading(upgraded);
    writeEveryMode(upgraded);
    upgraded->release();
    save->release();
    return 0;
}
