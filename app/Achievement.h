#pragma once
// Achievement: a named goal from "ScorePlatform.plist". Unlocks are kept in the settings
// ("ScorePlatform" → "achievements" → "unlockedAchievements"), told to the listeners and
// reported to the game service; at start the service's unlocks are loaded back.
#include "foundation/KFArray.h"
#include "foundation/KFString.h"

class AchievementListener;
class KFDictionary;

class Achievement : public KFObject {
public:
    explicit Achievement(const KFString& identifier);
    // Fills the registry from the "achievements" configuration (null: nothing), then with the
    // service variant loads the unlocks the service knows.
    static void loadAchievements(KFDictionary* configuration);
    // Not retained for the caller; null when there is none.
    static Achievement* achievementNamed(const KFString& identifier);
    static KFArray allAchievementIdentifiers();
    // Empties the registry (a new configuration replaces everything).
    static void removeAllAchievements();
    static void addAchievementListener(AchievementListener* listener);
    static void removeAchievementListener(AchievementListener* listener);
    // Unlocks every registered achievement with that remote identifier.
    static void unlockAchievementsWithRemoteIdentifier(const KFString& remoteIdentifier);

    virtual void setName(const KFString& name) override;
    virtual void setUnlocked(bool unlocked);
    virtual bool isUnlocked() const;
    virtual KFString identifier() const;
    virtual KFString name() const override;
    virtual KFString remoteIdentifier() const;
    virtual KFString icon() const;
    virtual KFString title() const;
    virtual KFString text() const;
    virtual bool isHidden() const;
    virtual void report();

    bool isEqual(const KFObject* other) const override;
    u32 hash() const override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;
    ~Achievement() override;

private:
    KFString mIdentifier;
    KFString mName;
    KFString mRemoteIdentifier;
    KFString mIcon;
    KFString mTitle;
    KFString mText;
    bool mHidden;
};
