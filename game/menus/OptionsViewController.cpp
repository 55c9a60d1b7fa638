#include "game/menus/OptionsViewController.h"

#include <algorithm>

#include "app/KolvexApplication.h"
#include "app/ScorePlatform.h"
#include "app/ScorePlatformUser.h"
#include "app/ScorePlatformViewController_iOSGameCenter.h"
#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "app/input/KeyConfigurationViewController.h"
#include "foundation/KFClipboard.h"
#include "foundation/KFData.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "game/menus/MenuHost.h"
#include "game/menus/OptionsKeySequences.h"
#include "game/menus/OverscanAdjustmentViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/world/TileMap.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUScrollView.h"
#include "ui/KUSlider.h"
#include "ui/KUSwitch.h"

namespace {

// Text speed: the slider's 0 is the slowest letter pace shown, 1 no pause between letters. The
// slowest is the game's default pace (0.05 s a letter), so the default has its own place on the
// slider and every pace the slider stores is shown where it was set: with a shorter range the
// default sat clamped at 0 and a key press there changed the pace without moving the knob.
const float kLetterDurationScale = 0.05f;
// No gift of experience at or beyond this much (a member at the last level).
const s32 kLargestExperienceGift = 10000001;
const s64 kGoldCap = 100000;
// The scroll view's focus-navigation event.
const u32 kNavigationEvent = 536870912;
const char* const kDebugRows[] = {"debugGiveExperienceView", "debugGiveGoldView", "debugGiveCaptureNetView",
                                  "debugDisableBattlesView", "debugPerformanceView"};
const char* const kDesktopRows[] = {"fullScreenView", "keyConfigurationView"};
struct KeyAction {
    const char* action;
    const char* title;
};
const KeyAction kConfigurableActions[] = {{"positive", "Action"}, {"negative", "Cancel"}, {"menu", "Menu"},
                                          {"run", "Run"},           {"up", "Up"},           {"down", "Down"},
                                          {"left", "Left"},         {"right", "Right"}};
// The focus moving by keys is announced by views as "KFMessageViewNavigation"; the page follows
// it as it follows "KUControlNavigation".
const char* const kObservedMessages[] = {"KUWindowFullScreen", "KUWindowWindowed", "KUControlNavigation",
                                         "KFMessageViewNavigation"};

KFSettings* settings() {
    return KFSettings::sharedSettings();
}

KFArray* sequenceOf(const u32* codes, u32 count) {
    KFArray* sequence = new KFArray();
    for (u32 i = 0; i < count; i++) {
        auto code = KFRef<KFNumber>::adopt(new KFNumber((unsigned int)codes[i]));
        sequence->addObject(code);
    }
    return sequence;
}

bool sameSequence(const KFArray& typed, const KFArray* known) {
    return &typed == known || typed.isEqual(known);
}

void setSlider(KUSlider* slider, float value) {
    if (slider)
        slider->setValue(value);
}

void setSwitch(KUSwitch* control, bool on) {
    if (control)
        control->setOn(on, false);
}

void setHidden(KUView* view, bool hidden) {
    if (view)
        view->setHidden(hidden);
}

Combatant* leader() {
    Party* party = Party::sharedParty();
    if (!party || party->activeCombatants().count() == 0)
        return nullptr;
    return static_cast<Combatant*>(party->activeCombatants().objectAtIndex(0));
}

s32 experienceGift() {
    Combatant* member = leader();
    if (!member)
        return 0;
    s64 needed = (s64)member->experienceForNextLevel() - (s64)member->experience();
    // A member without a level table (needing 0) has nothing to gain, not a negative gift.
    return needed >= kLargestExperienceGift || needed < 0 ? 0 : (s32)needed;
}

s32 goldGift() {
    Party* party = Party::sharedParty();
    if (!party)
        return 1;
    s64 gold = party->gold();
    return (s32)std::max<s64>(0, std::min<s64>(std::max<s64>(gold, 1), kGoldCap - gold));
}

void setGift(KUButton* button, const char* format, s32 amount) {
    if (!button)
        return;
    button->setTitle(KFString::stringWithFormat(format, amount), 0);
    button->setTag(amount);
}

} // namespace

