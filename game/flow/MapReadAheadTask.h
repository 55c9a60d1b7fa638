#pragma once
// MapReadAheadTask: what opening a game's first map reads, read on a worker while the title
// shows, so that the frame in which the player starts a game (or the title its demonstration)
// finds it ready. The title hands it the names from the saves it may start (the maps, the
// party's figures) and the screens a start opens; the worker reads each map, then the
// descriptions of the people and things on it and the party's (the sprite files) and the
// screens' interface files. They reach the property-list cache on the main thread when the task
// completes, and only where the game has not read them itself meanwhile: nothing the game does
// depends on whether, or how far, the task has run. The figures' pictures are decoded into
// pixel buffers (KGDecodedImageCache), never textures, which the texture budget would unload
// after a second unused: each texture's first load takes its buffer and only uploads it. The
// maps' tile-set entries are kept for the title, which draws each set once before a map needs it.
#include <string>
#include <vector>

#include "foundation/KFArray.h"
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
    // Waits for the process's read-ahead and hands its reading over now: the application that
    // showed the title is going, and nothing it started may complete under whatever comes next.
    static void finishShared();
    // The tile-set entries of the maps read ahead (each a map's "tileMap" "tileSets" item), once
    // the process's read-ahead has handed over; empty before, or when none was read.
    static const KFArray& sharedTileSetEntries();
    // The names of the figures' pictures it decoded (as their descriptions name them), once the
    // process's read-ahead has handed over; empty before.
    static const KFArray& sharedPictureNames();

    KFString className() const override;
    void run() override;
    void didSucceed() override;


    ~MapReadAheadTask() override;

private:
    void readMap(const std::string& mapFile, std::vector<std::string>* figures);
    void readFigure(const std::string& name);
    void decodePictures();
    // Keeps the tree (taking the caller's reference) for the cache.
    void keep(const KFString& path, KFDictionary* tree);

    std::vector<std::string> mMapFiles;
    std::vector<std::string> mFigures;
    std::vector<std::string> mInterfaces;
    // Paths and trees read on the worker, handed to the cache by didSucceed.
    KFArray mPaths;
    KFArray mDescriptions;
    // The maps' tile-set entries, kept from the worker's reading of the maps.
    KFArray mTileSetEntries;
    // The pictures decodePictures decoded, by name.
    KFArray mPictureNames;
    bool mHandedOver;
};
