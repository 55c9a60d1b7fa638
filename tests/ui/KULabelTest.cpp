#include "ui/KULabel.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/KGTexture.h"
#include "render/KCGL.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUWindowBase.h"

namespace {

class KULabelTest : public UIDrawingTest {
protected:
    // A 100 × 30 label in the 8-pixel font; the caller owns it.
    KULabel* makeLabel(const char* text, float y = 0, float duration = 0) {
        KULabel* label = new KULabel(0, y, 100, 30);
        label->setFont(pixelFont());
        label->setText(KFString(text));
        label->setLetterDuration(duration);
        return label;
    }
};

const Rgba kClear{0, 0, 0, 0};
const Rgba kWhite{255, 255, 255, 255};

// Whether the 100 × 30 areas at rows `top` and `other` hold the same pixels.
::testing::AssertionResult sameArea(int top, int other) {
    for (int y = 0; y < 30; y++) {
        for (int x = 0; x < 100; x++) {
            if (readPixel(x, top + y) != readPixel(x, other + y))
                return ::testing::AssertionFailure() << "differs at (" << x << ", " << y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// "H" begins "#...#": its top-left pixel is set and the one right of it is not.
TEST_F(KULabelTest, TextDrawsAtItsFrameForEveryAlignmentWithShadowAndTint) {
    int firstWhite = -1;
    for (u32 horizontal = 0; horizontal < 3; horizontal++) {
        for (u32 vertical = 0; vertical < 3; vertical++) {
            clearFrame();
            KULabel* label = makeLabel("Hi");
            label->setTextAlignment(horizontal | vertical << 4);
            label->draw();
            ASSERT_NE(label->textTexture(), nullptr);
            KFSize text = label->textTexture()->size();
            KFRect frame = label->textFrame();
            EXPECT_EQ(frame.origin.x, std::floor(horizontal * (100 - text.width) / 2)) << horizontal;
            EXPECT_EQ(frame.origin.y, std::floor(vertical * (30 - text.height) / 2)) << vertical;
            int x = int(frame.origin.x), y = int(frame.origin.y);
            EXPECT_EQ(readPixel(x, y), kWhite) << horizontal << vertical;
            EXPECT_EQ(readPixel(x + 1, y), kClear) << horizontal << vertical;
            // The same glyphs wherever they are placed.
            int white = countPixels(kWhite);
            if (firstWhite < 0)
                firstWhite = white;
            EXPECT_EQ(white, firstWhite);
            label->release();
        }
    }
    writeFrame("label-alignment");

    struct Shadow {
        float alpha, dx, dy;
        bool shown;
    };
    const Shadow shadows[] = {{1, 1, 1, true}, {0, 1, 1, false}, {1, 0, 0, false}};
    for (const Shadow& shadow : shadows) {
        clearFrame();
        KULabel* label = makeLabel("Hi");
        label->setTextAlignment(0);
        label->setShadowColor(1, 0, 0, shadow.alpha);
        label->setShadowOffset(shadow.dx, shadow.dy);
        label->draw();
        EXPECT_EQ(label->shadowTexture() != nullptr, shadow.shown);
        EXPECT_EQ(readPixel(0, 0), kWhite); // the text covers its shadow
        const Rgba red{255, 0, 0, 255};
        EXPECT_EQ(readPixel(1, 1), shadow.shown ? red : kClear);
        label->release();
    }

    // Tinted green; with the white-only rule a yellow label keeps its colour.
    KULabel::setTintColor(0, 1, 0, 1);
    struct Tint {
        bool onlyWhite;
        float blue;
        Rgba expected;
    };
    const Tint tints[] = {{false, 1, Rgba{0, 255, 0, 255}}, {true, 1, Rgba{0, 255, 0, 255}},
                          {true, 0, Rgba{255, 255, 0, 255}}, {false, 0, Rgba{0, 255, 0, 255}}};
    for (const Tint& tint : tints) {
        clearFrame();
        KULabel::setTintsOnlyWhiteLabels(tint.onlyWhite);
        KULabel* label = makeLabel("Hi");
        label->setTextAlignment(0);
        label->setTextColor(1, 1, tint.blue, 1);
        label->draw();
        EXPECT_EQ(readPixel(0, 0), tint.expected) << tint.onlyWhite << tint.blue;
        label->release();
    }
}

TEST_F(KULabelTest, LettersAreRevealedOnePerDurationIntoAPowerOfTwoBuffer) {
    KULabel* revealing = makeLabel("Hello", 0, 0.1f);
    KULabel* whole = makeLabel("Hello", 40);
    revealing->draw();
    whole->draw();
    EXPECT_EQ(revealing->revealBufferSize().width, 128.0f);
    EXPECT_EQ(revealing->revealBufferSize().height, 32.0f);
    EXPECT_TRUE(rectIs(0, 0, 100, 30, kClear));

    revealing->update(0.06f);
    EXPECT_EQ(revealing->revealedRange().length, 0u);
    revealing->update(0.06f); // past one letter duration: the first letter
    EXPECT_EQ(revealing->revealedRange().length, 1u);
    EXPECT_EQ(revealing->updateIfNeeded(false), 1u);
    revealing->update(0.35f); // three more letters in one step, drawn in one rendering
    EXPECT_EQ(revealing->revealedRange().length, 4u);
    EXPECT_EQ(revealing->updateIfNeeded(false), 1u);
    EXPECT_FALSE(revealing->isRevealComplete());
    revealing->update(0.2f);
    clearFrame();
    revealing->draw();
    whole->draw();
    writeFrame("label-reveal");
    EXPECT_TRUE(revealing->isRevealComplete());
    EXPECT_TRUE(sameArea(0, 40));
    EXPECT_GT(countPixels(kWhite), 20);

    // A colour change starts again from the first letter.
    revealing->setTextColor(1, 0, 0, 1);
    EXPECT_EQ(revealing->revealedRange().length, 0u);
    clearFrame();
    revealing->draw();
    EXPECT_TRUE(rectIs(0, 0, 100, 30, kClear));

    // No duration above 0 shows the whole text; any step of a tiny one ends.
    revealing->setTextColor(1, 1, 1, 1);
    revealing->setLetterDuration(-1.0f);
    revealing->update(1.0f);
    EXPECT_TRUE(revealing->isRevealComplete());
    clearFrame();
    revealing->draw();
    whole->draw();
    EXPECT_TRUE(sameArea(0, 40));
    revealing->setLetterDuration(1e-30f);
    revealing->update(1.0f);
    EXPECT_EQ(revealing->revealedRange().length, 5u);
    revealing->release();
    whole->release();

    // Buffers: at least 8 on a side, at most 2048.
    struct Size {
        float width, height, bufferWidth, bufferHeight;
    };
    const Size sizes[] = {{4, 4, 8, 8}, {100, 30, 128, 32}, {5000, 9, 2048, 16}, {70000, 70000, 2048, 2048}};
    for (const Size& size : sizes) {
        KULabel label(0, 0, size.width, size.height);
        label.setFont(pixelFont());
        label.setText("Hi");
        label.setLetterDuration(0.1f);
        label.update(0.15f);
        label.updateIfNeeded(false);
        EXPECT_EQ(label.revealBufferSize().width, size.bufferWidth) << size.width;
        EXPECT_EQ(label.revealBufferSize().height, size.bufferHeight) << size.height;
    }
}

// A reveal that starts again draws into the buffer and textures of the last one: nothing of
// the old text may show through, with or without a shadow.
TEST_F(KULabelTest, ARestartedRevealShowsOnlyTheNewText) {
    for (float shadow : {0.0f, 1.0f}) {
        SCOPED_TRACE(shadow);
        KULabel* revealing = makeLabel("Hello there", 0, 0.1f);
        KULabel* whole = makeLabel("Hi", 40);
        for (KULabel* label : {revealing, whole}) {
            label->setShadowColor(1, 0, 0, shadow);
            label->setShadowOffset(1, 1);
        }
        revealing->update(5.0f);
        revealing->draw();
        KGTexture* first = revealing->textTexture();
        revealing->setText("Hi");
        revealing->update(5.0f);
        clearFrame();
        revealing->draw();
        whole->draw();
        EXPECT_EQ(revealing->textTexture(), first);
        EXPECT_TRUE(revealing->isRevealComplete());
        EXPECT_TRUE(sameArea(0, 40));
        revealing->release();
        whole->release();
    }
}

TEST_F(KULabelTest, ShrinkingLostTexturesAndTheSameTextAgain) {
    // "Hello" is wider than 20 points: laid out at least that wide and drawn scaled down.
    KULabel* narrow = new KULabel(0, 0, 20, 8);
    narrow->setFont(pixelFont());
    narrow->setText("Hello");
    narrow->setOverflowMode(KULabelOverflowShrink);
    narrow->draw();
    KFSize laidOut = narrow->textTexture()->size();
    KFSize word = pixelFont()->sizeOfString(KFString("Hello"), KFMakeSize(1e6f, 1e6f), false);
    EXPECT_GE(laidOut.width, word.width);
    EXPECT_LE(narrow->textFrame().size.width, 20.0f);
    EXPECT_LT(narrow->textFrame().size.width, laidOut.width);
    narrow->release();

    KULabel* fitting = makeLabel("Hi");
    fitting->setOverflowMode(KULabelOverflowShrink);
    fitting->draw();
    EXPECT_EQ(fitting->textFrame().size.width, fitting->textTexture()->size().width);
    EXPECT_EQ(fitting->textFrame().size.height, fitting->textTexture()->size().height);

    // Unloaded text textures are rendered again at the next step.
    KGTexture::unloadTextTextures();
    EXPECT_FALSE(fitting->textTexture()->isLoaded());
    EXPECT_FALSE(fitting->needsDisplay());
    fitting->update(0.0f);
    EXPECT_TRUE(fitting->needsDisplay());
    clearFrame();
    fitting->draw();
    EXPECT_TRUE(fitting->textTexture()->isLoaded());
    EXPECT_GT(countPixels(kWhite), 10);

    KGTexture* before = fitting->textTexture();
    fitting->setText("Hi");
    EXPECT_FALSE(fitting->needsDisplay());
    EXPECT_EQ(fitting->textTexture(), before);
    fitting->setText("");
    EXPECT_EQ(fitting->sizeThatFits(KFMakeSize(100, 100)).width, 0.0f);
    fitting->release();
}

// A dialogue box from an interface file: a nine-patch frame, an animated portrait and a label
// revealing yellow text over a shadow, each made by its registered class.
TEST_F(KULabelTest, InterfaceFilesMakeLabelsAndImageViewsByClassName) {
    KUView* box = new KUView(KFString((std::string(KVX_FIXTURE_DIR) + "/ui/interfaces/Dialogue.kinterface").c_str()));
    KULabel* line = dynamic_cast<KULabel*>(box->viewWithObjectID("line"));
    KUImageView* portrait = dynamic_cast<KUImageView*>(box->viewWithObjectID("portrait"));
    KUImageView* frame = dynamic_cast<KUImageView*>(box->viewWithObjectID("frame"));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(portrait, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(line->className().isEqualToString("KULabel"));
    EXPECT_EQ(line->font(), pixelFont());
    EXPECT_EQ(line->letterDuration(), 0.05f);
    EXPECT_TRUE(line->hasShadow());
    EXPECT_EQ(frame->image()->resizeRegion().left, 4.0f);
    EXPECT_EQ(portrait->imageRect().origin.y, 16.0f); // cell 4 starts the second row

    box->update(0.26f); // five letters, and the portrait half way through its frames
    box->draw();
    writeFrame("label-dialogue");
    EXPECT_EQ(line->revealedRange().length, 5u);
    EXPECT_NEAR(portrait->currentFrame(), 6.08f, 1e-3);
    EXPECT_TRUE(rectIs(0, 0, 4, 4, Rgba{255, 0, 0, 255}));
    EXPECT_GT(countPixels(Rgba{255, 255, 0, 255}), 10);

    KFDictionary archived = line->stateDictionary();
    KULabel* again = static_cast<KULabel*>(line->copy());
    EXPECT_TRUE(again->text().isEqualToString("Welcome, traveller."));
    EXPECT_EQ(again->shadowOffset().width, 1.0f);
    EXPECT_EQ(again->overflowMode(), 1u);
    EXPECT_FALSE(again->isLocalizationEnabled());
    again->release();
    box->release();
}

} // namespace


namespace {

// Rows of the frame (480 × 320) from `top` on, `count` of them, as text: '#' where a pixel has
// ink, '.' where it has none.
std::vector<std::string> inkRows(int left, int top, int width, int count) {
    std::vector<std::string> rows;
    for (int y = top; y < top + count; y++) {
        std::string row;
        for (int x = left; x < left + width; x++)
            row += readPixel(x, y).r > 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Bands of rows with ink, as (first row, row after the last).
std::vector<std::pair<int, int>> inkBands(const std::vector<std::string>& rows) {
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < int(rows.size()); y++) {
        bool ink = rows[y].find('#') != std::string::npos;
        if (ink && (bands.empty() || bands.back().second != y))
            bands.push_back({y, y + 1});
        else if (ink)
            bands.back().second = y + 1;
    }
    return bands;
}

} // namespace

// A label of several lines in a 240 × 160 window drawn at twice its size, in a box anchored at
// its centre with an odd size (as an alert's box is): the box's corner falls between two
// logical pixels, and the text must still be drawn as on a whole pixel, each line in rows of its
// own inside the label, with the texture filtered or not.
TEST_F(KULabelTest, TextOfSeveralLinesInABoxCentredOnAnOddSizeDrawsOnWholePixels) {
    const char* text = "You need 6 KiB more free space to be able to save the game.";
    const int lines = int(pixelFont()->sizeOfString(KFString(text), KFMakeSize(100, 1000), false).height /
                          pixelFont()->lineHeight());
    ASSERT_GT(lines, 2);
    const int left = 20, top = 20;
    for (bool filtering : {true, false}) {
        KGTexture::setFilteringEnabled(filtering);
        // The frame's rows from 2 × top on, with a 121 × 61 box whose corner is at (x, y):
        // anchored at its centre, or at its corner when `centred` is false.
        auto picture = [&](float x, float y, bool centred) {
            clearFrame();
            KUWindowBase* window = new KUWindowBase(0, 0, 480, 320);
            window->setLogicalSize(KFMakeSize(240, 160));
            window->setBackgroundColor(0, 0, 0, 1);
            KUView* box = solidView(window, 0, 0, 121, 61, Rgba{0, 0, 0, 255});
            box->setAnchor(centred ? 0.5f : 0.0f, centred ? 0.5f : 0.0f);
            box->setOrigin(centred ? x + 60.5f : x, centred ? y + 30.5f : y);
            KULabel* label = new KULabel(4, 4, 100, 40);
            label->setFont(pixelFont());
            label->setTextAlignment(0x11);
            label->setText(KFString(text));
            box->addSubview(label);
            label->release();
            window->draw();
            window->release();
            return inkRows(2 * left, 2 * top, 244, 124);
        };
        std::vector<std::string> centred = picture(left + 0.5f, top + 0.5f, true);
        writeFrame(filtering ? "label-lines-centred-box-filtered" : "label-lines-centred-box");
        std::vector<std::string> below = picture(left + 1, top + 1, false);
        std::vector<std::string> above = picture(left, top, false);
        EXPECT_TRUE(centred == below || centred == above) << "filtering " << filtering;
        std::vector<std::pair<int, int>> bands = inkBands(centred);
        ASSERT_EQ(bands.size(), size_t(lines)) << "filtering " << filtering;
        for (const auto& band : bands) {
            EXPECT_LE(band.second - band.first, 2 * int(pixelFont()->lineHeight())) << "filtering " << filtering;
            // Inside the label: 4 to 44 logical pixels down the box, which lies up to 1 down.
            EXPECT_GE(band.first, 2 * 4);
            EXPECT_LE(band.second, 2 * (44 + 1));
        }
    }
}

// A status screen of labels in two fonts, every other one with a shadow, and a number changing
// every frame. Sampled nearest, as the game's screens are, every text and shadow binds a glyph
// page (one a font at most) and a changing number uploads nothing once its digits are on the
// page; filtered, each text keeps a picture of its own and a new number uploads it.
TEST_F(KULabelTest, LabelsSampledNearestBindTheGlyphPagesAndChangingNumbersUploadNothing) {
    struct Case {
        bool filtering;
        size_t mostTextures;
        bool changingTextUploads;
    };
    KGFont* fonts[] = {pixelFont(), KGFont::fontNamed(KFString("Noto Sans"), 16)};
    for (const Case& c : {Case{false, 2, false}, Case{true, 12, true}}) {
        KGTexture::setFilteringEnabled(c.filtering);
        KUView* root = new KUView(0, 0, GLTestContext::width, GLTestContext::height);
        root->setBackgroundColor(0, 0, 0.3f, 1);
        for (int i = 0; i < 8; i++) {
            KULabel* label = new KULabel(float(i % 2) * 120, float(i / 2) * 24, 110, 22);
            label->setFont(fonts[i / 2 % 2]);
            label->setText(KFString(i % 2 ? "HP 42/99" : "Item"));
            if (i % 2 == 0) {
                label->setShadowColor(0, 0, 0, 1);
                label->setShadowOffset(1, 1);
            }
            root->addSubview(label);
            label->release();
        }
        KULabel* gold = static_cast<KULabel*>(root->subviews().objectAtIndex(3));
        gold->setText(KFString("0123456789 G"));
        auto frame = [&] {
            root->update(1.0f / 60.0f);
            clearFrame();
            root->draw();
        };
        frame();
        std::set<const void*> textures;
        size_t texts = 0;
        for (u32 i = 0; i < root->subviews().count(); i++) {
            KULabel* label = static_cast<KULabel*>(root->subviews().objectAtIndex(i));
            for (KGTexture* text : {label->textTexture(), label->shadowTexture()}) {
                if (text) {
                    ASSERT_NE(text->deviceTexture(), nullptr) << "filtering " << c.filtering;
                    textures.insert(text->deviceTexture());
                    texts++;
                }
            }
        }
        EXPECT_EQ(texts, 12u) << "filtering " << c.filtering;
        EXPECT_LE(textures.size(), c.mostTextures) << "filtering " << c.filtering;
        EXPECT_GE(textures.size(), c.filtering ? 12u : 1u) << "filtering " << c.filtering;
        writeFrame(c.filtering ? "label-status-screen-filtered" : "label-status-screen");
        kcglResetCallCounts();
        for (int value = 1; value <= 10; value++) {
            gold->setText(KFString((std::to_string(value * 1303 % 100000) + " G").c_str()));
            frame();
        }
        u64 uploads = kcglCallCount(KCGLCallTexImage2D) + kcglCallCount(KCGLCallTexSubImage2D);
        EXPECT_EQ(uploads > 0, c.changingTextUploads)
            << "filtering " << c.filtering << ", uploads " << uploads;
        root->release();
    }
}
