// The save-slot screen with saves of a designer's size: the game variables' share filled to the
// last value it takes (texts of a kilobyte, as many as the share holds), beside the party and
// the village. Each is timed by the main thread's CPU time alone, so what the workers do (the
// cloud store's wrapping and unwrapping, the reading and parsing of the slot files) is left out
// and what remains is the frame's share of the work.
//  - SlotWriteMainThreadAtFullShares: the notice up, the slot written (its bytes handed to the
//    worker, the write taken in, the slot's metadata stored);
//  - SaveScreenOpenMainThreadWithTwoFullSlots: the screen appearing over two slots that hold
//    such saves, the slots read and described (the rows rebuilt from the parsed saves);
//  - SlotWriteWholeOnTheMainThread and TwoFullSlotsReadOnTheMainThread: the same work done on
//    the main thread as the screen did it before (the write through the cloud store, and each
//    slot read and described from its bytes), for comparison.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "app/save/SaveManager.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_Standard.h"
#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFTask.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/SaveSlotMetadata.h"
#include "game/rules/GameVariables.h"
#include "ui/KUAlertView.h"

namespace {

double threadSeconds() {
    timespec time;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

KFObject* kilobyteText(u32 index) {
    return new KFString(KFString::stringWithFormat("%s%u", std::string(1000, 'v').c_str(), index));
}

// The village's game with the variables' share full, and its save as the slot gets it.
KFData* fullShareSave(u32* values) {
    GameViewController* game = benchVillageGameWithVariables(0, kilobyteText);
    GameVariables* variables = GameVariables::sharedGameVariables();
    u32 count = 0;
    for (; count < 1000000; count++) {
        KFObject* value = kilobyteText(count);
        bool kept = variables->setVariableForKey(value, KFString::stringWithFormat("key%u", count));
        value->release();
        if (!kept)
            break;
    }
    *values = count;
    KFData* save = game->saveKeeper()->updatedSaveData(0, nullptr, KFString(""));
    SaveManager::sharedManager()->finishPendingSaves();
    game->mapActors()->removeAllActors();
    game->release();
    variables->removeAllVariables();
    return save;
}

SaveManagerViewController* slotScreen() {
    SaveManager_Standard* manager = dynamic_cast<SaveManager_Standard*>(SaveManager::sharedManager());
    return manager ? manager->viewController() : nullptr;
}

} // namespace

static void SlotWriteMainThreadAtFullShares(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    u32 values = 0;
    KFData* save = fullShareSave(&values);
    SaveManagerViewController* screen = slotScreen();
    KUAlertView* notice = new KUAlertView("", "Now Saving...", nullptr, "", "", false);
    notice->setTag(SaveManagerViewController::SavingNoticeTag);
    for (auto _ : state) {
        screen->setSaveData(save);
        double started = threadSeconds();
        screen->didPresentAlertView(notice, false);
        screen->finishSlotWrite();
        state.SetIterationTime(threadSeconds() - started);
        KFTask::updateTasks(0.0f);
    }
    screen->setSaveData(nullptr);
    notice->release();
    state.counters["values"] = values;
    state.SetLabel("save bytes " + std::to_string(save ? save->length() : 0));
    if (save)
        save->release();
}
BENCHMARK(SlotWriteMainThreadAtFullShares)->UseManualTime()->Unit(benchmark::kMillisecond);

static void SaveScreenOpenMainThreadWithTwoFullSlots(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    u32 values = 0;
    KFData* save = fullShareSave(&values);
    for (s32 slot : {1, 2})
        save->writeToFile(SaveManager::pathForFileName(SaveManager::fileNameForSlot(slot)));
    SaveManager* manager = SaveManager::sharedManager();
    manager->setSaveSlotMetadataFunction(saveSlotMetadata);
    manager->setSaveSlotMetadataOfSaveFunction(saveSlotMetadataOfSave);
    SaveManagerViewController* screen = slotScreen();
    screen->view();
    for (auto _ : state) {
        double started = threadSeconds();
        screen->viewWillAppear(false);
        screen->finishSlotReading();
        state.SetIterationTime(threadSeconds() - started);
        KFTask::updateTasks(0.0f);
    }
    state.counters["values"] = values;
    state.SetLabel("slot bytes " + std::to_string(save->length()));
    save->release();
    manager->setSaveSlotMetadataOfSaveFunction(nullptr);
    // The screen's view and the slots go with the benchmark: the shared manager's screen would
    // keep its pictures and glyphs loaded past the scope's unloading, and a title after it would
    // offer to continue the slots, so the benchmarks after this one would measure another game
    // than alone.
    screen->setView(nullptr);
    for (s32 slot : {1, 2})
        KFFileSystem::sharedFileSystem()->removeFile(SaveManager::pathForFileName(SaveManager::fileNameForSlot(slot)));
    KFFileSystem::sharedFileSystem()->removeFile(SaveManager::pathForFileName(KFString("saveMetadata.plist")));
}
BENCHMARK(SaveScreenOpenMainThreadWithTwoFullSlots)->UseManualTime()->Unit(benchmark::kMillisecond);

static void SlotWriteWholeOnTheMainThread(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    u32 values = 0;
    KFData* save = fullShareSave(&values);
    KFString path = SaveManager::pathForFileName(SaveManager::fileNameForSlot(0));
    for (auto _ : state) {
        double started = threadSeconds();
        save->writeToFile(path);
        state.SetIterationTime(threadSeconds() - started);
    }
    state.counters["values"] = values;
    save->release();
}
BENCHMARK(SlotWriteWholeOnTheMainThread)->UseManualTime()->Unit(benchmark::kMillisecond);

static void TwoFullSlotsReadOnTheMainThread(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    u32 values = 0;
    KFData* save = fullShareSave(&values);
    for (s32 slot : {1, 2})
        save->writeToFile(SaveManager::pathForFileName(SaveManager::fileNameForSlot(slot)));
    for (auto _ : state) {
        double started = threadSeconds();
        for (s32 slot : {1, 2}) {
            u32 code = 0;
            KFData* data = KFFileSystem::sharedFileSystem()->readFileQuietly(
                SaveManager::pathForFileName(SaveManager::fileNameForSlot(slot)), &code);
            KFDictionary* metadata = data ? saveSlotMetadata(data) : nullptr;
            if (metadata)
                metadata->release();
            if (data)
                data->release();
        }
        state.SetIterationTime(threadSeconds() - started);
    }
    state.counters["values"] = values;
    save->release();
}
BENCHMARK(TwoFullSlotsReadOnTheMainThread)->UseManualTime()->Unit(benchmark::kMillisecond);
