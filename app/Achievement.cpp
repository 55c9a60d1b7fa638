/*
 * Keeps a process-wide registry of achievements keyed by identifier, while the unlocked state
 * lives apart from it as a list of identifiers in the settings. Loading fills the registry from
 * the configuration and then asks the service for its unlocks, which come back through
 * unlockAchievementsWithRemoteIdentifier into setUnlocked. A real change there edits the list,
 * tells the listeners and ends in report, which saves and, with the service variant, uploads and
 * downloads. The registry must be filled before the service's answer is applied, since remote
 * identifiers are matched only against registered entries.
 */
#include "app/Achievement.h"

#include "app/AchievementDownloadTask.h"
#include "app/AchievementListener.h"
#include "app/AchievementUploadTask.h"
#include "app/ListenerSet.h"
#include "app/ScorePlatform.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFSettings.h"

namespace {

// Made on first use and not deleted, so it stays usable while other statics are destroyed at exit.
KFDictionary& registry() {
    static KFDictionary* achievements = new KFDictionary();
    return *achievements;
}

ListenerSet<AchievementListener>& listeners() {
    static ListenerSet<AchievementListener>* set = new ListenerSet<AchievementListener>();
    return *set;
}

// The unlocked identifiers in the settings, made on the way when missing or of the wrong kind.
KFArray* unlockedAchievements() {
    KFDictionary* section = ScorePlatform::settingsSection("achievements", true);
    return static_cast<KFArray*>(
        ScorePlatform::childOfKind(section, "unlockedAchievements", KFObjectTypeArray, true));
}

// A null platform value becomes a default string, so restoring overwrites a field instead of
// keeping its earlier content.
KFString textValue(KFDictionary* state, const char* key) {
    KFObject* value = ScorePlatform::platformValue(state->objectForKey(key));
    return value != nullptr ? value->description() : KFString();
}

} // namespace

Achievement::Achievement(const KFString& identifier) : mIdentifier(identifier), mHidden(false) {}

void Achievement::loadAchievements(KFDictionary* configuration) {
    if (configuration != nullptr) {
        KFArray keys = configuration->allKeys();
        for (u32 i = 0; i < keys.count(); ++i) {
            KFObject* key = keys.objectAtIndex(i);
            KFObject* entry = configuration->objectForKey(key);
            auto achievement = KFRef<Achievement>::adopt(new Achievement(key->description()));
            // An entry of another kind still registers its achievement, with empty texts and not
            // hidden.
            if (entry != nullptr && entry->objectType() == KFObjectTypeDictionary) {
                achievement->restoreState(static_cast<KFDictionary*>(entry));
            }
            // The registry is not cleared first: entries of an earlier configuration whose keys
            // are absent from this one stay until removeAllAchievements is called.
            registry().setObjectForKey(achievement, key);
        }
    }
    if (ScorePlatform::usesServiceVariant()) {
        auto download = KFRef<AchievementDownloadTask>::adopt(AchievementDownloadTask::downloadTask());
        download->start();
    }
}

Achievement* Achievement::achievementNamed(const KFString& identifier) {
    return static_cast<Achievement*>(registry().objectForKey(identifier));
}

KFArray Achievement::allAchievementIdentifiers() { return registry().allKeys(); }

void Achievement::removeAllAchievements() { registry().removeAllObjects(); }

void Achievement::addAchievementListener(AchievementListener* listener) {
    listeners().add(listener);
}

void Achievement::removeAchievementListener(AchievementListener* listener) { listeners().remove(listener); }

void Achievement::unlockAchievementsWithRemoteIdentifier(const KFString& remoteIdentifier) {
    // The loop walks its own array of keys and looks each one up again, because setUnlocked tells
    // listeners that may change the registry; an entry gone by then comes back null and is
    // skipped.
    KFArray all = registry().allKeys();
    for (u32 i = 0; i < all.count(); ++i) {
        Achievement* achievement = static_cast<Achievement*>(registry().objectForKey(all.objectAtIndex(i)));
        if (achievement != nullptr && achievement->remoteIdentifier().isEqual(&remoteIdentifier)) {
            achievement->setUnlocked(true);
        }
    }
}

void Achievement::setName(const KFString& name) { mName = name; }

