// The options page, opened from the status menu over the demo village: the settings the rows
// show and store, the debug rows and their gifts, the hidden key sequences typed on the keys,
// the volumes, the key configuration, the rows hidden for a phone, and the map on the clipboard.
#include "game/menus/OptionsViewController.h"

#include "app/input/KeyConfigurationViewController.h"
#include "foundation/KFClipboard.h"
#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "game/menus/OptionsKeySequences.h"
#include "game/world/TileMap.h"
#include "support/RulesTestSupport.h"
#include "support/StatusMenuTestSupport.h"
#include "ui/KUScrollView.h"
#include "ui/KUSlider.h"

namespace {

using menutest::Owned;
using menutest::SoundCounter;
using menutest::text;

// F13: bound to nothing and in no sequence.
const u32 kNeutralKey = 105;
// Keys that the fixture removes before and after each test, so that a toggle or volume stored by
// one test is not read by the next.
const char* const kTouchedSettings[] = {"cheatMenuEnabled", "gameboyMode", "soundEffectVolume", "musicVolume",
                                        "cheatAutoBattle"};

// "" when the tree read from JSON holds the map's values, else the path of the first difference.
// JSON keeps no difference between 14 and 14.0, so numbers compare by value, and data comes back
// as its base64 text.
std::string sameTree(const KFObject* a, const KFObject* b, const std::string& path = "") {
    // Only this order is accepted: a string on the JSON side (a) against data on the map's side
    // (b). It has to come before the type comparison, which would reject the pair.
    if (a && b && a->objectType() == KFObjectTypeString && b->objectType() == KFObjectTypeData)
        return text(*static_cast<const KFString*>(a)) == text(static_cast<const KFData*>(b)->base64String()) ? "" : path;
    // A null on either side counts as a difference. At the root the path is still empty, which
    // would read as equal, so "/" is returned there.
    if (!a || !b || a->objectType() != b->objectType())
        return path.empty() ? "/" : path;
    if (a->objectType() == KFObjectTypeNumber)
        return a->doubleValue() == b->doubleValue() ? "" : path;
    if (a->objectType() == KFObjectTypeArray) {
        auto* left = static_cast<const KFArray*>(a);
        auto* right = static_cast<const KFArray*>(b);
        // Comparing the counts first keeps objectAtIndex in range on both sides. The "#" at the
        // end of the path tells a length mismatch from a differing element.
        if (left->count() != right->count())
            return path + "#";
        for (u32 i = 0; i < left->count(); i++) {
            // The index becomes part of the path, so a difference in the third element of a root
            // array is reported as "/2".
            std::string found = sameTree(left->objectAtIndex(i), right->objectAtIndex(i), path + "/" + std::to_string(i));
            if (!found.empty())
                return found;
        }
        return "";
    }
    if (a->objectType() == KFObjectTypeDictionary) {
        auto* left = static_cast<const KFDictionary*>(a);
        auto* right = static_cast<const KFDictionary*>(b);
        KFArray keys = left->allKeys();
        // Equal counts, together with every left key being looked up on the right, prove that both
        // sides have the same keys. The "{}" ending marks a mismatch in number.
        if (keys.count() != right->allKeys().count())
            return path + "{}";
        for (u32 i = 0; i < keys.count(); i++) {
            KFObject* key = keys.objectAtIndex(i);
            // A key that is missing on the right is expected to come back as null, which the null
            // check above then reports under that key's path.
            std::string found = sameTree(left->objectForKey(key), right->objectForKey(key),
                                         path + "/" + text(key->description()));
            if (!found.empty())
                return found;
        }
        return "";
    }
    // The remaining types have no rule of their own here and rely on isEqual.
    return a->isEqual(b) ? "" : path;
}

// The phone's options: the window-mode and key-configuration rows are not there.
class PhoneOptionsViewController : public OptionsViewController {
public:
    // The page asks this method whether the two rows belong on it, so overriding it is enough to
    // get the phone's layout wherever the test runs.
    bool showsDesktopRows() const override { return false; }
};

// Opens the options page through the status menu. The settings and the audio engine are shared by
// the whole process, so the fixture clears the keys it lists and puts the two volumes back after
// each test.
class OptionsTest : public menutest::VillageMenuTest {
protected:
    void SetUp() override {
        VillageMenuTest::SetUp();
        mSoundVolume = AudioEngine::sharedEngine()->soundVolume();
        mMusicVolume = AudioEngine::sharedEngine()->musicVolume();
        for (const char* key : kTouchedSettings)
            KFSettings::sharedSettings()->removeObjectForKey(KFString(key));
    }
    void TearDown() override {
        // Since the menus go first, a listed setting or a volume changed while they close is still
        // reset below.
        VillageMenuTest::TearDown();
        for (const char* key : kTouchedSettings)
            KFSettings::sharedSettings()->removeObjectForKey(KFString(key));
        AudioEngine::sharedEngine()->setSoundVolume(mSoundVolume);
        AudioEngine::sharedEngine()->setMusicVolume(mMusicVolume);
    }
    // Returns null when the menu does not open, so callers assert on the page before using it.
    OptionsViewController* openPage() {
        if (!openMenu())
            return nullptr;
        OptionsViewController* page = menu()->openOptions();
        step(30);
        // Focus goes to the menu, not to the page. Tests that type keys start from there; the one
        // that walks the rows moves the focus to the page itself.
        makeFirstResponder(menu());
        return page;
    }
    // Gives null both for a missing view and for a view of another type, so one check in the test
    // covers the two.
    template <class T> static T* control(OptionsViewController* page, const char* objectID) {
        return dynamic_cast<T*>(page->view()->viewWithObjectID(objectID));
    }
    static std::string title(OptionsViewController* page, const char* objectID) {
        KUButton* button = control<KUButton>(page, objectID);
        // A button that is missing or has no title yields "<missing>", which no expected title
        // equals, so the comparison fails with a readable message instead of a crash.
        KFString* shown = button ? button->title(0) : nullptr;
        return shown ? text(*shown) : "<missing>";
    }
    // A key of no sequence first ends whatever attempt the keys before began.
    static void typeSequence(const u32* codes, u32 count) {
        handleKeyDown(kNeutralKey, 0, 0);
        handleKeyUp(kNeutralKey, 0);
        for (u32 i = 0; i < count; i++) {
            handleKeyDown(codes[i], 0, 0);
            handleKeyUp(codes[i], 0);
        }
    }
    // The array is passed as a pointer and loses its length, so the count is given by hand and has
    // to stay in step with the table.
    static void typeDebugSequence() { typeSequence(optionskeys::kDebugMenuSequence, 14); }

