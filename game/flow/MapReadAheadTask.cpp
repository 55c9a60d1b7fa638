#include "game/flow/MapReadAheadTask.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFStringCopy.h"
#include "game/flow/GameSaveData.h"
#include "game/world/Actor.h"
#include "graphics/KGDecodedImageCache.h"
#include "ui/KUViewController.h"

namespace {

// The process's one read-ahead: started by the first title, kept for the process's life.
MapReadAheadTask* gShared = nullptr;

KFDictionary* dictionaryAt(KFDictionary* dictionary, const char* key) {
    KFObject* value = dictionary ? dictionary->objectForKey(key) : nullptr;
    return value && value->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(value) : nullptr;
}

KFArray* arrayAt(KFDictionary* dictionary, const char* key) {
    KFObject* value = dictionary ? dictionary->objectForKey(key) : nullptr;
    return value && value->objectType() == KFObjectTypeArray ? static_cast<KFArray*>(value) : nullptr;
}

KFString* stringAt(KFDictionary* dictionary, const char* key) {
    KFObject* value = dictionary ? dictionary->objectForKey(key) : nullptr;
    return value && value->objectType() == KFObjectTypeString ? static_cast<KFString*>(value) : nullptr;
}

std::string plain(const KFString& text) {
    return text.cString() ? std::string(text.cString(), text.byteLength()) : std::string();
}

// The figures of a save's active party: each member's "actor" under "allCombatants".
void addPartyFigures(KFDictionary* save, std::vector<std::string>* figures) {
    KFDictionary* party = dictionaryAt(save, "party");
    KFArray* active = arrayAt(party, "activeCombatants");
    KFDictionary* all = dictionaryAt(party, "allCombatants");
    for (u32 i = 0; active && i < active->count(); i++) {
        KFObject* name = active->objectAtIndex(i);
        KFObject* member = name && all ? all->objectForKey(name) : nullptr;
        KFString* actor = member && member->objectType() == KFObjectTypeDictionary
                              ? stringAt(static_cast<KFDictionary*>(member), "actor")
                              : nullptr;
        if (actor) {
            figures->push_back(plain(*actor));
        }
    }
}

} // namespace

MapReadAheadTask::MapReadAheadTask(const std::vector<std::string>& mapFiles, const std::vector<std::string>& figures,
                                   const std::vector<std::string>& interfaces)
    : mMapFiles(mapFiles), mFigures(figures), mInterfaces(interfaces), mHandedOver(false) {
    setRunsInBackground(true);
}

void MapReadAheadTask::readAheadOnce(std::initializer_list<KFDictionary*> saves,
                                     std::initializer_list<const char*> interfaces) {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    std::vector<std::string> maps;
    std::vector<std::string> figures;
    for (KFDictionary* save : saves) {
        if (!save) {
            continue;
        }
        KFString map = GameSaveData(save).mapFile();
        if (map.length() > 0) {
            maps.push_back(plain(map));
        }
        addPartyFigures(save, &figures);
    }
    std::vector<std::string> screens(interfaces.begin(), interfaces.end());
    gShared = new MapReadAheadTask(maps, figures, screens);
    gShared->start();
}

bool MapReadAheadTask::isSharedDone() {
    return !gShared || gShared->mHandedOver;
}

void MapReadAheadTask::finishShared() {
    if (gShared && !gShared->mHandedOver) {
        gShared->waitUntilFinished();
    }
}

const KFArray& MapReadAheadTask::sharedTileSetEntries() {
    static const KFArray none;
    return gShared && gShared->mHandedOver ? gShared->mTileSetEntries : none;
}

const KFArray& MapReadAheadTask::sharedPictureNames() {
    static const KFArray none;
    return gShared && gShared->mHandedOver ? gShared->mPictureNames : none;
}

KFString MapReadAheadTask::className() const {
    return "MapReadAheadTask";
}

