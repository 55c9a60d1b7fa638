#pragma once
// ScorePlatform_GameCenter: the score platform over the game service (LocalGameService on
// this platform). Its construction starts the sign-in; the service tasks wait for it through
// an AuthenticationTask as prerequisite. The sign-in state is process-wide and shared by
// every AuthenticationTask.
#include <string>
#include "app/ScorePlatform.h"
#include "foundation/KFTask.h"

class ScorePlatform_GameCenter : public ScorePlatform {
public:
    // Waits for the service's sign-in and finishes with its outcome.
    class AuthenticationTask : public KFTask {
    public:
        AuthenticationTask();
        void run() override;
        KFString className() const override;
        ~AuthenticationTask() override;
    };

    ScorePlatform_GameCenter();
    // Forgets the sign-in (no handler, outcome unknown, nobody waiting), so the next sign-in
    // task installs the handler on the shared service again. Used when the service is replaced.
    static void resetSignIn();
    static u32 waitingTaskCount();
    static bool isOutcomeKnown();

    KFString serviceName() const override;
    bool isSignedIn() const override;
    bool isUserSignedIn(ScorePlatformUser* user) const override;
    bool isAvailableWithoutSignIn() const override;
    KFString className() const override;
    ~ScorePlatform_GameCenter() override;

private:
    static void authenticationAnswered(const std::string& error);
    static void finishSignIn();
};