    float mSoundVolume = 1;
    float mMusicVolume = 1;
};

TEST_F(OptionsTest, TheTextSpeedSliderShowsAndStoresTheLetterPace) {
    // The pairs fit slider = 1 - duration / 0.02, held at 0 from below. A duration of 0.01 gives
    // 0.5, while 0.05 would give -1.5 and shows 0.
    const struct {
        float letterDuration;
        float slider;
    } shown[] = {{0.01f, 0.5f}, {0.05f, 0.0f}, {0.0f, 1.0f}, {0.02f, 0.0f}};
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    KUSlider* slider = control<KUSlider>(page, "textSpeedSlider");
    ASSERT_NE(slider, nullptr);
    for (const auto& row : shown) {
        SCOPED_TRACE(row.letterDuration);
        KFSettings::sharedSettings()->setFloatForKey(row.letterDuration, KFString("letterDuration"));
        // The setting was changed behind the page's back, so the page has to read it again before
        // the slider is compared.
        page->refresh();
        EXPECT_NEAR(slider->value(), row.slider, 1e-6);
    }
    slider->setValue(0.25f);
    // The event is sent by hand, in place of the drag that would raise it, so that the page stores
    // the new value.
    slider->sendActionsForControlEvents(KUControlEventValueChanged);
    // The way back from slider to duration: (1 - 0.25) * 0.02 = 0.015.
    EXPECT_NEAR(KFSettings::sharedSettings()->floatForKey(KFString("letterDuration")), 0.015f, 1e-7);
}

// Down after Down walks the whole page: the column scrolls so that the focused row shows.
TEST_F(OptionsTest, DownWalksToTheLastRowAndTheColumnScrollsToShowIt) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    makeFirstResponder(page);
    auto* column = control<KUScrollView>(page, "optionsGroupScrollView");
    ASSERT_NE(column, nullptr);
    // The code is looked up from the action, so the walk follows whichever key is bound to it.
    u32 down = keyForAction(KFString("down"), true, false);
    for (int i = 0; i < 12; i++) {
        handleKeyDown(down, 0, 0);
        handleKeyUp(down, 0);
        // Gives the focus change and the scrolling time to settle before the next press.
        step(20);
    }
    auto* focused = dynamic_cast<KUView*>(firstResponder());
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->isDescendantOfView(column));
    // The focused view may sit deep inside a row, so its bounds are converted to the column's
    // coordinates. The visible part there runs from contentOffset.y to that plus the column's
    // height, and half a point of slack allows for rounding.
    KFRect rect = focused->convertRectToView(KFMakeRect(0, 0, focused->size().width, focused->size().height), column);
    float top = column->contentOffset().y;
    EXPECT_GT(top, 0.0f) << "the column scrolled";
    EXPECT_GE(rect.origin.y, top - 0.5f);
    EXPECT_LE(rect.origin.y + rect.size.height, top + column->size().height + 0.5f);
    std::string row = "<none>";
    // The focus may be on a control within a row, so the row is identified as the listed view that
    // contains it.
    for (const char* name : {"visibleMonstersView", "fullScreenView", "keyConfigurationView", "achievementsView",
                             "virtualControllerView"}) {
        KUView* each = control<KUView>(page, name);
        if (each && focused->isDescendantOfView(each))
            row = name;
    }
    EXPECT_TRUE(row == "virtualControllerView" || row == "achievementsView") << "the walk ends in " << row;
}