OptionsViewController::OptionsViewController()
    : KUViewController(KFString("Options")),
      mDebugMenuSequence(KFRef<KFArray>::adopt(sequenceOf(optionskeys::kDebugMenuSequence, 14))),
      mHandheldModeSequence(KFRef<KFArray>::adopt(sequenceOf(optionskeys::kHandheldModeSequence, 8))),
      mDismissButton(nullptr), mScrollView(nullptr), mSoundEffectsVolumeSlider(nullptr),
      mMusicVolumeSlider(nullptr), mTextSpeedSlider(nullptr), mRetroGraphicsSwitch(nullptr),
      mRetroMusicSwitch(nullptr), mVisibleMonstersSwitch(nullptr), mFullScreenSwitch(nullptr),
      mKeyConfigurationButton(nullptr), mAchievementsButton(nullptr), mOverscanButton(nullptr),
      mVirtualControllerSwitch(nullptr), mDebugGiveExperienceButton(nullptr), mDebugGiveGoldButton(nullptr),
      mDebugGiveCaptureNetButton(nullptr), mDebugDisableBattlesSwitch(nullptr),
      mDebugPerformanceSwitch(nullptr), mDebugBuildTimeLabel(nullptr) {}

void OptionsViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    auto find = [root](const char* objectID) { return root->viewWithObjectID(objectID); };
    mDismissButton = dynamic_cast<KUButton*>(find("dismissButton"));
    mScrollView = dynamic_cast<KUScrollView*>(find("optionsGroupScrollView"));
    mSoundEffectsVolumeSlider = dynamic_cast<KUSlider*>(find("soundEffectsVolumeSlider"));
    mMusicVolumeSlider = dynamic_cast<KUSlider*>(find("musicVolumeSlider"));
    mTextSpeedSlider = dynamic_cast<KUSlider*>(find("textSpeedSlider"));
    mRetroGraphicsSwitch = dynamic_cast<KUSwitch*>(find("retroGraphicsSwitch"));
    mRetroMusicSwitch = dynamic_cast<KUSwitch*>(find("retroMusicSwitch"));
    mVisibleMonstersSwitch = dynamic_cast<KUSwitch*>(find("visibleMonstersSwitch"));
    mFullScreenSwitch = dynamic_cast<KUSwitch*>(find("fullScreenSwitch"));
    mKeyConfigurationButton = dynamic_cast<KUButton*>(find("keyConfigurationButton"));
    mAchievementsButton = dynamic_cast<KUButton*>(find("achievementsButton"));
    mOverscanButton = dynamic_cast<KUButton*>(find("overscanButton"));
    mVirtualControllerSwitch = dynamic_cast<KUSwitch*>(find("virtualControllerSwitch"));
    mDebugGiveExperienceButton = dynamic_cast<KUButton*>(find("debugGiveExperienceButton"));
    mDebugGiveGoldButton = dynamic_cast<KUButton*>(find("debugGiveGoldButton"));
    mDebugGiveCaptureNetButton = dynamic_cast<KUButton*>(find("debugGiveCaptureNetButton"));
    mDebugDisableBattlesSwitch = dynamic_cast<KUSwitch*>(find("debugDisableBattlesSwitch"));
    mDebugPerformanceSwitch = dynamic_cast<KUSwitch*>(find("debugPerformanceSwitch"));
    mDebugBuildTimeLabel = dynamic_cast<KULabel*>(find("debugBuildTimeLabel"));
    // The sound volume is taken once, when the drag ends, so the sample plays at it.
    if (mSoundEffectsVolumeSlider)
        mSoundEffectsVolumeSlider->setContinuous(false);
}

void OptionsViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    refresh();
    KFMessageDispatcher* dispatcher = KFMessageDispatcher::sharedDispatcher();
    for (const char* name : kObservedMessages)
        dispatcher->addObserver(this, 0, nullptr, KFString(name));
    addKeySequence(mDebugMenuSequence);
    addKeySequence(mHandheldModeSequence);
}

void OptionsViewController::viewDidDisappear(bool animated) {
    KUViewController::viewDidDisappear(animated);
    settings()->save(true);
    KFMessageDispatcher::sharedDispatcher()->removeObserver(this);
    removeKeySequence(mDebugMenuSequence);
    removeKeySequence(mHandheldModeSequence);
}

bool OptionsViewController::showsDesktopRows() const {
    return true;
}

KUView* OptionsViewController::row(const char* objectID) {
    return isViewLoaded() ? view()->viewWithObjectID(objectID) : nullptr;
}

