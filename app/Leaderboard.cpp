/*
 * Keeps the process-wide registry of leaderboards, built from a configuration, and the score lists
 * each one holds. A new score goes through addScore into the four lists, then submitScore writes
 * them to the settings and starts an upload; loadScores refills the lists from the settings and
 * starts a download. The tasks come back through scoreDidUpload and scoresDidLoad, which tell a
 * listener set shared by all leaderboards. The settings hold the lasting copy: a list change that
 * is not saved is lost at the next loadScores.
 */
#include "app/Leaderboard.h"

#include <cmath>

#include "app/LeaderboardDownloadTask.h"
#include "app/LeaderboardListener.h"
#include "app/LeaderboardUploadTask.h"
#include "app/ListenerSet.h"
#include "app/Score.h"
#include "app/ScorePlatform.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFSettings.h"

namespace {

// Indexed like mLists, so the order must match listIndex. The strings are also the keys in the
// saved settings; renaming one leaves its saved list unread.
const char* const ListKeys[] = {"local", "remote_global", "remote_friends", "remote_user"};
// Loads of one scope are limited to one in this many seconds.
const double LoadInterval = 5.0;

KFDictionary& registry() {
    // Allocated once and never deleted, so it can still be used while other static objects are
    // destroyed at exit.
    static KFDictionary* leaderboards = new KFDictionary();
    return *leaderboards;
}

ListenerSet<LeaderboardListener>& listeners() {
    static ListenerSet<LeaderboardListener>* set = new ListenerSet<LeaderboardListener>();
    return *set;
}

std::function<double()>& loadClock() {
    static std::function<double()>* current = new std::function<double()>();
    return *current;
}

// An empty function counts as no clock, so setClock with an empty one goes back to the
// environment's time.
double now() { return loadClock() ? loadClock()() : KFEnvironment::sharedEnvironment()->currentTime(); }

// A configuration value of the given kind, resolved for this platform, or null.
KFObject* configured(KFDictionary* entry, const char* key, u32 type) {
    return objectOfType(ScorePlatform::platformValue(entry->objectForKey(key)), type);
}

void readString(KFDictionary* entry, const char* key, KFString* field) {
    if (KFObject* value = configured(entry, key, KFObjectTypeString)) {
        *field = *static_cast<KFString*>(value);
    }
}

} // namespace

Leaderboard::Leaderboard(const KFString& identifier, KFDictionary* entry)
    : mIdentifier(identifier), mValueMultiplier(1.0), mAscending(false), mLocalLimit(10), mRemoteLimit(50),
      mLastLoadTime{0.0, 0.0, 0.0}, mPlaceOffset{0, 0, 0} {
    for (u32 i = 0; i < ListCount; ++i) {
        mLists[i].resetAdopting(new KFArray());
    }
    // State first, then scores. Inside a constructor the virtual call runs this class's own
    // loadScores, not an override.
    restoreState(entry);
    loadScores(0);
}

void Leaderboard::loadLeaderboards(KFDictionary* configuration) {
    if (configuration == nullptr) {
        return;
    }
    KFArray keys = configuration->allKeys();
    for (u32 i = 0; i < keys.count(); ++i) {
        KFObject* key = keys.objectAtIndex(i);
        KFObject* entry = configuration->objectForKey(key);
        // An entry that is not a dictionary still gives a leaderboard, with the constructor's
        // defaults, such as a multiplier of 1.
        bool isDictionary = entry != nullptr && entry->objectType() == KFObjectTypeDictionary;
        auto leaderboard = KFRef<Leaderboard>::adopt(
            new Leaderboard(key->description(), isDictionary ? static_cast<KFDictionary*>(entry) : nullptr));
        registry().setObjectForKey(leaderboard, key);
    }
}

Leaderboard* Leaderboard::leaderboardNamed(const KFString& identifier) {
    return static_cast<Leaderboard*>(registry().objectForKey(identifier));
}

KFArray Leaderboard::allLeaderboardIdentifiers() { return registry().allKeys(); }
void Leaderboard::removeAllLeaderboards() { registry().removeAllObjects(); }

void Leaderboard::addLeaderboardListener(LeaderboardListener* listener) {
    // Held as a plain pointer: a listener must be removed before it is destroyed.
    listeners().add(listener);
}

void Leaderboard::removeLeaderboardListener(LeaderboardListener* listener) { listeners().remove(listener); }
void Leaderboard::setClock(std::function<double()> newClock) { loadClock() = std::move(newClock); }