TEST_F(OptionsTest, TheGoldGiftDoublesTheGoldUpToAHundredThousand) {
    // The gift equals the gold held, cut to what is missing up to 100000. With 60000 only 40000 is
    // given, with 0 a single piece because doubling nothing gives nothing, and 150000 is neither
    // raised nor cut back.
    const struct {
        u32 gold;
        const char* shown;
        u32 after;
    } cases[] = {{60000, "+40000 GP", 100000}, {0, "+1 GP", 1}, {2500, "+2500 GP", 5000}, {100000, "+0 GP", 100000},
                 {150000, "+0 GP", 150000}};
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.gold);
        Party::sharedParty()->setGold(row.gold);
        // The gold was set directly on the party, so the button's text has to be worked out again
        // before it is compared.
        page->refreshDebugLabels();
        EXPECT_EQ(title(page, "debugGiveGoldButton"), row.shown);
        page->performAction(control<KUButton>(page, "debugGiveGoldButton"), KUControlEventPerformAction);
        EXPECT_EQ(Party::sharedParty()->gold(), row.after);
    }
}

TEST_F(OptionsTest, TheExperienceGiftIsWhatTheLeaderStillNeedsAndNothingBeyondTenMillion) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    // Harlo, level 7 of his class, needs 16 * 7 * 8 / 2 = 448 in all for level 8 and has 250.
    EXPECT_EQ(title(page, "debugGiveExperienceButton"), "+198 XP");
    page->performAction(control<KUButton>(page, "debugGiveExperienceButton"), KUControlEventPerformAction);
    // The gift lands exactly on the threshold, 250 + 198 = 448, and that already has to count as
    // the next level.
    EXPECT_EQ(member(0)->level(), 8);
    EXPECT_EQ(member(1)->experience(), 198) << "every active member gains it";
    // At the table's last level the next one needs 0x7fffffff: far more than ten million.
    Owned<Combatant> veteran(rulestest::combatantFromText(
        "{\"name\": \"Old\", \"class\": \"Harlo\", \"level\": 20, \"experience\": 2135483647}"));
    // Confirms the setup: 2147483647 - 2135483647 = 12000000, which is above the ten million
    // limit.
    ASSERT_EQ(veteran->experienceForNextLevel() - veteran->experience(), 12000000);
    // With both village members inactive, the veteran added below is the one whose need sets the
    // gift.
    Party::sharedParty()->setCombatantActive(member(1), false);
    Party::sharedParty()->setCombatantActive(member(0), false);
    Party::sharedParty()->addCombatant(veteran.get(), true);
    page->refreshDebugLabels();
    EXPECT_EQ(title(page, "debugGiveExperienceButton"), "+0 XP");
    s32 before = veteran->experience();
    // The button is pressed as well, because a label of +0 would not prove that nothing is given.
    page->performAction(control<KUButton>(page, "debugGiveExperienceButton"), KUControlEventPerformAction);
    EXPECT_EQ(veteran->experience(), before);
}

