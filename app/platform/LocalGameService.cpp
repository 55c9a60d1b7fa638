/*
 * Keeps a player's achievements and scores in memory and in a property list, and answers requests
 * asynchronously. A request wraps its work in a closure for answer(), which queues it while
 * answers are held and otherwise has startAnswer run it on an Answer thread. A report's work locks
 * mMutex, writes a changed copy of the state to the file, swaps it in only if the write succeeded,
 * and calls the completion after unlocking. Reports and loads fail until an answer to the
 * authentication handler has set the authenticated flag.
 */
#include "app/platform/LocalGameService.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFThread.h"

// One answer of the service on a worker of its own. The thread registry keeps it alive
// while it works; the service waits for it before it goes.
class LocalGameService::Answer : public KFThread {
public:
    Answer(LocalGameService* service, std::function<void()> work) : mService(service), mWork(std::move(work)) {}
    void run() override {
        mWork();
        // The closure and what it captured go before the count drops, so once the destructor sees
        // zero no worker still holds a completion. The decrement comes last because the service
        // may be destroyed right after it, and nothing here may touch mService from then on.
        mWork = nullptr;
        mService->mInFlight.fetch_sub(1, std::memory_order_acq_rel);
    }
    KFString className() const override { return "LocalGameService::Answer"; }

private:
    LocalGameService* mService;
    std::function<void()> mWork;
};

namespace {

const char* const NotAuthenticatedError = "The local player is not authenticated.";
const char* const NoIdentifierError = "The report names no achievement or leaderboard.";
const char* const WriteFailedError = "The game service could not store the report.";

// The slot owns one reference to the service in it: sharedService puts in the one from new, and
// setSharedService adopts it back when another service takes the place.
LocalGameService*& sharedSlot() {
    static LocalGameService* shared = nullptr;
    return shared;
}

std::string loginAlias() {
    const char* login = getlogin();
    if (login == nullptr || *login == '\0') {
        login = getenv("USER");
    }
    return (login != nullptr && *login != '\0') ? std::string(login) : std::string("Player");
}

// Null and objects of another type give an empty string, so readFile can treat a damaged text like
// a missing one. The type check must come first, since static_cast checks nothing.
std::string textOf(KFObject* object) {
    if (object == nullptr || object->objectType() != KFObjectTypeString) {
        return std::string();
    }
    return LocalGameService::plainText(*static_cast<KFString*>(object));
}

bool isNumber(KFObject* object) { return object != nullptr && object->objectType() == KFObjectTypeNumber; }

bool isKind(KFObject* object, u32 type) { return object != nullptr && object->objectType() == type; }

} // namespace

LocalGameService::LocalGameService(const KFString& filePath)
    : mFilePath(plainText(filePath)), mSignedIn(true), mAlias(loginAlias()), mAuthenticated(false), mHolds(false),
      mInFlight(0) {
    // The members already hold their defaults, and readFile only overrides what the file supplies,
    // so its early returns leave a complete state.
    readFile();
}

KFString LocalGameService::defaultFilePath() {
    return KFString::stringWithFormat("%s/LocalGameService.plist",
                                      KFEnvironment::sharedEnvironment()->libraryPath().cString());
}

std::string LocalGameService::plainText(const KFString& text) {
    const char* bytes = text.cString();
    return bytes != nullptr ? std::string(bytes) : std::string();
}

LocalGameService* LocalGameService::sharedService() {
    if (sharedSlot() == nullptr) {
        sharedSlot() = new LocalGameService(defaultFilePath());
    }
    return sharedSlot();
}

LocalGameService* LocalGameService::existingSharedService() {
    return sharedSlot();
}

void LocalGameService::setSharedService(LocalGameService* service) {
    // The slot keeps a reference of its own; the one it held goes once the new one is in.
    KFRef<LocalGameService> held(service);
    // Retaining the new service before adopting the old reference lets the service already in the
    // slot be passed again without being destroyed. The replaced one is released when the function
    // returns, after the slot has changed; if that was its last reference, its destructor waits
    // for its workers here.
    auto replaced = KFRef<LocalGameService>::adopt(sharedSlot());
    sharedSlot() = held.take();
}