KFString Leaderboard::identifier() const { return mIdentifier; }
KFString Leaderboard::name() const { return mName; }
KFString Leaderboard::remoteIdentifier() const { return mRemoteIdentifier; }
KFString Leaderboard::icon() const { return mIcon; }
KFString Leaderboard::title() const { return mTitle.length() > 0 ? mTitle : mName; }
KFString Leaderboard::text() const { return mText.length() > 0 ? mText : mName; }
double Leaderboard::valueMultiplier() const { return mValueMultiplier; }

// Only remote lists use the scope: KindLocal gives 0 whatever the scope, KindRemote with scope 2
// gives 3, and scope 3 or an unknown kind gives -1.
s32 Leaderboard::listIndex(u32 kind, s32 scope) {
    if (kind == KindLocal) {
        return 0;
    }
    if (kind == KindRemote && scope >= 0 && scope < 3) {
        return scope + 1;
    }
    return -1;
}

KFArray Leaderboard::scores(u32 kind, s32 scope) const {
    s32 index = listIndex(kind, scope);
    // Element by element: a copied array would share this list's storage, and callers change
    // what they get (placeForScore adds to it).
    KFArray copy;
    for (u32 i = 0; index >= 0 && i < mLists[index]->count(); ++i) {
        copy.addObject(mLists[index]->objectAtIndex(i));
    }
    return copy;
}

bool Leaderboard::isAvailableWithoutSignIn() const {
    return ScorePlatform::sharedPlatform()->isAvailableWithoutSignIn();
}

u32 Leaderboard::localLimit() const { return mLocalLimit; }
u32 Leaderboard::remoteLimit() const { return mRemoteLimit; }
bool Leaderboard::isAscending() const { return mAscending; }

KFCompareFunction Leaderboard::compareFunction() const {
    return mAscending ? compareScoresAscending : compareScoresDescending;
}

void Leaderboard::submitScore(Score* score) {
    // Saved before the service check, so a score just added by addScore is kept even when there is
    // no service to send it to.
    saveCache();
    if (!ScorePlatform::usesServiceVariant()) {
        return;
    }
    auto upload = KFRef<LeaderboardUploadTask>::adopt(LeaderboardUploadTask::uploadTaskWithLeaderboard(this, score));
    upload->start();
}

// A scope outside the three (negative ones included) loads the global scope.
void Leaderboard::loadScores(s32 scope) {
    // Runs even when the limit below refuses the download, so the lists are rebuilt from the
    // settings on each call. A refused download tells no listener.
    loadCache();
    if (!ScorePlatform::usesServiceVariant()) {
        return;
    }
    s32 index = (scope >= 0 && scope < 3) ? scope : 0;
    double time = now();
    // A stored 0 means no load yet. After one at 100.0, calls up to and including 105.0 are
    // refused and 105.1 goes through; each scope has its own time.
    if (mLastLoadTime[index] >= 0.001 && time <= mLastLoadTime[index] + LoadInterval) {
        return;
    }
    // Noted before the start, so a listener that asks again from scoresDidLoad meets the limit; a
    // load that fails counts as well.
    mLastLoadTime[index] = time;
    auto download = KFRef<LeaderboardDownloadTask>::adopt(LeaderboardDownloadTask::downloadTaskWithLeaderboard(this, index));
    download->start();
}

void Leaderboard::scoresDidLoad(s32 scope, u32 error) {
    listeners().tell([&](LeaderboardListener* listener) { listener->scoresDidLoad(this, scope, error); });
}

void Leaderboard::scoreDidUpload(Score* score, u32 error) {
    listeners().tell([&](LeaderboardListener* listener) { listener->scoreDidUpload(this, score, error); });
}

void Leaderboard::addScore(Score* score) {
    if (score == nullptr) {
        return;
    }
    for (u32 i = 0; i < ListCount; ++i) {
        KFArray* list = mLists[i];
        list->addObject(score);
        // Sorting puts the lowest ranked last, so trimming drops that one. With 10 local scores an
        // eleventh is sorted in and whichever then ranks eleventh goes, perhaps the new score
        // itself.
        list->sortUsingFunction(compareFunction());
        u32 limit = i == 0 ? mLocalLimit : mRemoteLimit;
        while (list->count() > limit) {
            list->removeLastObject();
        }
    }
    submitScore(score);
}