TEST_F(OptionsTest, TheDebugSequenceShowsTheDebugRowsOnceAndTwiceRemovesTheSetting) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    KUScrollView* column = page->optionsGroupScrollView();
    KUView* firstDebugRow = page->view()->viewWithObjectID("debugGiveExperienceView");
    KUView* lastRow = page->view()->viewWithObjectID("debugPerformanceView");
    // The rows start hidden because SetUp removed cheatMenuEnabled.
    ASSERT_TRUE(firstDebugRow->isHidden());
    // The height without debug rows is both the place where the first of them must appear and the
    // height to return to.
    float plainHeight = column->contentSize().height;
    typeDebugSequence();
    EXPECT_TRUE(KFSettings::sharedSettings()->boolForKey(KFString("cheatMenuEnabled")));
    EXPECT_FALSE(firstDebugRow->isHidden());
    EXPECT_FALSE(page->view()->viewWithObjectID("editMapButton")->isHidden());
    EXPECT_EQ(firstDebugRow->frame().origin.y, plainHeight) << "the debug rows follow the others";
    // The content must end at the bottom of the last debug row; a smaller height would leave rows
    // that cannot be scrolled to.
    EXPECT_EQ(column->contentSize().height, lastRow->frame().origin.y + lastRow->size().height);
    typeDebugSequence();
    // Switching off removes the key instead of storing false, unlike the handheld setting, which
    // stays stored.
    EXPECT_EQ(KFSettings::sharedSettings()->objectForKey(KFString("cheatMenuEnabled")), nullptr);
    EXPECT_TRUE(firstDebugRow->isHidden());
    EXPECT_EQ(column->contentSize().height, plainHeight);
}

// The key after a typed sequence is the page's again: the cancel key leaves it.
TEST_F(OptionsTest, TheHandheldSequenceTogglesItsSettingAndTheNextKeyActsAsEver) {
    ASSERT_NE(openPage(), nullptr);
    // The second round must find a stored false. A removed key would come back as null and fail
    // the assertion below.
    for (bool expected : {true, false}) {
        typeSequence(optionskeys::kHandheldModeSequence, 8);
        KFObject* stored = KFSettings::sharedSettings()->objectForKey(KFString("gameboyMode"));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->boolValue(), expected);
    }
    const u32 negative = keyForAction("negative", true, false);
    handleKeyDown(negative, 0, 0);
    handleKeyUp(negative, 0);
    step(30);
    // No child controllers left under the menu means that the options page has closed.
    EXPECT_EQ(menu()->childViewControllers()->count(), 0u);
}

TEST_F(OptionsTest, TheSoundVolumeChangesOnReleaseAndTheMusicDuringTheDrag) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    KUSlider* sound = control<KUSlider>(page, "soundEffectsVolumeSlider");
    KUSlider* music = control<KUSlider>(page, "musicVolumeSlider");
    ASSERT_NE(sound, nullptr);
    // A slider that is not continuous reports its value when the drag ends, a continuous one while
    // it moves. That difference decides when each volume is applied.
    EXPECT_FALSE(sound->isContinuous());
    EXPECT_TRUE(music->isContinuous());
    // The counter has to exist before the event is sent in order to count the sound it causes.
    SoundCounter sounds({"sfxMenuSelect"});
    sound->setValue(0.3f);
    // Both event bits go out in one call, as at the end of a drag. The volume must be applied and
    // the sample sound played once, not once for each bit.
    sound->sendActionsForControlEvents(KUControlEventValueChanged | KUControlEventTouchUpInside);
    EXPECT_FLOAT_EQ(AudioEngine::sharedEngine()->soundVolume(), 0.3f);
    EXPECT_FLOAT_EQ(KFSettings::sharedSettings()->floatForKey(KFString("soundEffectVolume")), 0.3f);
    EXPECT_EQ(sounds.played(), 1u);
    music->setValue(0.4f);
    // No release event is sent here: the change of value alone must reach both the engine and the
    // setting.
    music->sendActionsForControlEvents(KUControlEventValueChanged);
    EXPECT_FLOAT_EQ(AudioEngine::sharedEngine()->musicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(KFSettings::sharedSettings()->floatForKey(KFString("musicVolume")), 0.4f);
}

TEST_F(OptionsTest, TheKeyConfigurationRowOpensTheKeysWithTheEightActions) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->view()->viewWithObjectID("keyConfigurationView")->isHidden());
    EXPECT_FALSE(page->view()->viewWithObjectID("fullScreenView")->isHidden());
    page->performAction(control<KUButton>(page, "keyConfigurationButton"), KUControlEventPerformAction);
    auto* keys = dynamic_cast<KeyConfigurationViewController*>(page->topChildViewController());
    ASSERT_NE(keys, nullptr);
    // The returned view is not needed; the call is made so that the view exists before the
    // categories are loaded.
    keys->view();
    keys->reloadCategories(0);
    KFArray* actions = keys->selectedCategoryActions();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->count(), 8u);
    EXPECT_EQ(text(keys->selectedCategoryName()), "-");
    // Closes the key page without animation, so that it is gone before the fixture takes the menus
    // down.
    page->dismissAllViewControllers(false);
}

