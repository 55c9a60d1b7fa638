#include "game/flow/MapReadAheadTask.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "foundation/KFStringCopy.h"
#include "game/flow/GameSaveData.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "graphics/KGPictureReadAheadTask.h"
#include "ui/KUViewController.h"

namespace {

// The process's one read-ahead: started by the first title, kept for the process's life.
MapReadAheadTask* gShared = nullptr;

std::string plain(const KFString& text) {
    return text.cString() ? std::string(text.cString(), text.byteLength()) : std::string();
}

// The figures of the members a loaded game would make active: each one's "actor".
void addPartyFigures(KFDictionary* save, std::vector<std::string>* figures) {
    KFRef<KFArray> members = Party::savedActiveMembers(dictionaryValueForKey(save, "party"));
    for (u32 i = 0; i < members->count(); i++) {
        if (KFString* actor = stringValueForKey(static_cast<KFDictionary*>(members->objectAtIndex(i)), "actor")) {
            figures->push_back(plain(*actor));
        }
    }
}

} // namespace

MapReadAheadTask::MapReadAheadTask(const std::vector<std::string>& mapFiles, const std::vector<std::string>& figures,
                                   const std::vector<std::string>& interfaces)
    : mDoneCount(0), mMainThreadJobs(0), mHandedOver(false) {
    setRunsInBackground(true);
    for (const std::string& map : mapFiles) {
        addJob(JobMap, map);
    }
    for (const std::string& figure : figures) {
        addJob(JobFigure, figure);
    }
    for (const std::string& interface : interfaces) {
        addJob(JobInterface, interface);
    }
}

void MapReadAheadTask::readAheadOnce(std::initializer_list<KFDictionary*> saves,
                                     std::initializer_list<const char*> interfaces) {
    if (gShared) {
        return;
    }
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

bool MapReadAheadTask::stepShared(u32 jobs) {
    return !gShared || gShared->step(jobs);
}

MapReadAheadTask* MapReadAheadTask::shared() {
    return gShared;
}

// The worker may be inside a job the main thread has done meanwhile: the application that goes
// waits for it, and anything still read joins the cache now.
void MapReadAheadTask::finishShared() {
    if (!gShared) {
        return;
    }
    if (!gShared->isFinished()) {
        gShared->waitUntilFinished();
    }
    gShared->step(~0u);
}

void MapReadAheadTask::forgetShared() {
    finishShared();
    if (gShared) {
        // Held by hand, not by a holder at namespace scope: that one's end at the process's
        // exit would end the task in no known order with the objects its end reaches.
        gShared->release();
        gShared = nullptr;
    }
}

bool MapReadAheadTask::step(u32 jobs) {
    handOver();
    for (u32 i = 0; i < jobs && !mHandedOver; i++) {
        int job = takeJob(true);
        if (job < 0) {
            break;
        }
        doAndRecord(job);
        mMainThreadJobs++;
        handOver();
    }
    return mHandedOver;
}

u32 MapReadAheadTask::jobCount() {
    std::lock_guard<std::mutex> guard(mLock);
    return u32(mJobs.size());
}

const KFArray& MapReadAheadTask::sharedTileSetEntries() {
    static const KFArray none;
    return gShared ? gShared->tileSetEntries() : none;
}

const KFArray& MapReadAheadTask::sharedPictureNames() {
    static const KFArray none;
    return gShared ? gShared->pictureNames() : none;
}

const KFArray& MapReadAheadTask::tileSetEntries() const {
    static const KFArray none;
    return mHandedOver ? mTileSetEntries : none;
}

const KFArray& MapReadAheadTask::pictureNames() const {
    static const KFArray none;
    return mHandedOver ? mPictureNames : none;
}

KFString MapReadAheadTask::className() const {
    return "MapReadAheadTask";
}

void MapReadAheadTask::run() {
    for (int job = takeJob(false); job >= 0; job = takeJob(false)) {
        doAndRecord(job);
    }
    finish(true);
}

void MapReadAheadTask::addJob(JobKind kind, const std::string& name) {
    for (const Job& job : mJobs) {
        if (job.kind == kind && job.name == name) {
            return;
        }
    }
    mJobs.push_back(Job{kind, name, JobOpen});
}

int MapReadAheadTask::takeJob(bool mainThread) {
    std::lock_guard<std::mutex> guard(mLock);
    for (size_t i = 0; i < mJobs.size(); i++) {
        if (mJobs[i].state == JobOpen) {
            mJobs[i].state = JobTaken;
            return int(i);
        }
    }
    for (size_t i = 0; mainThread && i < mJobs.size(); i++) {
        if (mJobs[i].state == JobTaken) {
            return int(i);
        }
    }
    return -1;
}

// The list grows on either thread: the job is copied under the lock.
void MapReadAheadTask::doAndRecord(int job) {
    JobKind kind;
    std::string name;
    {
        std::lock_guard<std::mutex> guard(mLock);
        kind = mJobs[size_t(job)].kind;
        name = mJobs[size_t(job)].name;
    }
    Finding finding = doJob(kind, name);
    record(job, finding);
}

MapReadAheadTask::Finding MapReadAheadTask::doJob(JobKind kind, const std::string& name) {
    Finding finding;
    if (kind == JobMap) {
        readMap(name, &finding);
    } else if (kind == JobFigure) {
        readFigure(name, &finding);
    } else if (kind == JobPicture) {
        decodePicture(name, &finding);
    } else {
        finding.path = KUViewController::pathOfInterface(KFString(name.c_str()));
        finding.tree.resetAdopting(
            finding.path.isNull() ? nullptr : dictionaryWithPropertyListFile(finding.path, false));
    }
    return finding;
}

// Under the lock throughout: the other thread takes what is recorded only under it, so no
// reference count is ever changed by both at once.
void MapReadAheadTask::record(int job, Finding& finding) {
    std::lock_guard<std::mutex> guard(mLock);
    Job& done = mJobs[size_t(job)];
    if (done.state == JobDone) {
        finding.tree = nullptr;
        finding.tileSets.removeAllObjects();
        return;
    }
    done.state = JobDone;
    mDoneCount++;
    if (finding.tree) {
        mPaths.addObject(KFRef<KFString>::adopt(new KFString(KFStringCopy::privateCopy(finding.path))));
        mDescriptions.addObject(finding.tree);
        finding.tree = nullptr;
    }
    mTileSetEntries.addObjectsFromArray(finding.tileSets, false);
    finding.tileSets.removeAllObjects();
    for (const std::string& figure : finding.figures) {
        addJob(JobFigure, figure);
    }
    for (const std::string& picture : finding.pictures) {
        addJob(JobPicture, picture);
    }
    if (finding.decoded) {
        mPictureNames.addObject(
            KFRef<KFString>::adopt(new KFString(KFStringCopy::privateCopy(KFString(done.name.c_str())))));
    }
}

// The map's own tree is the reader's alone: the game reads the map again when it opens it.
void MapReadAheadTask::readMap(const std::string& mapFile, Finding* finding) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString(mapFile.c_str()));
    auto tree =
        KFRef<KFDictionary>::adopt(path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, false));
    if (!tree) {
        return;
    }
    KFArray* assets = arrayValueForKey(dictionaryValueForKey(tree, "map"), "assets");
    for (u32 i = 0; assets && i < assets->count(); i++) {
        KFObject* asset = assets->objectAtIndex(i);
        if (asset->objectType() != KFObjectTypeDictionary) {
            continue;
        }
        KFString* type = stringValueForKey(static_cast<KFDictionary*>(asset), "type");
        KFString* file = stringValueForKey(static_cast<KFDictionary*>(asset), "filename");
        if (type && file && type->isEqualToCString("ksprite")) {
            finding->figures.push_back(plain(*file));
        }
    }
    KFArray* sets = arrayValueForKey(dictionaryValueForKey(tree, "tileMap"), "tileSets");
    for (u32 i = 0; sets && i < sets->count(); i++) {
        if (sets->objectAtIndex(i)->objectType() == KFObjectTypeDictionary) {
            finding->tileSets.addObject(sets->objectAtIndex(i));
        }
    }
}

