// The replay test hook's dump of the game: what a test needs to follow a replayed game from the
// outside, read from the same objects and files the game itself uses.
#include <cinttypes>
#include <cstdio>

#include "app/save/SaveManager.h"
#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/SaveSlotMetadata.h"
#include "game/flow/ScriptErrorSink.h"
#include "game/flow/SecondaryViewController.h"
#include "game/flow/VaelmoorApplication.h"
#include "game/rules/RandomSource.h"
#include "game/world/MovableObject.h"
#include "ui/KUAlertView.h"
#include "ui/KUNavigationController.h"
#include "ui/KUResponder.h"
#include "ui/KUWindow.h"

namespace {
void addControllers(KUViewController* controller, KFArray* names, u32 depth) {
    // The tree of a live interface is shallow; the bound only guards against a cycle.
    if (!controller || depth > 32) {
        return;
    }
    names->addObject(controller->className());
    if (KUNavigationController* navigation = dynamic_cast<KUNavigationController*>(controller)) {
        const KFArray& stack = navigation->viewControllers();
        for (u32 i = 0; i < stack.count(); i++) {
            addControllers(dynamic_cast<KUViewController*>(stack.objectAtIndex(i)), names, depth + 1);
        }
    }
    KFArray* children = controller->childViewControllers();
    for (u32 i = 0; children && i < children->count(); i++) {
        addControllers(dynamic_cast<KUViewController*>(children->objectAtIndex(i)), names, depth + 1);
    }
}

// One save file as the save manager would hand it over, with the slot screen's description.
// Read quietly: a dump looks on, and a damaged save it meets must not raise an alert in the game
// it looks at (the player would see it, and the keys pressed next would answer it).
KFRef<KFDictionary> savedGame(s32 slot) {
    u32 errorCode = 0;
    auto data = KFRef<KFData>::adopt(KFFileSystem::sharedFileSystem()->readFileQuietly(
        SaveManager::pathForFileName(SaveManager::fileNameForSlot(slot)), &errorCode));
    if (!data) {
        return nullptr;
    }
    auto entry = KFRef<KFDictionary>::adopt(new KFDictionary());
    if (auto save = KFRef<KFDictionary>::adopt(dictionaryWithPropertyListData(data))) {
        entry->setObjectForKey(save, KFString("save"));
    }
    if (auto metadata = KFRef<KFDictionary>::adopt(saveSlotMetadata(data))) {
        entry->setObjectForKey(metadata, KFString("metadata"));
    }
    return entry;
}

// The running game's save, brought up to date as its automatic save would be; a copy, so the
// dump never shares the game's own objects.
KFRef<KFDictionary> runningGame() {
    GameViewController* game = GameViewController::sharedController();
    if (!game || !game->saveKeeper()->saveData()) {
        return nullptr;
    }
    game->saveKeeper()->updateSaveData(GameSaveData::kModeUpdate, nullptr, KFString(""));
    return KFRef<KFDictionary>::adopt(game->saveKeeper()->saveData()->deepCopy());
}
// Where the game's two generators stand (the rules' dice and the walkers' paths): runs that
// should be the same game must agree here, whatever their windows drew. Hexadecimal text, since
// a JSON reader may keep a 64-bit number only as a double.
KFRef<KFDictionary> chances() {
    auto chances = KFRef<KFDictionary>::adopt(new KFDictionary());
    const struct {
        const char* name;
        u64 state;
    } generators[] = {{"dice", RandomSource::sharedSource()->state()},
                      {"paths", MovableObject::randomGenerator()->state()}};
    for (const auto& generator : generators) {
        char text[20];
        std::snprintf(text, sizeof text, "%016" PRIx64, generator.state);
        chances->setStringForKey(KFString(text), KFString(generator.name));
    }
    return chances;
}
} // namespace

KFDictionary* VaelmoorApplication::replayState() {
    KFDictionary* state = KolvexApplication::replayState();
    if (KFRef<KFDictionary> game = runningGame()) {
        state->setObjectForKey(game, KFString("game"));
    }
    state->setObjectForKey(chances(), KFString("chances"));
    state->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(ScriptErrorSink::reportCount())),
                           KFString("scriptErrors"));
    // The files as the game's saves leave them: an automatic save still on its worker lands
    // first, so the listing follows what the game did, not how far the disk got.
    SaveManager* manager = SaveManager::sharedManager();
    manager->finishPendingSaves();
    auto saves = KFRef<KFDictionary>::adopt(new KFDictionary());
    for (s32 slot = -1; slot <= s32(manager->numberOfSaveSlots()); slot++) {
        if (KFRef<KFDictionary> saved = savedGame(slot)) {
            saves->setObjectForKey(saved, SaveManager::fileNameForSlot(slot));
        }
    }
    state->setObjectForKey(saves, KFString("saves"));
    auto controllers = KFRef<KFArray>::adopt(new KFArray());
    addControllers(mMainWindow ? mMainWindow->rootViewController(false) : nullptr, controllers, 0);
    addControllers(SecondaryViewController::sharedController(false), controllers, 0);
    state->setObjectForKey(controllers, KFString("controllers"));
    if (KUResponder* responder = firstResponder()) {
        state->setStringForKey(responder->className(), KFString("firstResponder"));
    }
    // An alert over the main window is no controller, but the player sees it and answers it.
    if (KUAlertView* alert = mMainWindow ? mMainWindow->alertView() : nullptr) {
        state->setStringForKey(alert->name().length() ? alert->name() : alert->className(), KFString("alert"));
    }
    return state;
}
