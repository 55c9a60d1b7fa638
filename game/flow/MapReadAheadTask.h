#pragma once
// MapReadAheadTask: what opening a game's first map reads, read on a worker while the title
// shows, so that the frame in which the player starts a game (or the title its demonstration)
// finds it ready. The title hands it the names from the saves it may start (the maps, the
// party's figures) and the screens a start opens; it reads each map, then the descriptions of
// the people and things on it and the party's (the sprite files) and their pictures, and the
// screens' interface files. The reading is a list of jobs (a map, a figure, a picture, an
// interface) that the worker takes one by one. When the worker is late (a slow disk, a loaded
// machine, a quick player), the frames of the screens before the start take jobs too, a few a
// frame (stepShared), and take over the one the worker is inside once none is left: neither
// thread ever waits for the other, and the start frame finds the reading done, or does only
// what is left. What is read reaches the property-list cache on the main thread, at the step
// after it was read, and only where the game has not read it itself meanwhile: nothing the game
// does depends on whether, how far, or on which thread the task has run. The figures' pictures
// are decoded into pixel buffers (KGDecodedImageCache), never textures, which the texture
// budget would unload after a second unused: each texture's first load takes its buffer and
// only uploads it. The maps' tile-set entries are kept for the title, which draws each set once
// before a map needs it.
#include <mutex>
#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "foundation/KFTask.h"

class KFDictionary;

class MapReadAheadTask : public KFTask {
public:
    // Map files and figures' names as a save names them ("DerwentVillage.ktilemap", "Harlo"),
    // interfaces as a screen names its own ("Game").
    MapReadAheadTask(const std::vector<std::string>& mapFiles, const std::vector<std::string>& figures,
                     const std::vector<std::string>& interfaces);
    MapReadAheadTask(const MapReadAheadTask&) = delete;
    MapReadAheadTask& operator=(const MapReadAheadTask&) = delete;

    // The maps and the active party's figures of each save (null ones skipped) and the
    // interfaces, read ahead once in the process's life; later calls do nothing.
    static void readAheadOnce(std::initializer_list<KFDictionary*> saves, std::initializer_list<const char*> interfaces);
    // Whether the process's read-ahead has handed its reading over (on the main thread), or
    // was never started.
    static bool isSharedDone();
    // On the main thread, in a frame of a screen before a start: hands over what has been read
    // meanwhile and, while the reading is not done, does up to `jobs` of its jobs here; whether
    // it is done now.
    static bool stepShared(u32 jobs);
    // The jobs a frame of a screen before a start takes: each is one file read (or one picture
    // decoded), a small part of what the start frame itself does.
    static const u32 kJobsPerFrame = 2;
    // The process's read-ahead, or null before the title started one.
    static MapReadAheadTask* shared();
    // Waits for the process's read-ahead and hands its reading over now: the application that
    // showed the title is going, and nothing it started may complete under whatever comes next.
    static void finishShared();
    // Finishes the process's read-ahead and lets it go: the next title starts a read-ahead anew.
    static void forgetShared();
    // The tile-set entries of the maps read ahead (each a map's "tileMap" "tileSets" item), once
    // the process's read-ahead has handed over; empty before, or when none was read.
    static const KFArray& sharedTileSetEntries();
    // The names of the figures' pictures it decoded (as their descriptions name them), once the
    // process's read-ahead has handed over; empty before.
    static const KFArray& sharedPictureNames();

    // On the main thread: hands over what has been read meanwhile and, while the reading is not
    // done, does up to `jobs` of its jobs here; whether it is handed over now.
    virtual bool step(u32 jobs);
    // Whether every job is done and what they read handed over (on the main thread).
    bool isHandedOver() const { return mHandedOver; }
    // The jobs done on the main thread, and all the jobs listed so far.
    u32 jobsDoneOnTheMainThread() const { return mMainThreadJobs; }
    u32 jobCount();
    // The tile-set entries of the maps read (each a map's "tileMap" "tileSets" item) and the names
    // of the figures' pictures decoded (as their descriptions name them), once handed over;
    // empty before.
    const KFArray& tileSetEntries() const;
    const KFArray& pictureNames() const;

    KFString className() const override;
    void run() override;
    void didSucceed() override;

    ~MapReadAheadTask() override;

private:
    enum JobKind : u8 { JobMap, JobFigure, JobPicture, JobInterface };
    enum JobState : u8 { JobOpen, JobTaken, JobDone };
    struct Job {
        JobKind kind;
        std::string name;
        JobState state;
    };
    // What one job read, made by the thread that did it, the thread's own until recorded.
    struct Finding {
        KFString path;
        KFRef<KFDictionary> tree;
        std::vector<std::string> figures;
        std::vector<std::string> pictures;
        KFArray tileSets;
        bool decoded = false;
    };

    // Under mLock: adds the job unless one of that kind and name is listed.
    void addJob(JobKind kind, const std::string& name);
    // The index of the next open job, now taken; on the main thread, once none is open, the
    // first the worker is inside. -1 when there is none.
    int takeJob(bool mainThread);
    void doAndRecord(int job);
    Finding doJob(JobKind kind, const std::string& name);
    // Keeps what the job found, unless the other thread recorded the job first.
    void record(int job, Finding& finding);
    void readMap(const std::string& mapFile, Finding* finding);
    void readFigure(const std::string& name, Finding* finding);
    void decodePicture(const std::string& name, Finding* finding);
    // On the main thread: what has been read joins the cache; the findings are handed over
    // once every job is done.
    void handOver();
    bool allJobsDone();

    std::mutex mLock;
    std::vector<Job> mJobs;
    u32 mDoneCount;
    u32 mMainThreadJobs;
    // Paths and trees read and not yet handed to the cache.
    KFArray mPaths;
    KFArray mDescriptions;
    // The maps' tile-set entries, kept from the reading of the maps.
    KFArray mTileSetEntries;
    // The pictures decoded, by name.
    KFArray mPictureNames;
    bool mHandedOver;
};
