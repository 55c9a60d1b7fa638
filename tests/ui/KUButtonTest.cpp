/*
 * Checks a live button: how keys and touches make it perform, how hit tests treat it, and how its
 * state decides colours, placement and drawing. The input tests watch two separate channels, the
 * posted message counted by MessageCounter and the control events recorded by a target, since the
 * two do not always go together. The drawing tests lay the button out first and then read frames,
 * tints or pixels, because placement is brought up to date by layoutIfNeeded(). Expected positions
 * and colours are plain arithmetic on the sizes and the tint factors.
 */
#include "ui/KUButton.h"

#include <algorithm>

#include <cstring>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFPropertyList.h"
#include "graphics/KGTexture.h"
#include "support/ControlTestSupport.h"
#include "support/FontTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/UITestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUViewClassRegistry.h"

namespace {

class KUButtonTest : public KeyBoundTest {
protected:
    // The base class's part comes first. The titled button lives only inside this call and is gone
    // when it returns.
    void warm() override {
        KeyBoundTest::warm();
        KUButton warmed(0, 0, 10, 10);
        warmed.setTitle(KFString("warm"), 0);
    }
};
class KUButtonDrawingTest : public UIDrawingTest {};

u32 countOf(const std::vector<u32>& events, u32 event) {
    return u32(std::count(events.begin(), events.end(), event));
}

// Return performs on the way down, so the release must stay silent or one press would act twice.
// The key works only while the button's action name fits it: with "negative" the press does
// nothing, with "positive" it performs again.
TEST_F(KUButtonTest, TheActionKeyPerformsOnceOnKeyDownAndTheReleaseSendsNothing) {
    KUButton* button = new KUButton(0, 0, 40, 20);
    EventRecorder target;
    button->addTarget(&target);
    MessageCounter performed(KFMessageButtonPerformAction);
    // handleKeyDown reaches the button through the first responder, so without this step no key
    // would arrive.
    ASSERT_TRUE(makeFirstResponder(button));
    handleKeyDown(KUKeyReturn, 0, 0);
    EXPECT_EQ(performed.count, 1);
    EXPECT_EQ(countOf(target.events, KUControlEventPerformAction), 1u);
    // Cleared so that the next check sees only what the release sends.
    target.events.clear();
    handleKeyUp(KUKeyReturn, 0);
    EXPECT_TRUE(target.events.empty()) << "the release sends nothing";
    EXPECT_EQ(performed.count, 1);

    button->setAction("negative");
    handleKeyDown(KUKeyReturn, 0, 0);
    handleKeyUp(KUKeyReturn, 0);
    EXPECT_EQ(performed.count, 1) << "another action name";
    button->setAction("positive");
    button->setEnabled(false);
    target.events.clear();
    // The key goes straight to the button here, past the first responder. Being disabled stops the
    // control event but not the message, so the message count rises to 2 while the target hears
    // nothing.
    button->keyDown(KUKeyReturn, 0);
    EXPECT_EQ(performed.count, 2) << "posted while disabled";
    EXPECT_EQ(countOf(target.events, KUControlEventPerformAction), 0u) << "but the event is dropped";
    performed.stop();
    // The button gives up being first responder before the test drops its reference.
    makeFirstResponder(nullptr);
    button->release();
}

TEST_F(KUButtonTest, ATapPerformsOnlyWhenItEndsInsideWithThePrimaryButton) {
    struct Row {
        float endX;
        u32 modifiers;
        int performs;
        u32 upEvent;
    };
    // The button is 40 wide, so x = 10 ends inside and x = 80 outside, though still on the screen
    // view. In the third row the modifier stands for a button other than the primary one: the
    // touch still ends as an inside one but performs nothing.
    const Row rows[] = {
        {10, 0, 1, KUControlEventTouchUpInside},
        {80, 0, 0, KUControlEventTouchUpOutside},
        {10, 1, 0, KUControlEventTouchUpInside},
    };
    for (const Row& row : rows) {
        KUView screen(0, 0, 200, 200);
        KUButton* button = new KUButton(0, 0, 40, 20);
        screen.addSubview(button);
        button->release();
        EventRecorder target;
        button->addTarget(&target);
        MessageCounter performed(KFMessageButtonPerformAction);
        KUTouch* touch = beginTouch(button, 10, 10, row.modifiers);
        // The touch is moved just before it ends, so the place where it is let go decides the
        // outcome, not the place where it began.
        touch->setLocation(true, row.endX, 10);
        endTouch(touch);
        EXPECT_EQ(performed.count, row.performs) << row.endX << " " << row.modifiers;
        EXPECT_EQ(countOf(target.events, KUControlEventPerformAction), u32(row.performs));
        EXPECT_EQ(target.touchEvents().back(), row.upEvent);
        EXPECT_FALSE(button->isHighlighted());
        performed.stop();
    }
}

// A target that closes the screen: the button goes while it is being told.
class Closer : public KUResponder {
public:
    KUView* screen = nullptr;
    void performAction(KFObject*, u32 event) override {
        // The pointer is cleared right after the release, so a second event cannot release the
        // screen twice, and the test can see from the null that the screen was closed.
        if (event == KUControlEventPerformAction && screen) {
            screen->release();
            screen = nullptr;
        }
    }
};

// The screen holds the only reference to the button, so closing it from the target removes the
// button while its own method is still running. The button has to stay valid until that call has
// returned. Key and touch take different ways into the button, so both are tried.
TEST_F(KUButtonTest, ATargetMayCloseTheScreenWhileTheButtonPerforms) {
    for (bool byKey : {false, true}) {
        KUView* screen = new KUView(0, 0, 100, 100);
        KUButton* button = new KUButton(0, 0, 40, 20);
        screen->addSubview(button);
        button->release();
        Closer closer;
        closer.screen = screen;
        button->addTarget(&closer);
        if (byKey) {
            button->keyDown(KUKeyReturn, 0);
        } else {
            KUTouch* touch = beginTouch(button, 5, 5);
            endTouch(touch);
        }
        // Screen and button are gone by now. Only the closer, which lives on the stack, may still
        // be asked.
        EXPECT_EQ(closer.screen, nullptr) << byKey;
    }
}

TEST_F(KUButtonTest, HitTestsAnswerTheButtonNeverItsPartsAndCompareAlphaAsViewsDo) {
    KUView screen(0, 0, 200, 200);
    KUButton* button = new KUButton(10, 10, 60, 30);
    screen.addSubview(button);
    button->release();
    button->layoutIfNeeded(); // the background image view now covers the whole button
    struct Row {
        float alpha;
        bool hidden;
        bool input;
        bool hit;
    };
    // An alpha of 0.1 still counts as visible and 0.09 does not, so the limit itself belongs to
    // the hit side. The last two rows show that being hidden or taking no input is each enough to
    // miss.
    const Row rows[] = {
        {1, false, true, true},    {0.1f, false, true, true},  {0.09f, false, true, false},
        {1, true, true, false},    {1, false, false, false},
    };
    for (const Row& row : rows) {
        button->setAlpha(row.alpha);
        button->setHidden(row.hidden);
        button->setUserInputEnabled(row.input);
        // In the button's own coordinates this is (30, 15), its centre, where the title and the
        // background view lie too. A part answering for itself would show up here.
        KFPoint onTitle = KFMakePoint(40, 25);
        // A miss does not give null, because the screen behind the button takes the point instead.
        KUView* expected = row.hit ? static_cast<KUView*>(button) : &screen;
        EXPECT_EQ(screen.hitTest(onTitle), expected) << row.alpha << " " << row.hidden << " " << row.input;
    }
    button->setAlpha(0);
    button->setUserInputEnabled(false);
    // The two flags lift the alpha and the input check, which would both fail here. The point is
    // in the button's own coordinates, and the flags do not widen its bounds: x = 65 lies beyond
    // the width of 60 and still misses.
    EXPECT_EQ(button->hitTest(KFMakePoint(5, 5), true, true), button) << "both options on";
    EXPECT_EQ(button->hitTest(KFMakePoint(65, 5), true, true), nullptr);
}

TEST_F(KUButtonTest, DescriptionNamesTitleStateAndFrame) {
    KUButton button(1, 2, 30, 40);
    button.setTitle(KFString("OK"), 0);
    EXPECT_NE(std::string(button.description().cString()).find("title:OK state:KUControlStateNormal frame:{1,2}-{30,40}"),
              std::string::npos)
        << button.description().cString();
    // A single state is shown by name but a combination as its number, here 4 + 16 = 20. The space
    // in the searched text keeps a longer number that begins with 20 from matching.
    button.setState(KUControlStateSelected | KUControlStateFocused);
    EXPECT_NE(std::string(button.description().cString()).find("state:20 "), std::string::npos);
}

TEST_F(KUButtonTest, ALabelFromTheInterfaceFileFollowsEachStatesLook) {
    const char* source = R"({"class": "KUButton", "frame": {"x": 0, "y": 0, "width": 80, "height": 30},
        "subviews": [{"class": "KULabel", "text": "extra"}],
        "stateTitleColors": {"Normal": {"r": 1, "g": 0, "b": 0, "a": 1}, "Highlighted": {"r": 0, "g": 1, "b": 0, "a": 1}},
        "stateShadowColors": {"Highlighted": {"r": 0, "g": 0, "b": 1, "a": 1}},
        "stateShadowOffsets": {"Highlighted": {"x": 1, "y": 2}},
        "stateLayoutOffsets": {"Highlighted": {"x": 3, "y": 4}}})";
    KFData data(source, u32(strlen(source)));
    KFObject* parsed = propertyListWithData(&data);
    ASSERT_NE(parsed, nullptr);
    KUButton* button = static_cast<KUButton*>(createViewFromDictionary(static_cast<KFDictionary*>(parsed)));
    // The parsed dictionary belongs to the test and is dropped before the button is used, so the
    // button must not lean on it.
    parsed->release();
    ASSERT_NE(button, nullptr);
    // The button's own three parts come first, so the label from the file is the fourth subview
    // and has index 3.
    ASSERT_EQ(button->subviews().count(), 4u);
    KULabel* extra = static_cast<KULabel*>(button->subviews().objectAtIndex(3));
    EXPECT_EQ(extra->textColor().r, 1.0f);
    EXPECT_EQ(matrixTranslation(extra->transform()).x, 0.0f);
    button->setHighlighted(true);
    // A label added from the file takes on the text colour, shadow colour and shadow offset of the
    // current state, just as the button's own title does.
    for (KULabel* label : {extra, button->titleLabel()}) {
        EXPECT_EQ(label->textColor().g, 1.0f);
        EXPECT_EQ(label->shadowColor().b, 1.0f);
        EXPECT_EQ(label->shadowOffset().height, 2.0f);
    }
    KFVector3 moved = matrixTranslation(extra->transform());
    EXPECT_EQ(moved.x, 3.0f);
    EXPECT_EQ(moved.y, 4.0f);
    // The two labels move in different ways: the extra one by its transform, the title by the
    // frame that layout gives it. Moving the title by both would count the offset twice.
    EXPECT_EQ(matrixTranslation(button->titleLabel()->transform()).x, 0.0f) << "the title moves by layout";
    button->layoutIfNeeded();
    button->setHighlighted(false);
    // Leaving the state has to take the translation back, or the label would drift further with
    // every press.
    EXPECT_EQ(matrixTranslation(extra->transform()).x, 0.0f);
    button->release();
}