void OptionsViewController::refresh() {
    if (!isViewLoaded())
        return;
    refreshControls();
    applyRowVisibility();
    refreshDebugLabels();
    stackRows();
}

void OptionsViewController::refreshControls() {
    AudioEngine* audio = AudioEngine::sharedEngine();
    setSlider(mSoundEffectsVolumeSlider, audio->soundVolume());
    setSlider(mMusicVolumeSlider, audio->musicVolume());
    setSlider(mTextSpeedSlider, 1.0f - settings()->floatForKey(KFString("letterDuration")) / kLetterDurationScale);
    MenuHost* game = MenuHost::currentHost();
    setSwitch(mRetroGraphicsSwitch, game ? game->is16BitEnabled() : settings()->boolForKey(KFString("16BitEnabled")));
    setSwitch(mRetroMusicSwitch, settings()->boolForKey(KFString("orchestralMusicEnabled")));
    setSwitch(mVisibleMonstersSwitch, settings()->boolForKey(KFString("visibleMonstersEnabled")));
    setSwitch(mFullScreenSwitch, settings()->boolForKey(KFString("useFullScreen")));
    setSwitch(mVirtualControllerSwitch, settings()->boolForKey(KFString("virtualControllerEnabled")));
    if (mAchievementsButton) {
        ScorePlatform* platform = ScorePlatform::sharedPlatform();
        mAchievementsButton->setEnabled(platform && (platform->isAvailableWithoutSignIn() ||
                                                     platform->isUserSignedIn(ScorePlatformUser::localUser())));
    }
}

void OptionsViewController::applyRowVisibility() {
    for (const char* name : kDesktopRows)
        setHidden(row(name), !showsDesktopRows());
    setHidden(row("overscanView"), true);
    setHidden(row("interpolationView"), true);
    setHidden(row("virtualControllerView"), usesControllerInterface());
    bool debug = settings()->boolForKey(KFString("cheatMenuEnabled"));
    for (const char* name : kDebugRows)
        setHidden(row(name), !debug);
}

void OptionsViewController::refreshDebugLabels() {
    if (!isViewLoaded())
        return;
    setGift(mDebugGiveExperienceButton, "+%d XP", experienceGift());
    setGift(mDebugGiveGoldButton, "+%d GP", goldGift());
    setSwitch(mDebugDisableBattlesSwitch, settings()->boolForKey(KFString("cheatAutoBattle")));
    KolvexApplication* application = KolvexApplication::sharedApplication();
    setSwitch(mDebugPerformanceSwitch, application && application->isDebugInformationEnabled());
    if (mDebugBuildTimeLabel) {
        KFString stamp = buildStamp();
        mDebugBuildTimeLabel->setText(KFString::stringWithFormat("Built on %s", stamp.cString() ? stamp.cString() : ""));
    }
}

// The shown rows one under the other, from the top; the column is as long as they are.
void OptionsViewController::stackRows() {
    if (!mScrollView)
        return;
    float total = 0;
    const KFArray& rows = mScrollView->subviews();
    for (u32 i = 0; i < rows.count(); i++) {
        KUView* each = dynamic_cast<KUView*>(rows.objectAtIndex(i));
        if (!each || each->isHidden() || each->alpha() <= 0)
            continue;
        each->setOrigin(each->frame().origin.x, total);
        each->setAnchor(0, 0);
        total += each->size().height;
    }
    mScrollView->setContentSize(mScrollView->size().width, total);
}

void OptionsViewController::scrollFocusedControlIntoView() {
    if (!mScrollView || !mScrollView->containsFirstResponder())
        return;
    if (KUView* focused = dynamic_cast<KUView*>(firstResponder()))
        mScrollView->scrollViewIntoView(focused, true);
}

KUView* OptionsViewController::presentationView() const {
    KUViewController* holder = parentViewController();
    if (holder && holder->isViewLoaded())
        return holder->view();
    return KUViewController::presentationView();
}

void OptionsViewController::handleMessage(s32 tag, KFObject* sender, const KFString& name) {
    if (name.isEqualToCString("KUWindowFullScreen") || name.isEqualToCString("KUWindowWindowed"))
        setSwitch(mFullScreenSwitch, settings()->boolForKey(KFString("useFullScreen")));
    else if (name.isEqualToCString("KUControlNavigation") || name.isEqualToCString("KFMessageViewNavigation"))
        scrollFocusedControlIntoView();
    else
        KUViewController::handleMessage(tag, sender, name);
}

