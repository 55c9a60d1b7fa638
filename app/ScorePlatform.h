#pragma once
// ScorePlatform: the front of the online game service. It knows whether the player is signed
// in, keeps the listeners of the score-platform screens, and at creation reads
// "ScorePlatform.plist" (achievements, leaderboards, privileges). This plain variant works
// without any service; ScorePlatform_GameCenter is the one the game uses.
#include <functional>
#include <set>
#include "foundation/KFString.h"
#include "foundation/KFUpdatableObject.h"

class KFDictionary;
class ScorePlatformListener;
class ScorePlatformUser;

class ScorePlatform : public KFObject, public KFUpdatableObject {
public:
    ScorePlatform();
    ScorePlatform(const ScorePlatform&) = delete;
    ScorePlatform& operator=(const ScorePlatform&) = delete;
    // Made on first use: the service variant, its configuration read, on the update loop.
    static ScorePlatform* sharedPlatform();
    // The shared platform if one was made or set, else null (nothing is made).
    static ScorePlatform* existingSharedPlatform();
    // Puts a platform in place of the shared one (retained) and on the update loop in its place;
    // tests start from a fresh one.
    static void setSharedPlatform(ScorePlatform* platform);
    // Reads the configuration into the achievement, leaderboard and privilege registries.
    static void loadConfiguration(KFDictionary* configuration);
    // Whether the service variant answers platform-keyed values ("gamecenter") or the plain
    // one ("common").
    static bool usesServiceVariant();
    static void setUsesServiceVariant(bool service);
    // A value given directly, or the entry of a dictionary keyed by platform: the variant's
    // own key, else "common", else null. Not retained for the caller.
    static KFObject* platformValue(KFObject* value);
    // The application's key input; it installs its own switch (until then the state is kept
    // here so the platform's own turns can be seen).
    static void setKeyInputSwitch(std::function<void(bool enabled)> keyInputSwitch);
    static void setKeyInputEnabled(bool enabled);
    static bool isKeyInputEnabled();
    // The section under "ScorePlatform" in the settings ("achievements", "leaderboards").
    // A value of the wrong kind counts as missing; with create a missing section is made
    // (replacing a wrong one). Null when missing and not created.
    static KFDictionary* settingsSection(const KFString& key, bool create);
    // parent[key] when it is of the kind (KFObjectTypeArray or KFObjectTypeDictionary);
    // otherwise a new empty one stored there with create, else null.
    static KFObject* childOfKind(KFDictionary* parent, const KFString& key, u32 type, bool create);

    virtual u32 count();
    virtual void setSignedIn(bool signedIn);
    virtual KFString serviceName() const;
    virtual bool isSignedIn() const;
    virtual bool isUserSignedIn(ScorePlatformUser* user) const;
    virtual bool isAvailableWithoutSignIn() const;
    virtual bool isEnabled() const;
    virtual bool userFlag1(ScorePlatformUser* user) const;
    virtual bool userFlag2(ScorePlatformUser* user) const;
    virtual bool userFlag3(ScorePlatformUser* user) const;
    virtual bool canSignIn() const;
    virtual void signIn();
    virtual void requestSignIn();
    virtual void hook1();
    virtual void showGamercard(const KFString& userIdentifier);
    virtual void hook2();
    virtual void suspend();
    virtual void resume();
    virtual void hook3();
    virtual void addListener(ScorePlatformListener* listener);
    virtual void removeListener(ScorePlatformListener* listener);
    virtual void removeAllListeners();
    virtual u32 listenerCount() const;

    void update(float seconds) override;
    KFString className() const override;
    ~ScorePlatform() override;

protected:

private:
    u32 mCount;
    bool mSignedIn;
    std::set<ScorePlatformListener*> mListeners;
};