// Image and title placement with a 16 x 16 image and a 40 x 20 title in a 100 x 40 button.
TEST_F(KUButtonDrawingTest, LayoutModesAndContentModesPlaceImageAndTitle) {
    GridFont* font = new GridFont();
    KGTexture* image = KGTexture::textureNamed("white16.png");
    ASSERT_NE(image, nullptr);
    struct Row {
        u32 layout;
        u32 content;
        float ix, iy, tx, ty;
    };
    // Row by row, with image and title side by side 56 wide: centred they start at (100 - 56) / 2
    // = 22, which puts the title at 22 + 16 = 38. Layout 1 swaps the order, 2 and 3 stack the two
    // 36 high from y = 2, 4 centres both on the same spot, and 5 stretches the image over the
    // button. At the right edge the pair starts at 100 - 56 = 44. The image is centred on the
    // title's height, so at the top it sits at y = 2 and the title at 0.
    const Row rows[] = {
        {0, 0, 22, 12, 38, 10}, {1, 0, 62, 12, 22, 10}, {2, 0, 42, 2, 30, 18}, {3, 0, 42, 22, 30, 2},
        {4, 0, 42, 12, 30, 10}, {5, 0, 0, 0, 30, 10},   {0, 1, 0, 2, 16, 0},   {0, 5, 22, 12, 38, 10},
        {0, 6, 22, 2, 38, 0},   {0, 7, 22, 22, 38, 20}, {0, 8, 0, 12, 16, 10}, {0, 9, 44, 12, 60, 10},
        {0, 10, 0, 2, 16, 0},   {0, 11, 44, 2, 60, 0},  {0, 12, 0, 22, 16, 20}, {0, 13, 44, 22, 60, 20},
        {0, 20, 0, 2, 16, 0},
    };
    for (const Row& row : rows) {
        // A new button for each row, so no layout or content mode is carried over from the row
        // before.
        KUButton button(0, 0, 100, 40);
        button.setTitleFont(font, 0);
        button.setTitle(KFString("ABCD"), 0);
        button.setForegroundImage(image, 0);
        button.setLayoutMode(row.layout);
        button.setContentMode(row.content);
        button.layoutIfNeeded();
        KFRect imageFrame = button.foregroundImageView()->frame();
        KFRect titleFrame = button.titleLabel()->frame();
        EXPECT_EQ(imageFrame.origin.x, row.ix) << row.layout << "/" << row.content;
        EXPECT_EQ(imageFrame.origin.y, row.iy) << row.layout << "/" << row.content;
        EXPECT_EQ(titleFrame.origin.x, row.tx) << row.layout << "/" << row.content;
        EXPECT_EQ(titleFrame.origin.y, row.ty) << row.layout << "/" << row.content;
        EXPECT_EQ(titleFrame.size.width, 40.0f);
        EXPECT_EQ(imageFrame.size.width, row.layout == 5 ? 100.0f : 16.0f);
    }
    // Padding narrows the area; the state's layout offset moves both.
    KUButton padded(0, 0, 100, 40);
    padded.setTitleFont(font, 0);
    padded.setTitle(KFString("ABCD"), 0);
    padded.setForegroundImage(image, 0);
    padded.setTitlePadding(KFMakeEdgeInsets(10, 0, 0, 0), 0);
    padded.setLayoutOffset(KFMakeSize(3, 4), KUControlStateHighlighted);
    // The offset belongs to the Highlighted state, so the state must be set before the layout that
    // is to use it.
    padded.setHighlighted(true);
    padded.layoutIfNeeded();
    // The padding of 10 leaves an area 90 wide from x = 10, so the pair starts at 10 + (90 - 56) /
    // 2 = 27, and the offset adds 3. The title's y is the centred 10 plus the offset of 4.
    EXPECT_EQ(padded.foregroundImageView()->frame().origin.x, 30.0f);
    EXPECT_EQ(padded.titleLabel()->frame().origin.y, 14.0f);
    font->release();
}