void OptionsViewController::performAction(KFObject* sender, u32 controlEvents) {
    if (!sender)
        return;
    if (sender == mScrollView && (controlEvents & kNavigationEvent)) {
        scrollFocusedControlIntoView();
        return;
    }
    AudioEngine* audio = AudioEngine::sharedEngine();
    if (sender == mSoundEffectsVolumeSlider) {
        if (controlEvents & KUControlEventValueChanged) {
            audio->setSoundVolume(mSoundEffectsVolumeSlider->value());
            settings()->setFloatForKey(mSoundEffectsVolumeSlider->value(), KFString("soundEffectVolume"));
        }
        if (controlEvents & (KUControlEventTouchUpInside | KUControlEventTouchUpOutside))
            audio->playSound(KFString("sfxMenuSelect"));
        return;
    }
    if (controlEvents & KUControlEventValueChanged) {
        if (sender == mMusicVolumeSlider) {
            audio->setMusicVolume(mMusicVolumeSlider->value());
            settings()->setFloatForKey(mMusicVolumeSlider->value(), KFString("musicVolume"));
        } else if (sender == mTextSpeedSlider) {
            settings()->setFloatForKey((1.0f - mTextSpeedSlider->value()) * kLetterDurationScale, KFString("letterDuration"));
        } else if (KUSwitch* control = dynamic_cast<KUSwitch*>(sender)) {
            switchChanged(control);
        }
    }
    if (controlEvents & KUControlEventPerformAction) {
        if (KUView* button = dynamic_cast<KUView*>(sender))
            buttonPressed(button);
    }
}

void OptionsViewController::switchChanged(KUSwitch* control) {
    bool on = control->isOn();
    if (control == mRetroGraphicsSwitch) {
        if (MenuHost* game = MenuHost::currentHost())
            game->set16BitEnabled(on);
    } else if (control == mRetroMusicSwitch) {
        settings()->setBoolForKey(on, KFString("orchestralMusicEnabled"));
        if (KolvexApplication* application = KolvexApplication::sharedApplication())
            application->mountBundles();
    } else if (control == mVisibleMonstersSwitch) {
        settings()->setBoolForKey(on, KFString("visibleMonstersEnabled"));
    } else if (control == mFullScreenSwitch) {
        settings()->setBoolForKey(on, KFString("useFullScreen"));
    } else if (control == mVirtualControllerSwitch) {
        settings()->setBoolForKey(on, KFString("virtualControllerEnabled"));
    } else if (control == mDebugDisableBattlesSwitch) {
        if (on)
            settings()->setBoolForKey(true, KFString("cheatAutoBattle"));
        else
            settings()->removeObjectForKey(KFString("cheatAutoBattle"));
    } else if (control == mDebugPerformanceSwitch) {
        if (KolvexApplication* application = KolvexApplication::sharedApplication())
            application->setDebugInformationEnabled(on);
    }
}

void OptionsViewController::buttonPressed(KUView* button) {
    if (button == mDismissButton) {
        AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
        dismiss();
    } else if (button == mKeyConfigurationButton) {
        openKeyConfiguration();
    } else if (button == mAchievementsButton) {
        openAchievements();
    } else if (button == mOverscanButton) {
        auto overscan =
            KFRef<OverscanAdjustmentViewController>::adopt(new OverscanAdjustmentViewController());
        presentViewController(overscan, false);
    } else if (button == mDebugGiveExperienceButton) {
        giveExperience();
    } else if (button == mDebugGiveGoldButton) {
        giveGold();
    } else if (button == mDebugGiveCaptureNetButton) {
        giveCaptureNet();
    } else if (button->name().isEqualToCString("editMapButton")) {
        copyMapToClipboard();
    }
}

void OptionsViewController::giveExperience() {
    s32 amount = mDebugGiveExperienceButton->tag();
    Party* party = Party::sharedParty();
    if (amount >= 1 && party) {
        auto members = KFRef<KFArray>::adopt(new KFArray(party->activeCombatants()));
        for (u32 i = 0; i < members->count(); i++)
            static_cast<Combatant*>(members->objectAtIndex(i))->addExperience(amount);
    }
    refreshDebugLabels();
}

