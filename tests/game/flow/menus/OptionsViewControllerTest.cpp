// The options page, opened from the status menu over the demo village: the settings the rows
// show and store, the debug rows and their gifts, the hidden key sequences typed on the keys,
// the volumes, the key configuration, the rows hidden for a phone, and the map on the clipboard.
#include "game/menus/OptionsViewController.h"

#include <functional>

#include "app/Achievement.h"
#include "app/MainLoop.h"
#include "app/ScorePlatform.h"
#include "app/input/KeyConfigurationCategoryCell.h"
#include "app/input/KeyConfigurationViewController.h"
#include "app/platform/GameCenterDelegate.h"
#include "foundation/KFClipboard.h"
#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "game/menus/OptionsKeySequences.h"
#include "game/world/TileMap.h"
#include "support/ControllerTestSupport.h"
#include "support/KeyboardTestSupport.h"
#include "support/RulesTestSupport.h"
#include "support/StatusMenuTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUResponder.h"
#include "ui/KUScrollView.h"
#include "ui/KUSlider.h"
#include "ui/KUSwitch.h"
#include "ui/KUTableView.h"

namespace {

using menutest::Owned;
using menutest::SoundCounter;
using menutest::text;

// F13: bound to nothing and in no sequence.
const u32 kNeutralKey = 105;
// Removed before and after each test, so that none starts from another's values. "letterDuration"
// is not among them: a test that depends on the pace sets it itself.
const char* const kTouchedSettings[] = {"cheatMenuEnabled", "gameboyMode", "soundEffectVolume", "musicVolume",
                                        "cheatAutoBattle"};

// "" when the tree read from JSON holds the map's values, else the path of the first difference.
// JSON keeps no difference between 14 and 14.0, so numbers compare by value, and data comes back
// as its base64 text.
std::string sameTree(const KFObject* a, const KFObject* b, const std::string& path = "") {
    // The order of the arguments matters: a is the tree read back from JSON, b the live one. Data
    // on the left or a string on the right does not match this way.
    if (a && b && a->objectType() == KFObjectTypeString && b->objectType() == KFObjectTypeData)
        return text(*static_cast<const KFString*>(a)) == text(static_cast<const KFData*>(b)->base64String()) ? "" : path;
    // Catches a value missing on either side as well as two different kinds; a difference at the
    // root, whose path is empty, is reported as "/".
    if (!a || !b || a->objectType() != b->objectType())
        return path.empty() ? "/" : path;
    if (a->objectType() == KFObjectTypeNumber)
        return a->doubleValue() == b->doubleValue() ? "" : path;
    if (a->objectType() == KFObjectTypeArray) {
        auto* left = static_cast<const KFArray*>(a);
        auto* right = static_cast<const KFArray*>(b);
        // The sign "#" after the path means that the counts differ, so the elements were not
        // compared.
        if (left->count() != right->count())
            return path + "#";
        for (u32 i = 0; i < left->count(); i++) {
            // Goes down depth first and stops at the first difference; a result such as "/3/0"
            // means the first element of the fourth.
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
        // Equal counts are needed because the loop walks the left side's keys alone; an extra key
        // on the right would otherwise go unseen.
        if (keys.count() != right->allKeys().count())
            return path + "{}";
        for (u32 i = 0; i < keys.count(); i++) {
            KFObject* key = keys.objectAtIndex(i);
            std::string found = sameTree(left->objectForKey(key), right->objectForKey(key),
                                         path + "/" + text(key->description()));
            if (!found.empty())
                return found;
        }
        return "";
    }
    // Whatever is no number, array or dictionary, plain strings among them, is compared by its own
    // isEqual.
    return a->isEqual(b) ? "" : path;
}

// The phone's options: the window-mode and key-configuration rows are not there.
class PhoneOptionsViewController : public OptionsViewController {
public:
    // The page asks this virtual method which rows to show, so the phone's layout can be tested on
    // a desktop.
    bool showsDesktopRows() const override { return false; }
};

// An application whose main window is the test's, so that its achievement popups open in a
// window of their own in front of it, as in the game.
class PopupApplication : public gametest::CountingApplication {
public:
    KUWindow* mainWindow() override { return window; }
    // Borrowed from the fixture and null until the test sets it.
    KUWindow* window = nullptr;
};

// Opens the options page from the village's menu, and keeps settings and volumes from leaking out
// of a test, since both live in shared objects.
class OptionsTest : public menutest::VillageMenuTest {
protected:
    void SetUp() override {
        VillageMenuTest::SetUp();
        // The audio engine is shared by the whole run, so its volumes are noted here and put back
        // in TearDown.
        mSoundVolume = AudioEngine::sharedEngine()->soundVolume();
        mMusicVolume = AudioEngine::sharedEngine()->musicVolume();
        for (const char* key : kTouchedSettings)
            KFSettings::sharedSettings()->removeObjectForKey(KFString(key));
    }
    void TearDown() override {
        // The menu is torn down first, so that settings stored up to that moment are removed too.
        VillageMenuTest::TearDown();
        for (const char* key : kTouchedSettings)
            KFSettings::sharedSettings()->removeObjectForKey(KFString(key));
        AudioEngine::sharedEngine()->setSoundVolume(mSoundVolume);
        AudioEngine::sharedEngine()->setMusicVolume(mMusicVolume);
    }
    // Gives null when the menu does not open, which the tests assert on. The page belongs to the
    // menu, so the pointer is not to be used once the page has been left.
    OptionsViewController* openPage() {
        if (!openMenu())
            return nullptr;
        OptionsViewController* page = menu()->openOptions();
        // The steps let the page finish opening; after them the menu gets the focus, so keys enter
        // where they do in the game.
        step(30);
        makeFirstResponder(menu());
        return page;
    }
    // Null when the page has no view of this name or the view is of another class.
    template <class T> static T* control(OptionsViewController* page, const char* objectID) {
        return dynamic_cast<T*>(page->view()->viewWithObjectID(objectID));
    }
    static std::string title(OptionsViewController* page, const char* objectID) {
        KUButton* button = control<KUButton>(page, objectID);
        // Reads the title of state 0; a button without one gives "<missing>", which matches no
        // expected text.
        KFString* shown = button ? button->title(0) : nullptr;
        return shown ? text(*shown) : "<missing>";
    }
    // A key of no sequence first ends whatever attempt the keys before began.
    static void typeSequence(const u32* codes, u32 count) {
        handleKeyDown(kNeutralKey, 0, 0);
        handleKeyUp(kNeutralKey, 0);
        // Each key is released before the next goes down, and no frame passes between them.
        for (u32 i = 0; i < count; i++) {
            handleKeyDown(codes[i], 0, 0);
            handleKeyUp(codes[i], 0);
        }
    }
    // The sequence comes from the code under test, but its length of 14 is written here and has to
    // change along with it.
    static void typeDebugSequence() { typeSequence(optionskeys::kDebugMenuSequence, 14); }
    // A key held for some frames, as a player holds it.
    void hold(const char* action, int frames) {
        // The action's key is looked up in the current configuration, so the tests do not depend
        // on a certain key.
        u32 key = keyForAction(action, true, false);
        handleKeyDown(key, 0, 0);
        step(frames);
        handleKeyUp(key, 0);
        // After the release two more frames run, so that the layout and the picture show where the
        // hold ended.
        step(2);
    }
    // A view's rectangle in the frame's pixels.
    KFRect pixelRect(KUView* view) const {
        // One scale serves both directions, taken from the widths. With a drawable 960 pixels wide
        // and a window of 480 points it would be 2, and a view at x = 10 would start at pixel 20.
        float scale = float(GLTestContext::width) / mWindow->size().width;
        KFRect r = view->convertRectToView(KFMakeRect(0, 0, view->size().width, view->size().height), mWindow);
        return KFMakeRect(r.origin.x * scale, r.origin.y * scale, r.size.width * scale, r.size.height * scale);
    }

    float mSoundVolume = 1;
    float mMusicVolume = 1;
};

TEST_F(OptionsTest, TheTextSpeedSliderShowsAndStoresTheLetterPace) {
    // The slider shows 1 - duration / 0.05, held at 0 from below: 0.01 gives 0.8 and 0.025 gives
    // 0.5, while 0.08 would give -0.6 and shows 0.
    const struct {
        float letterDuration;
        float slider;
    } shown[] = {{0.01f, 0.8f}, {0.05f, 0.0f}, {0.0f, 1.0f}, {0.025f, 0.5f}, {0.08f, 0.0f}};
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    KUSlider* slider = control<KUSlider>(page, "textSpeedSlider");
    ASSERT_NE(slider, nullptr);
    for (const auto& row : shown) {
        SCOPED_TRACE(row.letterDuration);
        KFSettings::sharedSettings()->setFloatForKey(row.letterDuration, KFString("letterDuration"));
        // The setting is changed behind the page's back, so the page has to be told to read it
        // again.
        page->refresh();
        EXPECT_NEAR(slider->value(), row.slider, 1e-6);
    }
    // The way back: 0.05 * (1 - 0.25) = 0.0375 is stored. The value is set in code, so the event
    // that a drag would bring is sent by hand.
    slider->setValue(0.25f);
    slider->sendActionsForControlEvents(KUControlEventValueChanged);
    EXPECT_NEAR(KFSettings::sharedSettings()->floatForKey(KFString("letterDuration")), 0.0375f, 1e-7);
}

// Held to either end by the keys, each knob stays on its track: in the layout and in the frame,
// where the knob covers the track's last points and nothing of it shows past the track's end.
TEST_F(OptionsTest, TheKnobsStayOnTheirTracksAtBothEnds) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    // The knob may have either of these two colours; a pixel near one of them counts as knob.
    const Rgba knobs[] = {{236, 236, 240, 255}, {176, 208, 255, 255}};
    auto isKnob = [&](int x, int y) {
        for (const Rgba& colour : knobs) {
            if (pixelNear(x, y, colour, 8))
                return true;
        }
        return false;
    };
    for (const char* name : {"soundEffectsVolumeSlider", "musicVolumeSlider", "textSpeedSlider"}) {
        KUSlider* slider = control<KUSlider>(page, name);
        ASSERT_NE(slider, nullptr);
        makeFirstResponder(slider);
        for (const char* action : {"left", "right"}) {
            SCOPED_TRACE(std::string(name) + " held " + action);
            bool left = std::string(action) == "left";
            // Long enough to cross the whole track: the second hold starts at the left end and has
            // to arrive at the right one.
            hold(action, 150);
            ASSERT_FLOAT_EQ(slider->value(), left ? 0.0f : 1.0f);
            KFRect track = slider->trackView()->frame();
            KFRect nub = slider->nubView()->frame();
            EXPECT_GE(nub.origin.x, track.origin.x - 0.01f);
            EXPECT_LE(nub.origin.x + nub.size.width, track.origin.x + track.size.width + 0.01f);
            KFRect bar = pixelRect(slider->trackView());
            int y = int(bar.origin.y + bar.size.height / 2);
            // The outermost pixel that still belongs to the track; on the right that is one less
            // than the sum of origin and width.
            int end = left ? int(bar.origin.x) : int(bar.origin.x + bar.size.width) - 1;
            // Turns the two probes around with the side. With a left end at 100 the pixel at 105
            // must be knob and the one at 98 must not.
            int inward = left ? 1 : -1;
            EXPECT_TRUE(isKnob(end + 5 * inward, y)) << "the knob covers the track's end";
            EXPECT_FALSE(isKnob(end - 2 * inward, y)) << "the knob shows past the track's end";
        }
    }
}

// With the column scrolled to its end (its scroll bar showing), every switch in view is drawn
// whole: its right edge is the track's outline, not cut off or under the bar.
TEST_F(OptionsTest, TheSwitchesShowWholeBesideTheColumnsScrollBar) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    makeFirstResponder(page);
    // More presses than are needed to reach the last rows; the assertion after the loop makes sure
    // that the column did scroll.
    for (int i = 0; i < 12; i++) {
        press("down");
        step(20);
    }
    KUScrollView* column = page->optionsGroupScrollView();
    ASSERT_GT(column->contentOffset().y, 0.0f) << "the column scrolled";
    // The column's visible part: its frame (its own rectangle starts at the scrolled content).
    float scale = float(GLTestContext::width) / mWindow->size().width;
    KFRect visible = column->superview()->convertRectToView(column->frame(), mWindow);
    KFRect shown = KFMakeRect(visible.origin.x * scale, visible.origin.y * scale, visible.size.width * scale,
                              visible.size.height * scale);
    const Rgba outline{24, 20, 37, 255};
    int checked = 0;
    for (const char* name : {"retroGraphicsSwitch", "retroMusicSwitch", "visibleMonstersSwitch", "fullScreenSwitch",
                             "virtualControllerSwitch"}) {
        KUSwitch* toggle = control<KUSwitch>(page, name);
        ASSERT_NE(toggle, nullptr);
        KFRect r = pixelRect(toggle);
        // A switch that is hidden or not wholly inside the visible part has no full picture to
        // check, so it is passed over.
        if (toggle->isHidden() || r.origin.y < shown.origin.y || r.origin.y + r.size.height > shown.origin.y + shown.size.height)
            continue;
        SCOPED_TRACE(name);
        checked++;
        // Twelve pixels at the column's right edge must stay free of the switch.
        EXPECT_LE(r.origin.x + r.size.width, shown.origin.x + shown.size.width - 6 * 2) << "clear of the scroll bar";
        // The last pixel column of the switch; at half its height the outline's colour must stand
        // there, which a switch cut off at the right would not show.
        int right = int(r.origin.x + r.size.width) - 1;
        EXPECT_TRUE(pixelNear(right, int(r.origin.y + r.size.height / 2), outline, 2));
    }
    // Keeps the test from passing with nothing checked, should the loop pass over all the
    // switches.
    EXPECT_GE(checked, 2);
}