// The file's values of the wrong kind are skipped one by one, so a damaged entry costs only itself.
void LocalGameService::readFile() {
    auto data = KFRef<KFData>::adopt(KFFileSystem::sharedFileSystem()->readFile(KFString(mFilePath.c_str()), false, nullptr));
    if (data == nullptr) {
        return;
    }
    auto root = KFRef<KFDictionary>::adopt(dictionaryWithPropertyListData(data));
    data.reset();
    if (root == nullptr) {
        return;
    }
    KFObject* signedIn = root->objectForKey("signedIn");
    if (isNumber(signedIn) && !signedIn->boolValue()) {
        mSignedIn = false;
    }
    std::string alias = textOf(root->objectForKey("alias"));
    if (!alias.empty()) {
        mAlias = alias;
    }
    KFObject* achievements = root->objectForKey("achievements");
    if (isKind(achievements, KFObjectTypeDictionary)) {
        KFDictionary* entries = static_cast<KFDictionary*>(achievements);
        KFArray keys = entries->allKeys();
        for (u32 i = 0; i < keys.count(); ++i) {
            KFObject* time = entries->objectForKey(keys.objectAtIndex(i));
            std::string identifier = textOf(keys.objectAtIndex(i));
            if (!identifier.empty() && isNumber(time)) {
                mAchievements[identifier] = time->doubleValue();
            }
        }
    }
    KFObject* scores = root->objectForKey("scores");
    if (isKind(scores, KFObjectTypeDictionary)) {
        KFDictionary* categories = static_cast<KFDictionary*>(scores);
        KFArray keys = categories->allKeys();
        for (u32 i = 0; i < keys.count(); ++i) {
            KFObject* list = categories->objectForKey(keys.objectAtIndex(i));
            std::string category = textOf(keys.objectAtIndex(i));
            if (category.empty() || !isKind(list, KFObjectTypeArray)) {
                continue;
            }
            KFArray* entries = static_cast<KFArray*>(list);
            std::vector<ScoreEntry>& kept = mScores[category];
            // The cap counts entries kept, not entries read: with 52 listed and the first 2
            // unusable, the other 50 all stay. The file's order is taken as it is; the next
            // reportScore for the category sorts it.
            for (u32 j = 0; j < entries->count() && kept.size() < ScoresPerCategory; ++j) {
                KFObject* entry = entries->objectAtIndex(j);
                if (!isKind(entry, KFObjectTypeDictionary)) {
                    continue;
                }
                KFDictionary* score = static_cast<KFDictionary*>(entry);
                KFObject* value = score->objectForKey("value");
                KFObject* time = score->objectForKey("time");
                if (isNumber(value)) {
                    kept.push_back({value->longLongValue(), textOf(score->objectForKey("alias")),
                                    isNumber(time) ? time->doubleValue() : 0.0});
                }
            }
        }
    }
}

// Builds the layout readFile expects, so a key or value type must change in both together. The
// maps come in as arguments so that a report can write its changed copy while the members still
// hold the old state; the alias alone comes from its member.
KFRef<KFDictionary> LocalGameService::stateDictionaryFor(bool signedIn,
                                                         const std::map<std::string, double>& achievements,
                                                         const std::map<std::string, std::vector<ScoreEntry>>& scores) const {
    auto root = KFRef<KFDictionary>::adopt(new KFDictionary());
    root->setBoolForKey(signedIn, "signedIn");
    root->setStringForKey(KFString(mAlias.c_str()), "alias");
    auto reported = KFRef<KFDictionary>::adopt(new KFDictionary());
    for (const auto& entry : achievements) {
        reported->setDoubleForKey(entry.second, KFString(entry.first.c_str()));
    }
    root->setObjectForKey(reported, "achievements");
    auto categories = KFRef<KFDictionary>::adopt(new KFDictionary());
    for (const auto& category : scores) {
        auto list = KFRef<KFArray>::adopt(new KFArray());
        for (const ScoreEntry& score : category.second) {
            auto item = KFRef<KFDictionary>::adopt(new KFDictionary());
            // Stored as an integer because a double holds every whole number exactly only up to
            // 2^53; larger scores could come back rounded.
            item->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(static_cast<long long>(score.value))), "value");
            item->setStringForKey(KFString(score.alias.c_str()), "alias");
            item->setDoubleForKey(score.time, "time");
            list->addObject(item);
        }
        categories->setObjectForKey(list, KFString(category.first.c_str()));
    }
    root->setObjectForKey(categories, "scores");
    return root;
}