TEST_F(OptionsTest, WithoutTheDesktopRowsTheOthersCloseUp) {
    // Both pages in this test are built on their own, without the menu, since only the layout made
    // by view() and refresh() matters.
    Owned<PhoneOptionsViewController> phone(new PhoneOptionsViewController());
    phone->view();
    phone->refresh();
    KUView* above = phone->view()->viewWithObjectID("visibleMonstersView");
    KUView* below = phone->view()->viewWithObjectID("achievementsView");
    EXPECT_TRUE(phone->view()->viewWithObjectID("fullScreenView")->isHidden());
    EXPECT_TRUE(phone->view()->viewWithObjectID("keyConfigurationView")->isHidden());
    // The row below starts exactly where the row above ends, so the two hidden rows leave no gap
    // between them.
    EXPECT_EQ(below->frame().origin.y, above->frame().origin.y + above->size().height);
    Owned<OptionsViewController> desktop(new OptionsViewController());
    desktop->view();
    desktop->refresh();
    KUView* desktopBelow = desktop->view()->viewWithObjectID("achievementsView");
    // The same row lies lower on the desktop page, which shows that the rows take up space when
    // they are present.
    EXPECT_GT(desktopBelow->frame().origin.y, below->frame().origin.y);
}

TEST_F(OptionsTest, TheMapGoesOnTheClipboardAsJsonThatReadsBackAsTheMap) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    // The button for the map is one of the debug rows, which stay hidden until the sequence has
    // been typed.
    typeDebugSequence();
    page->performAction(page->view()->viewWithObjectID("editMapButton"), KUControlEventPerformAction);
    KFClipboard* clipboard = KFClipboard::clipboardWithName(KFString("vlmap"));
    ASSERT_NE(clipboard, nullptr);
    auto* json = dynamic_cast<KFString*>(clipboard->objectForType(KFString("public.utf8-plain-text")));
    ASSERT_NE(json, nullptr);
    // The length is taken in bytes, not characters, because UTF-8 text may need several bytes for
    // one character.
    KFData data(json->cString(), json->byteLength());
    Owned<KFObject> parsed(propertyListWithData(&data));
    ASSERT_NE(parsed.get(), nullptr);
    // No step runs between the copy and this snapshot, so both describe the same moment of the
    // map.
    KFDictionary expected = mGame->tileMap()->stateDictionary();
    EXPECT_EQ(sameTree(parsed.get(), &expected), "");
}

// The file in the test's own Library folder holds the change once the page has gone, before the
// delayed save that the change scheduled would have run.
TEST_F(OptionsTest, ClosingThePageWritesTheSettingsFile) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    KFSettings* settings = KFSettings::sharedSettings();
    // Owned releases what it holds, while objectForKey hands out a borrowed object, so the retain
    // below balances that release. It also keeps the old value alive once the slider has replaced
    // it in the settings.
    Owned<KFObject> letters(settings->objectForKey(KFString("letterDuration")));
    if (letters.get())
        letters->retain();
    KUSlider* slider = control<KUSlider>(page, "textSpeedSlider");
    ASSERT_NE(slider, nullptr);
    slider->setValue(0.25f);
    slider->sendActionsForControlEvents(KUControlEventValueChanged);
    // Makes sure that the change is still only in memory; otherwise the file could not show that
    // closing the page wrote it.
    ASSERT_TRUE(settings->hasUnsavedChanges());
    page->keyDown(keyForAction("negative", true, false), 0);
    step(30);
    ASSERT_EQ(menu()->childViewControllers()->count(), 0u);
    EXPECT_FALSE(settings->hasUnsavedChanges());
    // The delayed save must be called off too, not just overtaken by the write on closing.
    EXPECT_FALSE(settings->isSavePending());
    // Writing may still be under way when the page has gone, so the file is read only after the
    // pending writes are done.
    KFFileSystem::waitForPendingWrites();
    Owned<KFDictionary> written(dictionaryWithPropertyListFile(KFSettings::settingsFilePath(), false));
    ASSERT_NE(written.get(), nullptr);
    EXPECT_NEAR(written->floatForKey("letterDuration"), 0.015f, 1e-7);
    // letterDuration is not among kTouchedSettings, so the fixture does not reset it and the test
    // puts the earlier value back itself.
    settings->setObjectForKey(letters.get(), KFString("letterDuration"));
}

TEST_F(OptionsTest, NegativeLeavesThePage) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    // The key goes straight to the page, so this checks the page's own handling without depending
    // on where the focus is.
    page->keyDown(keyForAction("negative", true, false), 0);
    step(30);
    EXPECT_EQ(menu()->childViewControllers()->count(), 0u);
}

} // namespace