// On and off read apart at a glance: the track's green shows beside the nub of a switch that is
// on, and none of it shows on a switch that is off.
TEST_F(OptionsTest, OnlyASwitchThatIsOnShowsGreen) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    KUSwitch* toggle = control<KUSwitch>(page, "retroGraphicsSwitch");
    ASSERT_NE(toggle, nullptr);
    const Rgba green{64, 176, 88, 255};
    // On comes twice, so that the green must also return after it has gone.
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        // Switched without animation, so that two frames are enough for the final picture.
        toggle->setOn(on, false);
        step(2);
        // Writes the pictures to the folder named by KVX_FRAME_DIR; without that variable the test
        // runs the same and writes nothing.
        if (const char* folder = getenv("KVX_FRAME_DIR"))
            writeDrawableToPNG((std::string(folder) + "/options-switch-" + (on ? "on" : "off") + ".png").c_str(), 480,
                               320);
        KFRect r = pixelRect(toggle);
        // Counts the green pixels of the whole rectangle: more than a quarter of its area when on,
        // not a single one when off.
        int lit = 0;
        for (int y = int(r.origin.y); y < int(r.origin.y + r.size.height); y++)
            for (int x = int(r.origin.x); x < int(r.origin.x + r.size.width); x++)
                lit += bool(pixelNear(x, y, green, 8));
        if (on)
            EXPECT_GT(lit, int(r.size.width * r.size.height) / 4);
        else
            EXPECT_EQ(lit, 0);
    }
}