// The 64 x 32 image has to fit into 32 x 32. Width needs a factor of 0.5 and height none, and the
// smaller factor applies to both, which gives 32 x 16.
TEST_F(KUButtonDrawingTest, ALargeImageShrinksToFitKeepingItsAspect) {
    KUButton button(0, 0, 32, 32);
    button.setForegroundImage(KGTexture::textureNamed("sheet64x32.png"), 0);
    button.layoutIfNeeded();
    KFSize shown = button.foregroundImageView()->size();
    EXPECT_EQ(shown.width, 32.0f);
    EXPECT_EQ(shown.height, 16.0f);
}

TEST_F(KUButtonDrawingTest, AStateWithoutItsOwnBackgroundDimsTheNormalOne) {
    const Rgba white{255, 255, 255, 255};
    struct Row {
        const char* name;
        u32 state;
        bool ownHighlighted;
        bool highlightsFocused;
        Rgba expected;
    };
    // Highlighted multiplies white by 0.75 (255 * 0.75 is about 191) and Selected by 0.5 (about
    // 128). With both set, the Highlighted factor is used alone. There is no dimming when the
    // state has an image of its own, or when focused controls are shown highlighted. Rounding is
    // covered by the tolerance of 1.
    const Row rows[] = {
        {"normal", 0, false, false, white},
        {"highlighted", KUControlStateHighlighted, false, false, Rgba{191, 191, 191, 255}},
        {"selected", KUControlStateSelected, false, false, Rgba{128, 128, 128, 255}},
        {"highlighted while focus highlights", KUControlStateHighlighted, false, true, white},
        {"its own highlighted image", KUControlStateHighlighted, true, false, Rgba{0, 255, 0, 255}},
        {"highlighted and selected", KUControlStateHighlighted | KUControlStateSelected, false, false,
         Rgba{191, 191, 191, 255}},
        {"hovered", KUControlStateHovered, false, false, white},
    };
    for (const Row& row : rows) {
        // This setting is shared by all controls, not kept per button, so each row sets it anew
        // before its button is built.
        KUControl::setHighlightsFocusedControls(row.highlightsFocused);
        KUButton* button = new KUButton(0, 0, 16, 16);
        button->setBackgroundImage(KGTexture::textureNamed("white16.png"), 0);
        if (row.ownHighlighted) {
            button->setBackgroundImage(KGTexture::textureNamed("green16.png"), KUControlStateHighlighted);
        }
        button->setState(row.state);
        button->layoutIfNeeded();
        clearFrame();
        button->draw();
        writeFrame((std::string("button-") + row.name).c_str());
        EXPECT_TRUE(pixelNear(8, 8, row.expected, 1)) << row.name;
        button->release();
    }
    // Put back to false so that the setting of a row does not reach the tests that run later.
    KUControl::setHighlightsFocusedControls(false);
    // Disabled shows the Normal background at half alpha. The image drawing takes a tint's
    // colour but not its alpha, so this one is read from the tint.
    KUButton disabled(0, 0, 16, 16);
    disabled.setBackgroundImage(KGTexture::textureNamed("white16.png"), 0);
    disabled.setEnabled(false);
    KFColor tint = disabled.backgroundImageColor();
    EXPECT_EQ(tint.r, 1.0f);
    EXPECT_EQ(tint.a, 0.5f);
    // Enabling the button again must bring full alpha back, which shows that the fade follows the
    // state and is not stored in the tint.
    disabled.setEnabled(true);
    EXPECT_EQ(disabled.backgroundImageColor().a, 1.0f);
}

