#include "app/ScorePlatform_GameCenter.h"

#include <vector>

#include "app/platform/LocalGameService.h"
#include "app/platform/MainQueue.h"
#include "app/platform/SystemLog.h"
#include "foundation/KFMutex.h"
#include "foundation/KFRef.h"

namespace {

// The sign-in state shared by every authentication task.
struct SignIn {
    KFMutex mutex{KFString(""), false};
    std::vector<KFRef<KFTask>> waiting;
    bool handlerInstalled = false;
    bool outcomeKnown = false;
};

SignIn& signInState() {
    static SignIn* state = new SignIn();
    return *state;
}

bool playerAuthenticated() { return LocalGameService::sharedService()->isAuthenticated(); }

} // namespace

ScorePlatform_GameCenter::AuthenticationTask::AuthenticationTask() {}

void ScorePlatform_GameCenter::AuthenticationTask::run() {
    SignIn& state = signInState();
    if (!state.handlerInstalled) {
        state.handlerInstalled = true;
        withLock(state.mutex, [&] { state.waiting.push_back(KFRef<KFTask>(this)); });
        // Taken here, on the main thread: the handler answers on a worker, which must not be
        // the one to make the queue and put it on the update loop.
        MainQueue* queue = MainQueue::sharedQueue();
        LocalGameService::sharedService()->setAuthenticateHandler([queue](const std::string& error) {
            queue->post([error] { authenticationAnswered(error); });
        });
        return;
    }
    state.mutex.lock();
    if (state.outcomeKnown) {
        state.mutex.unlock();
        finish(playerAuthenticated());
        return;
    }
    state.waiting.push_back(KFRef<KFTask>(this));
    state.mutex.unlock();
}

KFString ScorePlatform_GameCenter::AuthenticationTask::className() const {
    return "ScorePlatform_GameCenter::AuthenticationTask";
}

ScorePlatform_GameCenter::AuthenticationTask::~AuthenticationTask() {}

ScorePlatform_GameCenter::ScorePlatform_GameCenter() {
    KFRef<AuthenticationTask>::adopt(new AuthenticationTask())->start();
}

// On the main thread, through the main queue.
void ScorePlatform_GameCenter::authenticationAnswered(const std::string& error) {
    LocalGameService* service = LocalGameService::sharedService();
    if (service->isAuthenticated()) {
        SystemLog::write("GameCenter authentication successful!");
        SystemLog::write("  Player name: " + service->alias());
        sharedPlatform()->setSignedIn(true);
    } else {
        SystemLog::write("GameCenter authentication failed: " + error);
    }
    finishSignIn();
}

// Finishing runs completions that may start more sign-in tasks, which take the same mutex
// and add to the waiting set: so the set is taken out under the mutex and finished after.
void ScorePlatform_GameCenter::finishSignIn() {
    SignIn& state = signInState();
    std::vector<KFRef<KFTask>> waiting;
    state.mutex.lock();
    state.outcomeKnown = true;
    waiting.swap(state.waiting);
    state.mutex.unlock();
    bool authenticated = playerAuthenticated();
    for (KFRef<KFTask>& task : waiting) {
        task->finish(authenticated);
        task.reset();
    }
}

void ScorePlatform_GameCenter::resetSignIn() {
    SignIn& state = signInState();
    std::vector<KFRef<KFTask>> waiting;
    state.mutex.lock();
    waiting.swap(state.waiting);
    state.handlerInstalled = false;
    state.outcomeKnown = false;
    state.mutex.unlock();
    for (KFRef<KFTask>& task : waiting) {
        task->finish(false);
        task.reset();
    }
}

u32 ScorePlatform_GameCenter::waitingTaskCount() {
    SignIn& state = signInState();
    return withLock(state.mutex, [&] { return u32(state.waiting.size()); });
}

bool ScorePlatform_GameCenter::isOutcomeKnown() {
    SignIn& state = signInState();
    return withLock(state.mutex, [&] { return state.outcomeKnown; });
}

KFString ScorePlatform_GameCenter::serviceName() const { return "Game Center"; }
bool ScorePlatform_GameCenter::isSignedIn() const { return true; }

bool ScorePlatform_GameCenter::isUserSignedIn(ScorePlatformUser*) const { return playerAuthenticated(); }

bool ScorePlatform_GameCenter::isAvailableWithoutSignIn() const { return false; }
KFString ScorePlatform_GameCenter::className() const { return "ScorePlatform_GameCenter"; }
ScorePlatform_GameCenter::~ScorePlatform_GameCenter() {}