void OptionsViewController::giveGold() {
    s32 amount = mDebugGiveGoldButton->tag();
    Party* party = Party::sharedParty();
    // A full purse keeps what it holds; the refusal is heard.
    if (amount >= 1 && party && !party->addGold(amount))
        AudioEngine::sharedEngine()->playSound(KFString("sfxMenuInvalid"));
    refreshDebugLabels();
}

void OptionsViewController::giveCaptureNet() {
    Party* party = Party::sharedParty();
    ItemLibrary* library = ItemLibrary::sharedLibrary();
    Item* net = library ? library->itemForKey(KFString("captureNet2")) : nullptr;
    if (party && net && !party->inventory()->addItem(net))
        AudioEngine::sharedEngine()->playSound(KFString("sfxMenuInvalid"));
    refreshDebugLabels();
}

void OptionsViewController::openKeyConfiguration() {
    auto keys = KFRef<KeyConfigurationViewController>::adopt(new KeyConfigurationViewController());
    for (const KeyAction& entry : kConfigurableActions)
        keys->addAction(KFString("-"), KFString(entry.action), KFString(entry.title));
    keys->setTitleForCategory(KFString("-"), KFString("Keys"));
    presentViewController(keys, false);
}

void OptionsViewController::openAchievements() {
    ScorePlatform* platform = ScorePlatform::sharedPlatform();
    if (!platform ||
        !(platform->isAvailableWithoutSignIn() || platform->isUserSignedIn(ScorePlatformUser::localUser())))
        return;
    if (KUViewController* screen = ScorePlatformViewController_iOSGameCenter::sharedController())
        presentViewController(screen, true);
}

// The running map in its file form, as JSON text on the "vlmap" clipboard for the map editor.
void OptionsViewController::copyMapToClipboard() {
    MenuHost* game = MenuHost::currentHost();
    TileMap* map = game ? game->tileMap() : nullptr;
    if (!map)
        return;
    KFDictionary state = map->stateDictionary();
    auto json = KFRef<KFData>::adopt(dataWithPropertyList(&state, KFPropertyListFormatJSON));
    if (!json)
        return;
    auto text = KFRef<KFString>::adopt(new KFString(json->bytes(), json->length(), KFStringEncodingUTF8));
    json = nullptr;
    if (KFClipboard* clipboard = KFClipboard::clipboardWithName(KFString("vlmap")))
        clipboard->setObjectForType(text, KFString("public.utf8-plain-text"));
}

void OptionsViewController::keySequenceTyped(KFObject* origin, const KFArray& sequence) {
    if (sameSequence(sequence, mDebugMenuSequence)) {
        if (settings()->boolForKey(KFString("cheatMenuEnabled")))
            settings()->removeObjectForKey(KFString("cheatMenuEnabled"));
        else
            settings()->setBoolForKey(true, KFString("cheatMenuEnabled"));
        refresh();
    } else if (sameSequence(sequence, mHandheldModeSequence)) {
        settings()->setBoolForKey(!settings()->boolForKey(KFString("gameboyMode")), KFString("gameboyMode"));
    } else {
        KUViewController::keySequenceTyped(origin, sequence);
    }
}

// A screen over the options keeps the keys; otherwise the control that had them last takes
// them again (the row that opened the key configuration or the achievements), and the page
// opens on the sound slider.
bool OptionsViewController::becomeFirstResponder() {
    if (KUViewController* top = topChildViewController()) {
        makeFirstResponder(top);
        return false;
    }
    bool kept = KUViewController::becomeFirstResponder();
    scrollFocusedControlIntoView();
    return kept;
}

KUResponder* OptionsViewController::initialFirstResponder() {
    if (mSoundEffectsVolumeSlider)
        return mSoundEffectsVolumeSlider;
    return KUViewController::initialFirstResponder();
}

void OptionsViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    if (isKeyForAction(keyCode, KFString("negative"))) {
        if (mDismissButton && mDismissButton->isUserInputEnabled()) {
            AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
            dismiss();
        }
        return;
    }
    KUViewController::keyDown(keyCode, modifierFlags);
}

void OptionsViewController::dismiss() {
    if (KUViewController* parent = parentViewController())
        parent->dismissViewController(this, true);
}

KFString OptionsViewController::className() const {
    return "OptionsViewController";
}

OptionsViewController::~OptionsViewController() {
    KFMessageDispatcher::sharedDispatcher()->removeObserver(this);
    removeKeySequence(mDebugMenuSequence);
    removeKeySequence(mHandheldModeSequence);
}