// The default pace is the slider's slowest place, so a press there changes nothing, and every
// change of the pace moves the knob.
TEST_F(OptionsTest, EveryTextSpeedTheKeysStoreMovesTheKnob) {
    // Starts from a known pace at the slowest end, where the slider stands at 0.
    KFSettings::sharedSettings()->setFloatForKey(0.05f, KFString("letterDuration"));
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    KUSlider* slider = control<KUSlider>(page, "textSpeedSlider");
    ASSERT_NE(slider, nullptr);
    makeFirstResponder(slider);
    // Both values are read afresh at each call, the pace from the settings and the knob from the
    // layout, so they can be compared before and after a hold.
    auto pace = [] { return KFSettings::sharedSettings()->floatForKey(KFString("letterDuration")); };
    auto knob = [&] { return slider->nubView()->frame().origin.x; };
    // The first hold pushes against the slowest end and so can change nothing. The later ones go
    // out, part of the way back, to the fast end and home again, with one more press at the end.
    const struct {
        const char* action;
        int frames;
    } presses[] = {{"left", 4}, {"right", 20}, {"left", 6}, {"right", 150}, {"left", 150}, {"left", 4}};
    for (const auto& p : presses) {
        SCOPED_TRACE(std::string(p.action) + " for " + std::to_string(p.frames));
        float paceBefore = pace();
        float knobBefore = knob();
        hold(p.action, p.frames);
        // A hold that leaves the pace alone demands nothing here; the check on the slider's value
        // below applies in either case.
        if (pace() != paceBefore)
            EXPECT_NE(knob(), knobBefore) << "the pace went from " << paceBefore << " to " << pace();
        // The same rule as when the page opens: a stored pace of 0.03 has to stand at 1 - 0.6 =
        // 0.4.
        EXPECT_NEAR(slider->value(), 1.0f - pace() / 0.05f, 1e-5) << "the knob shows the stored pace";
    }
    EXPECT_FLOAT_EQ(pace(), 0.05f) << "back at the slowest end, the default pace";
    // This setting is not in kTouchedSettings, so the test removes it itself.
    KFSettings::sharedSettings()->removeObjectForKey(KFString("letterDuration"));
}