// Read without the cache: the tree is handed to it on the main thread. Its sprite sheet is a
// job of its own.
void MapReadAheadTask::readFigure(const std::string& name, Finding* finding) {
    KFString file = Actor::spriteFileName(KFString(name.c_str()));
    KFString path = file.hasPrefix("/") ? file : KFEnvironment::sharedEnvironment()->pathForResource(file);
    auto description =
        KFRef<KFDictionary>::adopt(path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, false));
    if (!description) {
        return;
    }
    finding->path = path;
    finding->tree = description;
    KFDictionary* sprite = dictionaryValueForKey(description, "sprite");
    KFString* picture = stringValueForKey(sprite ? sprite : description.get(), "textureName");
    if (picture && picture->length() > 0) {
        finding->pictures.push_back(plain(*picture));
    }
}

// A figure's sprite sheet, decoded into the cache the named textures take from, found as a
// named texture finds its picture (a name beginning with "/" is a path). When both threads
// decoded it, the one that came second finds it kept.
void MapReadAheadTask::decodePicture(const std::string& name, Finding* finding) {
    finding->decoded = KGPictureReadAheadTask::readAheadPicture(KFString(name.c_str()));
}

bool MapReadAheadTask::allJobsDone() {
    std::lock_guard<std::mutex> guard(mLock);
    return mDoneCount == mJobs.size();
}

// On the main thread: a description the game has not read meanwhile joins the cache, as the
// game's own first read would have put it there.
void MapReadAheadTask::handOver() {
    if (mHandedOver) {
        return;
    }
    KFRef<KFArray> paths;
    KFRef<KFArray> descriptions;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Most frames of the title find nothing new: they make no lists.
        if (mPaths.count() > 0) {
            paths.resetAdopting(new KFArray());
            descriptions.resetAdopting(new KFArray());
            paths->addObjectsFromArray(mPaths, false);
            descriptions->addObjectsFromArray(mDescriptions, false);
            mPaths.removeAllObjects();
            mDescriptions.removeAllObjects();
        }
    }
    for (u32 i = 0; paths && i < paths->count(); i++) {
        const KFString& path = *static_cast<KFString*>(paths->objectAtIndex(i));
        if (!cachedPropertyList(path)) {
            cachePropertyList(path, descriptions->objectAtIndex(i));
        }
    }
    mHandedOver = allJobsDone();
}

void MapReadAheadTask::didSucceed() {
    handOver();
}

MapReadAheadTask::~MapReadAheadTask() {}