// Tries the score in a copy of the list, leaving the real one unchanged. Places count from 0: with
// the limit at 10, index 9 is returned as it is and index 10 becomes NoPlace.
u32 Leaderboard::placeForScore(Score* score, u32 kind, s32 scope) const {
    KFArray list = scores(kind, scope);
    list.addObject(score);
    list.sortUsingFunction(compareFunction());
    u32 place = list.indexOfObject(score);
    return place < mLocalLimit ? place : NoPlace;
}

Score* Leaderboard::myScore(u32 kind, s32 scope) const {
    s32 index = listIndex(kind, scope);
    if (index < 0) {
        return nullptr;
    }
    // The first match in list order wins, which is the best placed one after addScore's sort.
    for (u32 i = 0; i < mLists[index]->count(); ++i) {
        Score* score = static_cast<Score*>(mLists[index]->objectAtIndex(i));
        if (score->isMyScore()) {
            return score;
        }
    }
    return nullptr;
}

u32 Leaderboard::placeOffset(s32 scope) const { return (scope >= 0 && scope < 3) ? mPlaceOffset[scope] : 0; }

void Leaderboard::setPlaceOffset(u32 offset, s32 scope) {
    if (scope >= 0 && scope < 3) {
        mPlaceOffset[scope] = offset;
    }
}

// Cached entries of the wrong kind are skipped, and replaced at the next save.
void Leaderboard::loadCache() {
    for (u32 i = 0; i < ListCount; ++i) {
        mLists[i].resetAdopting(new KFArray());
    }
    KFDictionary* cache = static_cast<KFDictionary*>(ScorePlatform::childOfKind(
        ScorePlatform::settingsSection("leaderboards", false), mIdentifier, KFObjectTypeDictionary, false));
    for (u32 i = 0; cache != nullptr && i < ListCount; ++i) {
        KFArray* states = static_cast<KFArray*>(ScorePlatform::childOfKind(cache, ListKeys[i], KFObjectTypeArray, false));
        for (u32 j = 0; states != nullptr && j < states->count(); ++j) {
            KFObject* state = states->objectAtIndex(j);
            if (state == nullptr || state->objectType() != KFObjectTypeDictionary) {
                continue;
            }
            // Scores keep their saved order, neither sorted nor trimmed until the next addScore.
            mLists[i]->addObject(KFRef<Score>::adopt(new Score(static_cast<KFDictionary*>(state))));
        }
    }
}

void Leaderboard::saveCache() {
    KFDictionary* cache = static_cast<KFDictionary*>(ScorePlatform::childOfKind(
        ScorePlatform::settingsSection("leaderboards", true), mIdentifier, KFObjectTypeDictionary, true));
    if (cache == nullptr) {
        return;
    }
    for (u32 i = 0; i < ListCount; ++i) {
        // A fresh array takes the place of the saved one, so trimmed scores do not linger.
        auto states = KFRef<KFArray>::adopt(new KFArray());
        for (u32 j = 0; j < mLists[i]->count(); ++j) {
            states->addObject(KFRef<KFDictionary>::adopt(new KFDictionary(mLists[i]->objectAtIndex(j)->stateDictionary())));
        }
        cache->setObjectForKey(states, ListKeys[i]);
    }
    KFSettings::sharedSettings()->save(true);
}

void Leaderboard::restoreState(KFDictionary* state) {
    if (state == nullptr) {
        return;
    }
    readString(state, "name", &mName);
    readString(state, "remoteIdentifier", &mRemoteIdentifier);
    readString(state, "icon", &mIcon);
    readString(state, "title", &mTitle);
    readString(state, "text", &mText);
    if (KFObject* multiplier = configured(state, "remoteValueMultiplier", KFObjectTypeNumber)) {
        mValueMultiplier = multiplier->doubleValue();
    }
}

// Writes the same keys that restoreState reads. The identifier, limits, place offsets and scores
// are not part of it: the constructor takes the identifier separately, and saveCache stores the
// scores.
KFDictionary Leaderboard::stateDictionary() const {
    KFDictionary state;
    state.setStringForKey(mName, "name");
    state.setStringForKey(mRemoteIdentifier, "remoteIdentifier");
    state.setStringForKey(mIcon, "icon");
    state.setStringForKey(mTitle, "title");
    state.setStringForKey(mText, "text");
    state.setDoubleForKey(mValueMultiplier, "remoteValueMultiplier");
    return state;
}

KFString Leaderboard::className() const { return "Leaderboard"; }

Leaderboard::~Leaderboard() {}