// Down after Down walks the whole page: the column scrolls so that the focused row shows.
TEST_F(OptionsTest, DownWalksToTheLastRowAndTheColumnScrollsToShowIt) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    makeFirstResponder(page);
    auto* column = control<KUScrollView>(page, "optionsGroupScrollView");
    ASSERT_NE(column, nullptr);
    u32 down = keyForAction(KFString("down"), true, false);
    // The steps after each press let the scrolling settle before the next one moves the focus on.
    for (int i = 0; i < 12; i++) {
        handleKeyDown(down, 0, 0);
        handleKeyUp(down, 0);
        step(20);
    }
    auto* focused = dynamic_cast<KUView*>(firstResponder());
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->isDescendantOfView(column));
    // In the column's own coordinates, which move along with the content; that is why the row is
    // compared with the content offset and not with 0.
    KFRect rect = focused->convertRectToView(KFMakeRect(0, 0, focused->size().width, focused->size().height), column);
    float top = column->contentOffset().y;
    EXPECT_GT(top, 0.0f) << "the column scrolled";
    // Half a point of slack at either end; in between the focused row must lie whole inside the
    // visible part.
    EXPECT_GE(rect.origin.y, top - 0.5f);
    EXPECT_LE(rect.origin.y + rect.size.height, top + column->size().height + 0.5f);
    // Finds the row around the focused control, as the focus sits on a control inside the row and
    // not on the row itself.
    std::string row = "<none>";
    for (const char* name : {"visibleMonstersView", "fullScreenView", "keyConfigurationView", "achievementsView",
                             "virtualControllerView"}) {
        KUView* each = control<KUView>(page, name);
        if (each && focused->isDescendantOfView(each))
            row = name;
    }
    // Either of these two rows is accepted as the end of the walk.
    EXPECT_TRUE(row == "virtualControllerView" || row == "achievementsView") << "the walk ends in " << row;
}

