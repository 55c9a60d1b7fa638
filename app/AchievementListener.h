#pragma once
// AchievementListener: hears unlocks and locks (the application shows its popup).
class Achievement;

class AchievementListener {
public:
    virtual void achievementUnlocked(Achievement* achievement) = 0;
    virtual void achievementLocked(Achievement* achievement) = 0;
    virtual ~AchievementListener() = default;
};
