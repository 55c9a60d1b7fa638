#pragma once
// ScorePlatformListener: what the score-platform screens hear from the platform. The
// leaderboard screen closes itself on the second notification.
class ScorePlatformListener {
public:
    virtual void scorePlatformNotification1() {}
    virtual void scorePlatformNotification2() {}
    virtual void scorePlatformNotification3() {}
    virtual ~ScorePlatformListener() = default;
};