TEST_F(OptionsTest, TheGoldGiftDoublesTheGoldUpToAHundredThousand) {
    // The gift equals the gold but stops at 100000 in all: 60000 gets 40000 and not 60000. An
    // empty purse gets 1, as doubling nothing would never start, and a party already above the
    // limit gets 0 and loses nothing.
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
        // The gold was set without the page knowing, and the label must show the new gift before
        // the button is pressed.
        page->refreshDebugLabels();
        EXPECT_EQ(title(page, "debugGiveGoldButton"), row.shown);
        // Sent straight to the page, so the gift works here although the debug rows have not been
        // unlocked.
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
    // The leader has just reached 448, the total for level 8, which proves that the gift is enough
    // and not one point short.
    EXPECT_EQ(member(0)->level(), 8);
    EXPECT_EQ(member(1)->experience(), 198) << "every active member gains it";
    // At the table's last level the next one needs 0x7fffffff: far more than ten million.
    Owned<Combatant> veteran(rulestest::combatantFromText(
        "{\"name\": \"Old\", \"class\": \"Harlo\", \"level\": 20, \"experience\": 2135483647}"));
    // 2147483647 - 2135483647 = 12000000, which lies above the limit of ten million, so the gift
    // must be 0 and not a part of it.
    ASSERT_EQ(veteran->experienceForNextLevel() - veteran->experience(), 12000000);
    // With both members inactive the veteran is the one active member and so the leader whose need
    // is measured.
    Party::sharedParty()->setCombatantActive(member(1), false);
    Party::sharedParty()->setCombatantActive(member(0), false);
    Party::sharedParty()->addCombatant(veteran.get(), true);
    page->refreshDebugLabels();
    EXPECT_EQ(title(page, "debugGiveExperienceButton"), "+0 XP");
    s32 before = veteran->experience();
    page->performAction(control<KUButton>(page, "debugGiveExperienceButton"), KUControlEventPerformAction);
    // Pressing the button at "+0 XP" must leave the experience as it was.
    EXPECT_EQ(veteran->experience(), before);
}

TEST_F(OptionsTest, TheDebugSequenceShowsTheDebugRowsOnceAndTwiceRemovesTheSetting) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    KUScrollView* column = page->optionsGroupScrollView();
    KUView* firstDebugRow = page->view()->viewWithObjectID("debugGiveExperienceView");
    KUView* lastRow = page->view()->viewWithObjectID("debugPerformanceView");
    ASSERT_TRUE(firstDebugRow->isHidden());
    // The height without the debug rows; it tells where they must begin and what must come back
    // when they go.
    float plainHeight = column->contentSize().height;
    typeDebugSequence();
    EXPECT_TRUE(KFSettings::sharedSettings()->boolForKey(KFString("cheatMenuEnabled")));
    EXPECT_FALSE(firstDebugRow->isHidden());
    EXPECT_FALSE(page->view()->viewWithObjectID("editMapButton")->isHidden());
    EXPECT_EQ(firstDebugRow->frame().origin.y, plainHeight) << "the debug rows follow the others";
    // The content ends right at the last debug row, so the column can be scrolled to it and no
    // further.
    EXPECT_EQ(column->contentSize().height, lastRow->frame().origin.y + lastRow->size().height);
    typeDebugSequence();
    // Looked up as an object, because a stored false would read the same as no setting through
    // boolForKey.
    EXPECT_EQ(KFSettings::sharedSettings()->objectForKey(KFString("cheatMenuEnabled")), nullptr);
    EXPECT_TRUE(firstDebugRow->isHidden());
    EXPECT_EQ(column->contentSize().height, plainHeight);
}

// The key after a typed sequence is the page's again: the cancel key leaves it.
TEST_F(OptionsTest, TheHandheldSequenceTogglesItsSettingAndTheNextKeyActsAsEver) {
    ASSERT_NE(openPage(), nullptr);
    // The second round switches the mode back off, and here false is stored, unlike the debug
    // setting, which is removed.
    for (bool expected : {true, false}) {
        typeSequence(optionskeys::kHandheldModeSequence, 8);
        KFObject* stored = KFSettings::sharedSettings()->objectForKey(KFString("gameboyMode"));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->boolValue(), expected);
    }
    // The key is looked up and typed right after the sequence, with no neutral key between, so a
    // sequence that still held on to the keys would swallow it.
    const u32 negative = keyForAction("negative", true, false);
    handleKeyDown(negative, 0, 0);
    handleKeyUp(negative, 0);
    step(30);
    EXPECT_EQ(menu()->childViewControllers()->count(), 0u);
}

