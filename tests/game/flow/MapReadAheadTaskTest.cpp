// The read-ahead for a game's first map: the frames before a start finish its reading a few jobs
// a frame while its worker is held (neither waits for the other), what it read joins the
// property-list cache only where the game has not read it itself meanwhile, whichever way it is
// handed over, and the process's one read-ahead is a test's own (its keeper).
#include <chrono>
#include <string>
#include <thread>

#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/MapReadAheadTask.h"
#include "game/world/Actor.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"
#include "support/HeldWorkerReads.h"

namespace {

class MapReadAheadTaskTest : public GameAppTest {
protected:
    void SetUp() override {
        GameAppTest::SetUp();
        KFEnvironment::sharedEnvironment()->addSearchPath(KFEnvironment::sharedEnvironment()->resourcePath());
    }

    // The village with a figure of the party's and the game's screen.
    static MapReadAheadTask* villageReadAhead() {
        return new MapReadAheadTask({"DerwentVillage.ktilemap"}, {"Harlo"}, {"Game"});
    }

    static KFString figurePath(const char* name) {
        return KFEnvironment::sharedEnvironment()->pathForResource(Actor::spriteFileName(KFString(name)));
    }

    // The village's tile sets, as its file lists them.
    static u32 villageTileSetCount() {
        KFString path = KFEnvironment::sharedEnvironment()->pathForResource("DerwentVillage.ktilemap");
        KFDictionary* tree = path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, false);
        KFObject* tileMap = tree ? tree->objectForKey("tileMap") : nullptr;
        KFObject* sets = tileMap && tileMap->objectType() == KFObjectTypeDictionary
                             ? static_cast<KFDictionary*>(tileMap)->objectForKey("tileSets")
                             : nullptr;
        u32 count = sets && sets->objectType() == KFObjectTypeArray ? static_cast<KFArray*>(sets)->count() : 0;
        if (tree) {
            tree->release();
        }
        return count;
    }

    // A store holding the worker inside its reads of files ending so, added for the test.
    static HeldWorkerReads* holdWorkerReadsOf(const char* suffix) {
        HeldWorkerReads* held = new HeldWorkerReads(suffix, std::chrono::seconds(30));
        KFFileSystem::sharedFileSystem()->addExtension(held);
        return held;
    }

    static void letGo(HeldWorkerReads* held) {
        held->open();
        KFFileSystem::sharedFileSystem()->removeExtension(held);
        held->release();
    }
};

} // namespace

// The worker is held inside its first job, the map: the frames take every other job, a few a
// frame, then take over the map, and hand the reading over without the worker, which later
// finds its map done and adds nothing twice.
TEST_F(MapReadAheadTaskTest, TheFramesFinishTheReadingWhileTheWorkerIsHeld) {
    const u32 villageSets = villageTileSetCount();
    ASSERT_GT(villageSets, 0u);
    HeldWorkerReads* held = holdWorkerReadsOf(".ktilemap");
    MapReadAheadTask* task = villageReadAhead();
    task->start();
    ASSERT_TRUE(held->waitUntilHeld());
    u32 frames = 0;
    while (!task->step(MapReadAheadTask::kJobsPerFrame) && frames < 200) {
        frames++;
        EXPECT_LE(task->jobsDoneOnTheMainThread(), frames * MapReadAheadTask::kJobsPerFrame) << "a few jobs a frame";
    }
    EXPECT_TRUE(held->open()) << "the frames waited for the held worker";
    ASSERT_TRUE(task->isHandedOver()) << "the frames never finished the reading without the worker";
    EXPECT_GT(frames, 1u) << "the reading is spread over frames";
    EXPECT_EQ(task->jobsDoneOnTheMainThread(), task->jobCount()) << "the held map taken over too";
    EXPECT_EQ(task->tileSetEntries().count(), villageSets);
    EXPECT_GT(task->pictureNames().count(), 0u);
    task->waitUntilFinished();
    EXPECT_EQ(task->tileSetEntries().count(), villageSets) << "the worker's late map added again";
    task->release();
    letGo(held);
}