bool LocalGameService::writeState(bool signedIn, const std::map<std::string, double>& achievements,
                                  const std::map<std::string, std::vector<ScoreEntry>>& scores) {
    auto data = KFRef<KFData>::adopt(
        dataWithPropertyList(stateDictionaryFor(signedIn, achievements, scores), KFPropertyListFormatXML));
    if (data == nullptr) {
        return false;
    }
    return KFFileSystem::sharedFileSystem()->writeFile(data, KFString(mFilePath.c_str()), false, nullptr);
}

// Reads mClock without locking: the reports call this with mMutex held, and a std::mutex must not
// be locked twice by one thread. For the same reason a clock given to setClock must not call
// methods of the service that lock.
double LocalGameService::now() const {
    if (mClock) {
        return mClock();
    }
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool LocalGameService::isAuthenticated() const { return mAuthenticated.load(std::memory_order_acquire); }

std::string LocalGameService::alias() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAlias;
}

void LocalGameService::setAuthenticateHandler(Completion handler) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mAuthenticateHandler || !handler) {
            return;
        }
        mAuthenticateHandler = std::move(handler);
    }
    // Called after the lock is released, since answer() takes mMutex itself.
    answerAuthentication();
}

void LocalGameService::setPlayerSignedIn(bool signedIn) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // An unchanged value returns here, so the handler is not told the same state again.
        // Without a handler the new value is only kept, and the first answer after
        // setAuthenticateHandler reads it.
        if (mSignedIn == signedIn) {
            return;
        }
        mSignedIn = signedIn;
        if (!mAuthenticateHandler) {
            return;
        }
    }
    answerAuthentication();
}

// The outcome is taken when the answer runs, so a held answer tells the state of its release.
void LocalGameService::answerAuthentication() {
    answer([this] {
        Completion handler;
        bool signedIn;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Copied so that the handler runs without the lock and may call the service itself.
            handler = mAuthenticateHandler;
            signedIn = mSignedIn;
        }
        // Set before the handler runs, so a handler that reports or loads at once already finds
        // the new state.
        mAuthenticated.store(signedIn, std::memory_order_release);
        handler(signedIn ? std::string() : std::string("The player did not sign in to the game service."));
    });
}

void LocalGameService::reportAchievement(const std::string& identifier, Completion completion) {
    answer([this, identifier, completion] {
        std::string error;
        {
            // The lock spans the file write as well, so two reports cannot start from the same
            // state and lose one another's entry.
            std::lock_guard<std::mutex> lock(mMutex);
            if (!isAuthenticated()) {
                error = NotAuthenticatedError;
            } else if (identifier.empty()) {
                error = NoIdentifierError;
            } else if (mAchievements.count(identifier) == 0) {
                // The change is made on a copy, so a failed write drops the copy and a retry
                // starts from the same state. An identifier already in the map skips this branch:
                // it completes without an error, writes nothing and keeps the time of its first
                // report.
                std::map<std::string, double> achievements = mAchievements;
                achievements[identifier] = now();
                if (writeState(mSignedIn, achievements, mScores)) {
                    mAchievements.swap(achievements);
                } else {
                    error = WriteFailedError;
                }
            }
        }
        // The lock is gone by now, so the completion may call the service again.
        if (completion) {
            completion(error);
        }
    });
}