TEST_F(OptionsTest, TheSoundVolumeChangesOnReleaseAndTheMusicDuringTheDrag) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    KUSlider* sound = control<KUSlider>(page, "soundEffectsVolumeSlider");
    KUSlider* music = control<KUSlider>(page, "musicVolumeSlider");
    ASSERT_NE(sound, nullptr);
    // The sound slider reports at the end of a drag and the music slider all the way through it,
    // which is why the two get different events below.
    EXPECT_FALSE(sound->isContinuous());
    EXPECT_TRUE(music->isContinuous());
    SoundCounter sounds({"sfxMenuSelect"});
    sound->setValue(0.3f);
    // Both events go out in one call, as at the end of a drag; the volume is applied and stored,
    // and the sample sound is heard once.
    sound->sendActionsForControlEvents(KUControlEventValueChanged | KUControlEventTouchUpInside);
    EXPECT_FLOAT_EQ(AudioEngine::sharedEngine()->soundVolume(), 0.3f);
    EXPECT_FLOAT_EQ(KFSettings::sharedSettings()->floatForKey(KFString("soundEffectVolume")), 0.3f);
    EXPECT_EQ(sounds.played(), 1u);
    music->setValue(0.4f);
    // No release is sent for the music: the change of the value alone must reach the engine and
    // the settings.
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
    // Asking for the view makes sure it is loaded before the categories are filled in, as no frame
    // has run since the screen was opened.
    keys->view();
    keys->reloadCategories(0);
    KFArray* actions = keys->selectedCategoryActions();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->count(), 8u);
    // The name that the settings keep for the category; the player is shown a title in its place.
    EXPECT_EQ(text(keys->selectedCategoryName()), "-");
    // Closed without animation, so that nothing is left open over the page for TearDown.
    page->dismissAllViewControllers(false);
}

// The key configuration speaks the player's words: its category reads "Keys", and the line over
// the bindings names the category and the selected action by their titles, never by the names
// the settings keep.
TEST_F(OptionsTest, TheKeyConfigurationShowsTitlesNotSettingsNames) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    page->performAction(control<KUButton>(page, "keyConfigurationButton"), KUControlEventPerformAction);
    auto* keys = dynamic_cast<KeyConfigurationViewController*>(page->topChildViewController());
    ASSERT_NE(keys, nullptr);
    // Unlike the test before, this one lets frames run, since the table's cell is asked for below.
    step(10);
    if (const char* folder = getenv("KVX_FRAME_DIR"))
        writeDrawableToPNG((std::string(folder) + "/options-keys.png").c_str(), 480, 320);
    ASSERT_NE(keys->categoryTableView(), nullptr);
    auto* category = dynamic_cast<KeyConfigurationCategoryCell*>(
        keys->categoryTableView()->cellAtCoordinate(KUMakeTableCoordinate(0, 0), true));
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(text(category->title()), "Keys");
    ASSERT_NE(keys->bindingLabel(), nullptr);
    const struct {
        s32 row;
        const char* line;
    } rows[] = {{0, "Keys: Action"}, {1, "Keys: Cancel"}, {3, "Keys: Run"}};
    // Choosing a row must rewrite the line as "category: action"; row 2 is left out, so the rows
    // are not simply counted through.
    for (const auto& row : rows) {
        keys->reloadActions(row.row);
        EXPECT_EQ(text(keys->bindingLabel()->text()), row.line);
    }
    page->dismissAllViewControllers(false);
}

// Opened with the keys, the key configuration stands whole over the menu (its buttons drawn,
// not hidden under the menu's footer), its first key row has the focus and the focus mark, and
// the first confirm edits that row instead of closing the screen.
TEST_F(OptionsTest, TheKeyConfigurationOpensWholeWithTheFocusMarkOnTheFirstKeyRow) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    makeFirstResponder(page);
    KUButton* row = control<KUButton>(page, "keyConfigurationButton");
    // Walks down until the row has the focus and gives up after 12 presses; the assertion behind
    // the loop tells the two ends apart.
    for (int i = 0; i < 12 && firstResponder() != row; i++) {
        press("down");
        step(20);
    }
    ASSERT_EQ(firstResponder(), row);
    // Opens the screen by key and not through performAction, because the test is about where the
    // focus lands after that.
    press("positive");
    step(10);
    auto* keys = dynamic_cast<KeyConfigurationViewController*>(page->topChildViewController());
    ASSERT_NE(keys, nullptr);
    // The window's own rectangle in pixels, the measure that each part's four edges are held
    // against.
    KFRect screen = pixelRect(mWindow);
    for (const char* name : {"categoryTableView", "actionTableView", "bindingTableView", "bindingLabel",
                             "mapControllerButton", "defaultButton", "okayButton", "dismissButton"}) {
        KUView* part = keys->view()->viewWithObjectID(name);
        ASSERT_NE(part, nullptr) << name;
        KFRect r = pixelRect(part);
        EXPECT_TRUE(r.origin.x >= screen.origin.x && r.origin.y >= screen.origin.y &&
                    r.origin.x + r.size.width <= screen.origin.x + screen.size.width &&
                    r.origin.y + r.size.height <= screen.origin.y + screen.size.height)
            << name << " lies outside the screen";
    }
    // The OK button's plate, beside its title, is drawn on top.
    KFRect okay = pixelRect(keys->view()->viewWithObjectID("okayButton"));
    // Twelve pixels in from the left edge, so that the probe hits the plate and not the title's
    // letters.
    EXPECT_TRUE(pixelNear(int(okay.origin.x) + 12, int(okay.origin.y + okay.size.height / 2), {51, 71, 140, 255}, 3));

    EXPECT_EQ(firstResponder(), keys->actionTableView());
    KUView* mark = keys->focusMarkView();
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isHidden());
    KUTableCell* first = keys->actionTableView()->selectedCellAtIndex(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tableCoordinate().row, 0);
    // The mark is a view of its own laid over the cell, so its left edge, top and width must agree
    // with the cell's to within half a pixel.
    KFRect framed = pixelRect(mark);
    KFRect cell = pixelRect(first);
    EXPECT_NEAR(framed.origin.x, cell.origin.x, 0.5f);
    EXPECT_NEAR(framed.origin.y, cell.origin.y, 0.5f);
    EXPECT_NEAR(framed.size.width, cell.size.width, 0.5f);
    // The middle of the cell's top edge, where the mark's border runs.
    EXPECT_TRUE(pixelNear(int(cell.origin.x + cell.size.width / 2), int(cell.origin.y), {249, 175, 20, 255}, 3))
        << "the mark's gold edge is drawn";

    press("positive");
    step(10);
    // Still a child of the page: the confirm went to the row and not to a button that closes the
    // screen.
    EXPECT_EQ(keys->parentViewController(), page) << "the first confirm does not close the screen";
    EXPECT_EQ(keys->remapMode(), (u32)KeyConfigurationViewController::RemapAction);
    // Ends the remapping begun by the confirm, so that the screen is dismissed with no row waiting
    // for a key.
    handleKeyDown(53, 0, 0);
    handleKeyUp(53, 0);
    step(2);
    EXPECT_EQ(keys->remapMode(), 0u);
    page->dismissAllViewControllers(false);
}