// The game reads a figure's description itself after the read-ahead read it and before the
// read-ahead hands it over: the game's stays in the cache, whether the worker's completion or a
// frame's step hands the reading over. The figure and the screen are files of the test's own,
// by path, so no earlier read of the process has cached them.
TEST_F(MapReadAheadTaskTest, TheReadingHandsOverOnlyWhatTheGameHasNotReadItself) {
    struct Way {
        const char* name;
        // The reads the worker is held in: the screen's, after the figure's, or none.
        const char* held;
        // Hands the reading over, the figure read by then and not handed over.
        void (*handOver)(MapReadAheadTask*);
    } ways[] = {
        {"the worker's completion", ".never-read", [](MapReadAheadTask* task) { task->waitUntilFinished(); }},
        {"a frame's step, the worker held at the screen", ".kinterface",
         [](MapReadAheadTask* task) { task->step(0); }},
    };
    const char* const description =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>name</key>"
        "<string>Figure</string></dict></plist>\n";
    for (const Way& way : ways) {
        TemporaryFolder folder;
        std::string figure = folder.write("Figure.plist", description);
        std::string screen = folder.write("Screen.kinterface", description);
        KFString path(figure.c_str());
        HeldWorkerReads* held = holdWorkerReadsOf(way.held);
        MapReadAheadTask* task = new MapReadAheadTask({}, {figure}, {screen});
        task->start();
        if (std::string(way.held) == ".kinterface") {
            ASSERT_TRUE(held->waitUntilHeld()) << way.name;
        } else {
            // The worker's report waits for the main thread's next step.
            for (int i = 0; i < 30000 && !task->completionPending(); i++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(task->completionPending()) << way.name;
        }
        ASSERT_EQ(cachedPropertyList(path), nullptr) << way.name << ": handed over before the game read";
        KFDictionary* own = dictionaryWithPropertyListFile(path, true);
        ASSERT_NE(own, nullptr) << way.name;
        way.handOver(task);
        EXPECT_EQ(cachedPropertyList(path), own) << way.name << ": the game's own read replaced";
        letGo(held);
        task->waitUntilFinished();
        EXPECT_TRUE(task->isHandedOver()) << way.name;
        EXPECT_EQ(cachedPropertyList(path), own) << way.name << ": the game's own read replaced";
        own->release();
        task->release();
    }
}

// A pair through the listener every test program installs: each finds no read-ahead of the
// process's, then starts one, as the title does, and leaves it. The programs run shuffled, so
// either may run second; it would find the other's, and start none of its own from its saves,
// had the keeper not let it go.
class MapReadAheadKeeperTest : public MapReadAheadTaskTest {
protected:
    static void findNoReadAheadAndLeaveYourOwn() {
        EXPECT_EQ(MapReadAheadTask::shared(), nullptr) << "the other test's read-ahead";
        EXPECT_TRUE(MapReadAheadTask::isSharedDone());
        KFDictionary* save = new KFDictionary();
        KFString* map = new KFString("DerwentVillage.ktilemap");
        save->setObjectForKey(map, KFString("map"));
        map->release();
        MapReadAheadTask::readAheadOnce({save}, {"Game"});
        save->release();
        ASSERT_NE(MapReadAheadTask::shared(), nullptr) << "none started";
        EXPECT_GT(MapReadAheadTask::shared()->jobCount(), 0u);
    }
};

TEST_F(MapReadAheadKeeperTest, OneTestOfThePairLeavesAReadAhead) {
    findNoReadAheadAndLeaveYourOwn();
}

TEST_F(MapReadAheadKeeperTest, TheOtherLeavesItsOwnAndNeitherSeesTheOthers) {
    findNoReadAheadAndLeaveYourOwn();
}