void LocalGameService::loadAchievements(AchievementsCompletion completion) {
    answer([this, completion] {
        std::vector<std::string> identifiers;
        std::string error;
        if (!isAuthenticated()) {
            error = NotAuthenticatedError;
        } else {
            // reportedAchievements locks mMutex itself, so this closure must not hold it.
            identifiers = reportedAchievements();
        }
        if (completion) {
            completion(identifiers, error);
        }
    });
}

void LocalGameService::reportScore(const std::string& category, s64 value, Completion completion) {
    answer([this, category, value, completion] {
        std::string error;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!isAuthenticated()) {
                error = NotAuthenticatedError;
            } else if (category.empty()) {
                error = NoIdentifierError;
            } else {
                std::map<std::string, std::vector<ScoreEntry>> scores = mScores;
                std::vector<ScoreEntry>& list = scores[category];
                list.push_back({value, mAlias, now()});
                // Stable, so of equal values the earlier report keeps the better place.
                std::stable_sort(list.begin(), list.end(),
                                 [](const ScoreEntry& a, const ScoreEntry& b) { return a.value > b.value; });
                // With 50 scores stored, a new lowest one makes 51 and is cut off again here; the
                // report still completes without an error if the write succeeds. In a list of 300,
                // 200, 100, a new 200 lands third, behind the older 200.
                if (list.size() > ScoresPerCategory) {
                    list.resize(ScoresPerCategory);
                }
                if (writeState(mSignedIn, mAchievements, scores)) {
                    mScores.swap(scores);
                } else {
                    error = WriteFailedError;
                }
            }
        }
        if (completion) {
            completion(error);
        }
    });
}

std::vector<std::string> LocalGameService::reportedAchievements() const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> identifiers;
    for (const auto& entry : mAchievements) {
        identifiers.push_back(entry.first);
    }
    return identifiers;
}

std::vector<LocalGameService::ScoreEntry> LocalGameService::scores(const std::string& category) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto found = mScores.find(category);
    return found == mScores.end() ? std::vector<ScoreEntry>() : found->second;
}

void LocalGameService::setClock(Clock clock) {
    std::lock_guard<std::mutex> lock(mMutex);
    mClock = std::move(clock);
}

void LocalGameService::setHoldsAnswers(bool holds) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHolds = holds;
}

void LocalGameService::releaseAnswers() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Swapped out so that the work starts without the lock: startAnswer may run it on this
        // thread, and the work locks mMutex. mHolds stays as it is, so while it is set, new
        // answers go on collecting for the next release.
        held.swap(mHeld);
    }
    for (auto& work : held) {
        startAnswer(std::move(work));
    }
}

u32 LocalGameService::heldAnswerCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return u32(mHeld.size());
}

void LocalGameService::answer(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mHolds) {
            mHeld.push_back(std::move(work));
            return;
        }
    }
    startAnswer(std::move(work));
}

// A thread that cannot start answers on the caller's thread: late, but never lost.
void LocalGameService::startAnswer(std::function<void()> work) {
    // Counted before the thread starts, so the destructor cannot see zero while a worker is about
    // to run. run() takes the count back on whichever thread it runs, including the caller's.
    mInFlight.fetch_add(1, std::memory_order_acq_rel);
    auto thread = KFRef<Answer>::adopt(new Answer(this, work));
    if (!thread->start()) {
        thread->run();
    }
}

KFString LocalGameService::className() const { return "LocalGameService"; }

// Held answers still run, so no completion is lost, and every worker has returned before the
// service goes.
LocalGameService::~LocalGameService() {
    releaseAnswers();
    // The closures hold a plain pointer to this service, so its members must outlast them. The
    // count reaches zero only when the last run() has made its final access.
    while (mInFlight.load(std::memory_order_acquire) != 0) {
        std::this_thread::yield();
    }
}