TEST_F(OptionsTest, WithoutTheDesktopRowsTheOthersCloseUp) {
    // Built by itself, without menu or window; loading the view and refreshing it are enough to
    // lay out the rows.
    Owned<PhoneOptionsViewController> phone(new PhoneOptionsViewController());
    phone->view();
    phone->refresh();
    KUView* above = phone->view()->viewWithObjectID("visibleMonstersView");
    KUView* below = phone->view()->viewWithObjectID("achievementsView");
    EXPECT_TRUE(phone->view()->viewWithObjectID("fullScreenView")->isHidden());
    EXPECT_TRUE(phone->view()->viewWithObjectID("keyConfigurationView")->isHidden());
    // The lower row starts exactly where the upper one ends, so the two hidden rows leave no gap.
    EXPECT_EQ(below->frame().origin.y, above->frame().origin.y + above->size().height);
    Owned<OptionsViewController> desktop(new OptionsViewController());
    desktop->view();
    desktop->refresh();
    KUView* desktopBelow = desktop->view()->viewWithObjectID("achievementsView");
    // The counter-check: with the desktop rows shown the same row lies further down, so the method
    // really changes the layout.
    EXPECT_GT(desktopBelow->frame().origin.y, below->frame().origin.y);
}

TEST_F(OptionsTest, TheMapGoesOnTheClipboardAsJsonThatReadsBackAsTheMap) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    // Typed first because the map button belongs to what the debug sequence brings out.
    typeDebugSequence();
    page->performAction(page->view()->viewWithObjectID("editMapButton"), KUControlEventPerformAction);
    KFClipboard* clipboard = KFClipboard::clipboardWithName(KFString("vlmap"));
    ASSERT_NE(clipboard, nullptr);
    auto* json = dynamic_cast<KFString*>(clipboard->objectForType(KFString("public.utf8-plain-text")));
    ASSERT_NE(json, nullptr);
    // Takes the length in bytes, which for UTF-8 text can be more than the number of characters.
    KFData data(json->cString(), json->byteLength());
    Owned<KFObject> parsed(propertyListWithData(&data));
    ASSERT_NE(parsed.get(), nullptr);
    KFDictionary expected = mGame->tileMap()->stateDictionary();
    // The parsed tree comes first, as sameTree expects; an empty result means no difference, and
    // otherwise the failure prints the path to it.
    EXPECT_EQ(sameTree(parsed.get(), &expected), "");
}

// The file in the test's own Library folder holds the change once the page has gone, before the
// delayed save that the change scheduled would have run.
TEST_F(OptionsTest, ClosingThePageWritesTheSettingsFile) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    KFSettings* settings = KFSettings::sharedSettings();
    // The getter lends its object while Owned releases what it holds, so the retain below evens
    // this out. Nothing may be stored yet, hence the check for null.
    Owned<KFObject> letters(settings->objectForKey(KFString("letterDuration")));
    if (letters.get())
        letters->retain();
    KUSlider* slider = control<KUSlider>(page, "textSpeedSlider");
    ASSERT_NE(slider, nullptr);
    slider->setValue(0.25f);
    slider->sendActionsForControlEvents(KUControlEventValueChanged);
    // Shows that the change is still waiting to be written, or the check after closing would prove
    // nothing.
    ASSERT_TRUE(settings->hasUnsavedChanges());
    page->keyDown(keyForAction("negative", true, false), 0);
    step(30);
    ASSERT_EQ(menu()->childViewControllers()->count(), 0u);
    EXPECT_FALSE(settings->hasUnsavedChanges());
    // Closing has done the delayed save's work, so none may remain scheduled.
    EXPECT_FALSE(settings->isSavePending());
    // The file is written in the background, so the test waits for it before reading.
    KFFileSystem::waitForPendingWrites();
    Owned<KFDictionary> written(dictionaryWithPropertyListFile(KFSettings::settingsFilePath(), false));
    ASSERT_NE(written.get(), nullptr);
    EXPECT_NEAR(written->floatForKey("letterDuration"), 0.0375f, 1e-7);
    // Puts back the pace found at the start, since TearDown does not take care of this setting.
    settings->setObjectForKey(letters.get(), KFString("letterDuration"));
}