void Achievement::setUnlocked(bool unlocked) {
    KFArray* unlockedIdentifiers = unlockedAchievements();
    if (unlockedIdentifiers == nullptr) {
        return;
    }
    bool contained = unlockedIdentifiers->containsObject(&mIdentifier);
    // Besides sparing needless work, this ends the cycle from report through the download back to
    // here: when the service returns an unlock already in the list, true equals true and no
    // further report is made.
    if (unlocked == contained) {
        return;
    }
    // A listener may take the achievement out of the registry, its only other holder.
    KFRef<Achievement> keptAlive(this);
    if (unlocked) {
        // The list gets a string of its own, since mIdentifier is a member and goes away with the
        // achievement.
        unlockedIdentifiers->addObject(KFRef<KFString>::adopt(new KFString(mIdentifier)));
        listeners().tell([this](AchievementListener* listener) { listener->achievementUnlocked(this); });
    } else {
        // The identifier was found above, so the index names an existing element.
        unlockedIdentifiers->removeObjectAtIndex(unlockedIdentifiers->indexOfObject(&mIdentifier));
        listeners().tell([this](AchievementListener* listener) { listener->achievementLocked(this); });
    }
    // The list has been changed by now, so the save in report includes this change.
    report();
}

bool Achievement::isUnlocked() const {
    KFArray* unlockedIdentifiers = unlockedAchievements();
    return unlockedIdentifiers != nullptr && unlockedIdentifiers->containsObject(&mIdentifier);
}

KFString Achievement::identifier() const { return mIdentifier; }
KFString Achievement::name() const { return mName; }
KFString Achievement::remoteIdentifier() const { return mRemoteIdentifier; }
KFString Achievement::icon() const { return mIcon; }
// The title, like the text below, falls back to the name when its own string is empty.
KFString Achievement::title() const { return mTitle.length() > 0 ? mTitle : mName; }
KFString Achievement::text() const { return mText.length() > 0 ? mText : mName; }
bool Achievement::isHidden() const { return mHidden; }

// The settings are written now so the unlock survives whatever the service answers.
void Achievement::report() {
    KFSettings::sharedSettings()->save(true);
    if (!ScorePlatform::usesServiceVariant()) {
        return;
    }
    // The upload is a prerequisite of the download and only the download is started here, so the
    // service is asked for its unlocks after this achievement has been sent.
    auto upload = KFRef<AchievementUploadTask>::adopt(AchievementUploadTask::uploadTaskWithAchievement(this));
    auto download = KFRef<AchievementDownloadTask>::adopt(AchievementDownloadTask::downloadTask());
    download->addPrerequisite(upload);
    download->start();
}

// Equality and hash both rest on the identifier alone, so equal achievements hash alike; null or
// an object of another class is unequal.
bool Achievement::isEqual(const KFObject* other) const {
    const Achievement* achievement = dynamic_cast<const Achievement*>(other);
    return achievement != nullptr && achievement->mIdentifier.isEqual(&mIdentifier);
}

u32 Achievement::hash() const { return mIdentifier.hash(); }

void Achievement::restoreState(KFDictionary* state) {
    if (state == nullptr) {
        return;
    }
    mName = textValue(state, "name");
    mRemoteIdentifier = textValue(state, "remoteIdentifier");
    mIcon = textValue(state, "icon");
    mTitle = textValue(state, "title");
    mText = textValue(state, "text");
    KFObject* hidden = ScorePlatform::platformValue(state->objectForKey("isHidden"));
    mHidden = hidden != nullptr && hidden->boolValue();
}

// Writes the same keys that restoreState reads. The identifier and the unlocked state are left
// out: the one is given at construction, the other is kept in the settings.
KFDictionary Achievement::stateDictionary() const {
    KFDictionary state;
    state.setStringForKey(mName, "name");
    state.setStringForKey(mRemoteIdentifier, "remoteIdentifier");
    state.setStringForKey(mIcon, "icon");
    state.setStringForKey(mTitle, "title");
    state.setStringForKey(mText, "text");
    state.setBoolForKey(mHidden, "isHidden");
    return state;
}

KFString Achievement::className() const { return "Achievement"; }
Achievement::~Achievement() {}