void MapReadAheadTask::run() {
    std::vector<std::string> figures = mFigures;
    for (const std::string& map : mMapFiles) {
        readMap(map, &figures);
    }
    std::vector<std::string> read;
    for (const std::string& figure : figures) {
        bool seen = false;
        for (const std::string& done : read) {
            seen = seen || done == figure;
        }
        if (!seen) {
            read.push_back(figure);
            readFigure(figure);
        }
    }
    decodePictures();
    for (const std::string& interface : mInterfaces) {
        KFString path = KUViewController::pathOfInterface(KFString(interface.c_str()));
        keep(path, path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, false));
    }
    finish(true);
}

// The map's own tree is the worker's alone: the game reads the map again when it opens it.
void MapReadAheadTask::readMap(const std::string& mapFile, std::vector<std::string>* figures) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString(mapFile.c_str()));
    KFDictionary* tree = path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, false);
    if (!tree) {
        return;
    }
    KFArray* assets = arrayAt(dictionaryAt(tree, "map"), "assets");
    for (u32 i = 0; assets && i < assets->count(); i++) {
        KFObject* asset = assets->objectAtIndex(i);
        if (asset->objectType() != KFObjectTypeDictionary) {
            continue;
        }
        KFString* type = stringAt(static_cast<KFDictionary*>(asset), "type");
        KFString* file = stringAt(static_cast<KFDictionary*>(asset), "filename");
        if (type && file && type->isEqualToCString("ksprite")) {
            figures->push_back(plain(*file));
        }
    }
    KFArray* sets = arrayAt(dictionaryAt(tree, "tileMap"), "tileSets");
    for (u32 i = 0; sets && i < sets->count(); i++) {
        if (sets->objectAtIndex(i)->objectType() == KFObjectTypeDictionary) {
            mTileSetEntries.addObject(sets->objectAtIndex(i));
        }
    }
    tree->release();
}

void MapReadAheadTask::readFigure(const std::string& name) {
    KFString file = Actor::spriteFileName(KFString(name.c_str()));
    KFString path = file.hasPrefix("/") ? file : KFEnvironment::sharedEnvironment()->pathForResource(file);
    // Read without the cache: the tree is handed to it on the main thread.
    KFDictionary* description = path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, false);
    if (!description) {
        return;
    }
    keep(path, description);
}

// The figures' sprite sheets, decoded into the cache the named textures take from, found as a
// named texture finds its picture (a name beginning with "/" is a path).
void MapReadAheadTask::decodePictures() {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    for (u32 i = 0; i < mDescriptions.count(); i++) {
        KFDictionary* description = static_cast<KFDictionary*>(mDescriptions.objectAtIndex(i));
        KFDictionary* sprite = dictionaryAt(description, "sprite");
        KFString* name = stringAt(sprite ? sprite : description, "textureName");
        if (!name || name->length() == 0) {
            continue;
        }
        KFString path = name->hasPrefix("/") ? *name : environment->pathForResource(*name);
        if (!path.isNull() && KGDecodedImageCache::sharedCache()->decodeFileAtPath(path)) {
            KFString* kept = new KFString(KFStringCopy::privateCopy(*name));
            mPictureNames.addObject(kept);
            kept->release();
        }
    }
}

void MapReadAheadTask::keep(const KFString& path, KFDictionary* tree) {
    if (!tree) {
        return;
    }
    KFString* key = new KFString(KFStringCopy::privateCopy(path));
    mPaths.addObject(key);
    key->release();
    mDescriptions.addObject(tree);
    tree->release();
}

// On the main thread: a description the game has not read meanwhile joins the cache, as the
// game's own first read would have put it there.
void MapReadAheadTask::didSucceed() {
    for (u32 i = 0; i < mPaths.count(); i++) {
        const KFString& path = *static_cast<KFString*>(mPaths.objectAtIndex(i));
        if (!cachedPropertyList(path)) {
            cachePropertyList(path, mDescriptions.objectAtIndex(i));
        }
    }
    mPaths.removeAllObjects();
    mDescriptions.removeAllObjects();
    mHandedOver = true;
}

MapReadAheadTask::~MapReadAheadTask() {}