// An achievement earned earlier in the run has shown its popup in a window of its own over the
// game. The achievements screen opened from the options and left with the cancel key or the
// pad's cancel button gives the keys back to the options, which go on answering them.
TEST_F(OptionsTest, AfterAnEarnedAchievementTheOptionsAnswerTheKeysAgainOnceTheAchievementsAreLeft) {
    ScorePlatform* platform = new ScorePlatform();
    ScorePlatform::setSharedPlatform(platform);
    // The class keeps the shared platform, so the test gives up its own reference.
    platform->release();
    // Lets SDL deliver pad events though the test's window may not have the system's focus; it is
    // set before the joystick subsystem starts.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // Hands the events waiting in SDL's queue to the game; without it a press on the pad would
    // stay in the queue unseen.
    auto pump = [] {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            handlePlatformInputEvent(event);
    };
    pump();
    VirtualPad pad = VirtualPad::gamepad("Kolvex Test Pad");
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    // Lets the game learn of the pad that was just attached before any button is used.
    pump();
    keytest::KeyboardInHand keyboard;
    PopupApplication* application = new PopupApplication();
    // The popup opens in relation to the main window, so the window is set before the achievement
    // is reported.
    application->window = mWindow;
    Achievement* earned = new Achievement(KFString("1craft"));
    application->achievementUnlocked(earned);
    earned->release();

    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    makeFirstResponder(page);
    KUButton* row = control<KUButton>(page, "achievementsButton");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->isEnabled());
    // The same walk for both devices: each entry takes the key and the button that mean the same
    // and uses its own one of the two.
    struct {
        const char* name;
        std::function<void(SDL_Keycode key, int button)> press;
    } hands[] = {
        {"keyboard", [&](SDL_Keycode key, int) { keytest::typeKey(key); }},
        {"pad",
         [&](SDL_Keycode, int button) {
             // A press and a release pumped together could fall into one frame, so two frames run
             // while the button is down.
             pad.button(button, true);
             pump();
             step(2);
             pad.button(button, false);
             pump();
         }},
    };
    // True when the focus lies on a view inside the options, whichever one it is.
    auto inPage = [&] {
        KUView* focused = dynamic_cast<KUView*>(firstResponder());
        return focused && focused->isDescendantOfView(page->view());
    };
    for (const auto& hand : hands) {
        SCOPED_TRACE(hand.name);
        // The second device starts from where the first left the focus and has to find the row
        // again by itself.
        for (int i = 0; i < 14 && firstResponder() != row; i++) {
            hand.press(SDLK_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            step(20);
        }
        ASSERT_EQ(firstResponder(), row);
        // On this pad B confirms and A cancels, matching Return and Escape.
        hand.press(SDLK_RETURN, SDL_CONTROLLER_BUTTON_B);
        step(40);
        // Asserted, because the cancel below would leave the options themselves if the screen had
        // not opened.
        ASSERT_NE(GameCenterDelegate::sharedGameCenterDelegate()->serviceScreen(), nullptr) << "the achievements show";
        hand.press(SDLK_ESCAPE, SDL_CONTROLLER_BUTTON_A);
        step(40);
        EXPECT_EQ(GameCenterDelegate::sharedGameCenterDelegate()->serviceScreen(), nullptr) << "and are left";
        EXPECT_TRUE(inPage()) << "the focus is back in the options";
        hand.press(SDLK_UP, SDL_CONTROLLER_BUTTON_DPAD_UP);
        step(20);
        // Having the focus back is not enough: the keys must reach the options, which is shown by
        // the focus moving off the row.
        EXPECT_TRUE(inPage() && firstResponder() != row) << "the next key moves it";
    }
    // And cancel leaves the options as ever.
    keytest::typeKey(SDLK_ESCAPE);
    step(40);
    // The options are closed as well: no child is left over the menu.
    EXPECT_EQ(menu()->childViewControllers()->count(), 0u);
    application->release();
    // The pad goes before the last pump, so that its removal is handled here and not by a later
    // test.
    pad.detach();
    pump();
}

TEST_F(OptionsTest, NegativeLeavesThePage) {
    OptionsViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    // Sent straight to the page, so this holds whatever has the focus; the steps then let the page
    // finish leaving.
    page->keyDown(keyForAction("negative", true, false), 0);
    step(30);
    EXPECT_EQ(menu()->childViewControllers()->count(), 0u);
}

} // namespace