// Over a coloured parent, the parts of a button draw only their images: a bare button, the
// corners of a round plate and a disabled (faded) one all leave the parent's colour showing.
TEST_F(KUButtonDrawingTest, PartsWithoutAnImageDrawNothing) {
    const Rgba teal{0, 128, 128, 255};
    const Rgba plate{220, 80, 80, 255};
    struct Row {
        const char* name;
        const char* image;
        bool enabled;
    };
    // The round rows use the same image for background and foreground, so both image views have
    // something to draw and neither may fill its corners. The bare row gives them nothing to draw.
    const Row rows[] = {
        {"bare", nullptr, true},
        {"round", "VirtualPadPrimaryButton.png", true},
        {"round-disabled", "VirtualPadPrimaryButton.png", false},
    };
    for (const Row& row : rows) {
        KUView* parent = solidView(nullptr, 0, 0, 64, 64, teal);
        KUButton* button = new KUButton(16, 16, 32, 32);
        if (row.image) {
            button->setBackgroundImage(KGTexture::textureNamed(row.image), 0);
            button->setForegroundImage(KGTexture::textureNamed(row.image), 0);
        }
        button->setEnabled(row.enabled);
        parent->addSubview(button);
        button->release();
        parent->layoutIfNeeded();
        button->layoutIfNeeded();
        clearFrame();
        parent->draw();
        writeFrame((std::string("button-parts-") + row.name).c_str());
        // The button covers pixels 16 to 47 both ways, and the four points lie one pixel in from
        // its corners: the lowest bit of the counter picks x and the next one y. They are inside
        // the button but outside the round plate, so the parent's teal must show.
        for (int corner = 0; corner < 4; corner++) {
            int x = corner % 2 ? 46 : 17;
            int y = corner / 2 ? 46 : 17;
            EXPECT_TRUE(pixelNear(x, y, teal, 1)) << row.name << " corner " << corner;
        }
        // The centre tells the rows apart: teal through a bare button, the plate's colour on an
        // enabled one. The disabled row checks its corners only.
        if (!row.image) {
            EXPECT_TRUE(pixelNear(32, 32, teal, 1)) << row.name;
        } else if (row.enabled) {
            EXPECT_TRUE(pixelNear(32, 32, plate, 1)) << row.name;
        }
        parent->release();
    }
}

} // namespace
