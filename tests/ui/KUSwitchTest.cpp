#include "ui/KUSwitch.h"

#include <algorithm>
#include <string>

#include "foundation/KFDictionary.h"
#include "graphics/KGTexture.h"
#include "support/ControlTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/UITestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUSlider.h"
#include "ui/KUViewClassRegistry.h"

namespace {

// The switch's images come from the shipped resources (a 14-point nub on a 28 x 14 track,
// dark on the left and lit on the right, so the nub rests at 0 when on and at 14 when off),
// so every test runs on the
// GL context.
class KUSwitchTest : public UIDrawingTest {};

const u32 kLeftArrow = 0x7B;
const u32 kRightArrow = 0x7C;

u32 positiveKey() {
    for (u32 code = 0; code < 0x80; code++) {
        if (isKeyForAction(code, "positive") && !isKeyForAction(code, "left") && !isKeyForAction(code, "right")) {
            return code;
        }
    }
    return 0xFFFF;
}

// A laid-out switch inside a recording superview (which hears what the switch passes on).
struct Fixture {
    RecordingView* parent = new RecordingView();
    KUSwitch* view = new KUSwitch();
    EventRecorder recorder;
    MessageCounter messages{"KFMessageSwitchValueChanged"};
    Fixture() {
        parent->addSubview(view);
        view->release();
        view->addTarget(&recorder);
        view->setSize(28, 14);
        view->layoutIfNeeded();
    }
    ~Fixture() {
        messages.stop();
        parent->release();
    }
    long valueEvents() const {
        return std::count(recorder.events.begin(), recorder.events.end(), u32(KUControlEventValueChanged));
    }
    void step(int frames) {
        for (int i = 0; i < frames; i++) {
            view->update(1.0f / 60.0f);
        }
    }
    void tap() {
        KUTouch* touch = beginTouch(view, 10, 10);
        endTouch(touch);
    }
    float nubX() const { return view->nubView()->origin().x; }
};

TEST_F(KUSwitchTest, ANewSwitchIsOnAndASetWithoutAnimationIsSilent) {
    Fixture f;
    EXPECT_TRUE(f.view->isOn());
    EXPECT_EQ(f.view->onFrame().origin.x, 0.0f);
    EXPECT_EQ(f.view->offFrame().origin.x, 14.0f);
    EXPECT_EQ(f.view->middleFrame().origin.x, 7.0f);
    f.view->setOn(false);
    EXPECT_EQ(f.nubX(), 14.0f);
    EXPECT_EQ(f.view->backgroundView()->image(), KGTexture::textureNamed("KUSwitchBackgroundOff.png"));
    f.view->setOn(true);
    EXPECT_EQ(f.nubX(), 0.0f);
    f.step(20);
    EXPECT_EQ(f.messages.count, 0);
    EXPECT_TRUE(f.recorder.events.empty());
}

TEST_F(KUSwitchTest, ATapSlidesInTwoStepsThenPostsAndSendsOnceEvenWhenUnchanged) {
    Fixture f;
    f.tap();
    EXPECT_FALSE(f.view->isOn());
    EXPECT_FALSE(f.view->isHighlighted());
    EXPECT_TRUE(f.view->isSliding());
    f.step(6);
    EXPECT_NEAR(f.nubX(), 7.0f, 0.5f);
    EXPECT_EQ(f.messages.count, 0);
    f.step(8);
    EXPECT_FALSE(f.view->isSliding());
    EXPECT_EQ(f.nubX(), 14.0f);
    EXPECT_EQ(f.messages.count, 1);
    EXPECT_EQ(f.valueEvents(), 1);
    EXPECT_EQ(f.recorder.events.size(), 1u);
    // The background keeps its image through a slide.
    EXPECT_EQ(f.view->backgroundView()->image(), KGTexture::textureNamed("KUSwitchBackgroundOn.png"));

    f.view->setOn(false, true);
    f.step(14);
    EXPECT_EQ(f.messages.count, 2);
    EXPECT_EQ(f.valueEvents(), 2);
}

TEST_F(KUSwitchTest, TapsDuringASlideEndWithTheNubWhereTheValueSays) {
    // Taps after the first one, by the frame (of 1/60 s) they come in.
    const std::vector<std::vector<int>> rows = {{2}, {9}, {2, 3}, {9, 10}, {2, 9}, {2, 3, 4}};
    for (const auto& taps : rows) {
        Fixture f;
        f.tap();
        bool expected = false;
        for (int frame = 1; frame <= 60; frame++) {
            if (std::find(taps.begin(), taps.end(), frame) != taps.end()) {
                f.tap();
                expected = !expected;
            }
            f.step(1);
        }
        EXPECT_EQ(f.view->isOn(), expected) << taps.size() << " from " << taps[0];
        EXPECT_FALSE(f.view->isSliding());
        EXPECT_EQ(f.view->pendingToggles(), 0);
        EXPECT_EQ(f.nubX(), expected ? 0.0f : 14.0f) << taps.size() << " from " << taps[0];
        EXPECT_GE(f.messages.count, 1);
        EXPECT_EQ(f.messages.count, f.valueEvents());
    }
}

TEST_F(KUSwitchTest, DirectionKeysAreConsumedAndPositiveDuringASlideGoesOn) {
    u32 positive = positiveKey();
    ASSERT_NE(positive, 0xFFFFu);
    Fixture f;
    f.view->keyDown(kRightArrow, 0);
    EXPECT_TRUE(f.view->isOn());
    EXPECT_FALSE(f.view->isSliding());
    f.view->keyDown(kLeftArrow, 0);
    EXPECT_FALSE(f.view->isOn());
    f.view->keyDown(kLeftArrow, 0);
    EXPECT_FALSE(f.view->isOn());
    EXPECT_TRUE(f.parent->downs.empty());
    // During the slide "positive" is no toggle and reaches the view's key handling.
    f.view->keyDown(positive, 0);
    EXPECT_FALSE(f.view->isOn());
    EXPECT_EQ(f.parent->downs.size(), 1u);
    f.view->keyUp(positive, 0);
    EXPECT_TRUE(f.parent->ups.empty());
    f.step(30);
    f.view->keyDown(positive, 0);
    EXPECT_TRUE(f.view->isOn());
    EXPECT_EQ(f.parent->downs.size(), 1u);
}

TEST_F(KUSwitchTest, AValueSetBeforeTheFirstLayoutPlacesTheNubAndArchivesRoundTrip) {
    KFDictionary state;
    state.setBoolForKey(false, "isOn");
    state.setStringForKey("KUSwitch", "class");
    KUView* made = createViewFromDictionary(&state);
    ASSERT_NE(made, nullptr);
    KUSwitch* view = static_cast<KUSwitch*>(made);
    EXPECT_FALSE(view->isOn());
    EXPECT_EQ(view->nubView(), nullptr);
    view->layoutIfNeeded();
    EXPECT_EQ(view->nubView()->origin().x, 14.0f);
    EXPECT_EQ(view->backgroundView()->image(), KGTexture::textureNamed("KUSwitchBackgroundOn.png"));
    EXPECT_TRUE(view->isInternalSubview(view->backgroundView()));
    KFDictionary written = view->stateDictionary();
    EXPECT_FALSE(written.boolForKey("isOn"));
    EXPECT_NE(written.objectForKey("isOn"), nullptr);
    view->setHighlighted(true);
    EXPECT_EQ(view->nubView()->image(), KGTexture::textureNamed("KUSwitchNubHighlighted.png"));
    view->setHighlighted(false);
    EXPECT_EQ(view->nubView()->image(), KGTexture::textureNamed("KUSwitchNub.png"));

    // Released in the middle of a slide, it goes at once.
    view->setOn(true, true);
    view->update(0.05f);
    made->release();
}

TEST_F(KUSwitchTest, TheNubShowsAtEitherEndOverTheBackgroundOnThePixels) {
    KUView* screen = new KUView(0, 0, GLTestContext::width, GLTestContext::height);
    screen->setBackgroundColor(0, 0, 0, 0);
    for (bool on : {true, false}) {
        KUSwitch* view = new KUSwitch();
        view->setSize(28, 14);
        view->setOrigin(0, on ? 0 : 40);
        view->setOn(on);
        screen->addSubview(view);
        view->release();
    }
    screen->updateIfNeeded(true);
    screen->draw();
    writeFrame("switch");
    // On shows the lit half beside the nub, off the dark half: the two states differ.
    const Rgba nub{236, 236, 240, 255}, lit{64, 176, 88, 255}, dark{96, 96, 108, 255};
    EXPECT_TRUE(rectIs(4, 4, 6, 6, nub));
    EXPECT_TRUE(rectIs(18, 4, 6, 6, lit));
    EXPECT_TRUE(rectIs(18, 44, 6, 6, nub));
    EXPECT_TRUE(rectIs(4, 44, 6, 6, dark));
    screen->release();
}

// Searches only one fixture folder of nub images while alive, then puts the earlier paths back.
class OnlySearchPath {
public:
    explicit OnlySearchPath(const std::string& folder) {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        mSaved.addObjectsFromArray(environment->searchPaths(), false);
        environment->removeAllSearchPaths();
        environment->addSearchPath(KFString(folder.c_str()));
    }
    OnlySearchPath(const OnlySearchPath&) = delete;
    OnlySearchPath& operator=(const OnlySearchPath&) = delete;
    ~OnlySearchPath() {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (u32 i = 0; i < mSaved.count(); i++) {
            environment->addSearchPath(*static_cast<KFString*>(mSaved.objectAtIndex(i)));
        }
    }

private:
    KFArray mSaved;
};

// The image a highlighted nub holds, for a new laid-out switch or slider.
template <typename Control> KGTexture* highlightedNub(bool highlighted) {
    Control* control = new Control();
    control->setSize(200, 32);
    control->layoutIfNeeded();
    control->setHighlighted(highlighted);
    KGTexture* image = control->nubView()->image();
    control->release();
    return image;
}

// A game may ship the highlighted nub, only a selected one, or neither: the nub then shows the
// first of them that exists, and the plain nub again once the highlight goes.
TEST_F(KUSwitchTest, TheHighlightedNubFallsBackFromHighlightedToSelectedToThePlainNub) {
    struct Row {
        const char* folder;
        const char* suffix;
    } rows[] = {
        {"nub-highlighted", "Highlighted"},
        {"nub-selected", "Selected"},
        {"nub-plain", ""},
    };
    for (const Row& row : rows) {
        OnlySearchPath paths(uiImagePath(row.folder));
        std::string suffix = std::string(row.suffix) + ".png";
        KGTexture* switchNub = KGTexture::textureNamed(KFString(("KUSwitchNub" + suffix).c_str()));
        KGTexture* sliderNub = KGTexture::textureNamed(KFString(("KUSliderNub" + suffix).c_str()));
        EXPECT_EQ(highlightedNub<KUSwitch>(true), switchNub) << row.folder;
        EXPECT_EQ(highlightedNub<KUSlider>(true), sliderNub) << row.folder;
        EXPECT_EQ(highlightedNub<KUSwitch>(false), KGTexture::textureNamed("KUSwitchNub.png")) << row.folder;
        EXPECT_EQ(highlightedNub<KUSlider>(false), KGTexture::textureNamed("KUSliderNub.png")) << row.folder;
    }
}

} // namespace
