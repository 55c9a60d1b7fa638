/*
 * Tests how the text box takes its look from the health of the party. The first group swaps the
 * shared image set for one that only records ratings, and follows updateTextboxImageSet from the
 * active members to a rating of 0, 1 or 2. The second group uses the real set, draws its textures
 * and a label with OpenGL, and compares the screen with the image files and the expected tint.
 * Both work on process-wide state, so what a case changes has to be set back before the next one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/rules/RuleTables.h"
#include "game/rules/TextboxImageSet.h"
#include "graphics/KGFont.h"
#include "graphics/KGImageDecoder.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCVertexBuffer.h"
#include "ui/KULabel.h"
#include "support/GLTestContext.h"
#include "support/TextureDrawingTestSupport.h"
#include "support/RulesTestSupport.h"

using rulestest::combatantFromText;
using rulestest::Owned;
using rulestest::RulesTest;

namespace {

// A running game or none, as the test says, and the ratings it was asked to show.
class RecordingImageSet : public TextboxImageSet {
public:
    // While this is false the rating stays 0, however badly the party is doing.
    bool isGameRunning() const override { return running; }
    void showRating(s32 rating) override { shown.push_back(rating); }
    bool running = true;
    std::vector<s32> shown;
};

class TextboxImageSetTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        // Registering the set keeps it alive after the release below, so mImageSet is a borrowed
        // pointer, good only while this set stays registered.
        mImageSet = new RecordingImageSet();
        TextboxImageSet::setSharedImageSet(mImageSet);
        mImageSet->release();
    }
    // A member with the given points and status, active or in reserve.
    void addMember(Party* party, const char* name, s32 hitPoints, s32 maximum, const char* status, bool active) {
        // The texts are pasted into the JSON unescaped, so a name or status must not contain
        // quotes. An empty status means none.
        Combatant* member = combatantFromText(std::string("{\"name\": \"") + name + "\", \"maximumHitPoints\": " +
                                              std::to_string(maximum) + ", \"hitPoints\": " +
                                              std::to_string(hitPoints) + ", \"status\": \"" + status + "\"}");
        member->setParty(party);
        party->addCombatant(member, active);
        member->release();
    }
    RecordingImageSet* mImageSet = nullptr;
};

} // namespace

TEST_F(TextboxImageSetTest, TheRatingFollowsTheActiveMembersHealth) {
    struct Member {
        s32 hitPoints;
        s32 maximum;
        const char* status;
        bool active;
    };
    struct {
        const char* name;
        bool running;
        bool withParty;
        std::vector<Member> members;
        // 2 is danger, 1 is poison and 0 is neither. The danger rows fit hit points below a
        // quarter of the maximum in whole numbers: 10 is below 50 / 4 = 12, and 0 is below 4 / 4 =
        // 1 but not below 3 / 4 = 0.
        s32 rating;
    } rows[] = {
        {"healthy", true, true, {{50, 50, "", true}}, 0},
        {"poisoned", true, true, {{50, 50, "", true}, {40, 50, "poison", true}}, 1},
        {"in danger", true, true, {{10, 50, "", true}}, 2},
        {"danger wins over an earlier poison", true, true, {{50, 50, "poison", true}, {10, 50, "", true}}, 2},
        {"danger wins over a later poison", true, true, {{10, 50, "", true}, {50, 50, "poison", true}}, 2},
        {"fallen with 4 maximum", true, true, {{0, 4, "", true}}, 2},
        {"fallen with 3 maximum", true, true, {{0, 3, "", true}}, 0},
        {"only the reserve suffers", true, true, {{50, 50, "", true}, {1, 50, "poison", false}}, 0},
        {"no game", false, true, {{10, 50, "poison", true}}, 0},
        {"no party", true, false, {}, 0},
    };
    for (const auto& row : rows) {
        Owned<Party> party(new Party());
        for (size_t i = 0; i < row.members.size(); i++) {
            const Member& m = row.members[i];
            addMember(party, ("M" + std::to_string(i)).c_str(), m.hitPoints, m.maximum, m.status, m.active);
        }
        // The party is shared only after its members have joined, so the updates made by joining
        // do not see it yet.
        Party::setSharedParty(row.withParty ? party.get() : nullptr);
        mImageSet->running = row.running;
        mImageSet->shown.clear();
        updateTextboxImageSet();
        EXPECT_EQ(mImageSet->lastRating(), row.rating) << row.name;
        // The set starts each row at rating 0, so a row that ends at 0 is no change and must show
        // nothing.
        EXPECT_EQ(mImageSet->shown, row.rating ? std::vector<s32>{row.rating} : std::vector<s32>()) << row.name;
        // Back to the plain set for the next row.
        Party::setSharedParty(nullptr);
        // Without this return to 0, the second of two neighbouring danger rows would find its
        // rating unchanged and record no call.
        updateTextboxImageSet();
    }
}

TEST_F(TextboxImageSetTest, OnlyAChangedRatingLoadsImages) {
    Owned<Party> party(new Party());
    Party::setSharedParty(party);
    updateTextboxImageSet();
    EXPECT_EQ(mImageSet->shown, std::vector<s32>());
    // Joining calls the update: a member in danger shows the danger set once.
    addMember(party, "Harlo", 5, 50, "", true);
    EXPECT_EQ(mImageSet->shown, std::vector<s32>{2});
    updateTextboxImageSet();
    updateTextboxImageSet();
    EXPECT_EQ(mImageSet->shown, std::vector<s32>{2});
    // The final list has no 0 between 2 and 1, so restoring the points does not update the set by
    // itself; the explicit call below sees only the poison.
    party->combatantWithIdentifier("Harlo")->setHitPoints(50);
    party->combatantWithIdentifier("Harlo")->addStatus(StatusPoisoned);
    updateTextboxImageSet();
    // Moving the member to the reserve runs the update itself, which is where the closing 0 comes
    // from.
    party->setCombatantActive(party->combatantWithIdentifier("Harlo"), false);
    EXPECT_EQ(mImageSet->shown, (std::vector<s32>{2, 1, 0}));
}

namespace {

// The shared textures as the text box draws them, after a real change of the image set.
class TextboxImageSetTextureTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Smoothing would blend neighbouring pixels, and the comparisons here need exact colours.
        KGTexture::setFilteringEnabled(false);
    }
    void TearDown() override {
        // The tint, the shared set, the cached textures and the filter setting all outlive the
        // test object, so each is put back for the tests that follow.
        KULabel::setTintColor(1, 1, 1, 1);
        KULabel::setTintsOnlyWhiteLabels(false);
        TextboxImageSet::setSharedImageSet(nullptr);
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
        KGTexture::setFilteringEnabled(true);
    }

    // Draws the texture at the top left of a cleared screen: every opaque pixel of the image
    // file must show there, and every clear one stay clear (the panels' half-clear fill blends).
    ::testing::AssertionResult textureShowsImage(KGTexture* texture, const std::string& image) {
        std::string path = std::string(KVX_SOURCE_DIR) + "/resources/game/" + image;
        KGImageDecoder::Image decoded = {};
        if (KGImageDecoder::loadImageFile(path.c_str(), &decoded) == 0) {
            return ::testing::AssertionFailure() << image << " does not decode";
        }
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        drawTexture(texture, (float)decoded.imageWidth, (float)decoded.imageHeight);
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        // Both loops stop at the first difference, so the message names one pixel and the buffer
        // is still freed below.
        for (u32 y = 0; y < decoded.imageHeight && result; y++) {
            for (u32 x = 0; x < decoded.imageWidth && result; x++) {
                // Rows in the buffer are bufferWidth pixels apart, which can be more than the
                // image's width; stepping by imageWidth would then slant the picture.
                const u8* p = decoded.pixels + (y * decoded.bufferWidth + x) * 4;
                Rgba expected = {p[0], p[1], p[2], p[3]};
                if (expected.a != 255 && expected.a != 0) {
                    continue;
                }
                Rgba actual = readPixel((int)x, (int)y);
                if (actual != expected) {
                    result = ::testing::AssertionFailure() << image << " at " << x << "," << y << " shows " << actual
                                                           << " instead of " << expected;
                }
            }
        }
        free(decoded.pixels);
        return result;
    }

    // The top-left pixel of an "H" in the 8-pixel font drawn in the given colour.
    static Rgba letterPixel(float red, float green, float blue) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        KULabel* label = new KULabel(0, 0, 100, 30);
        label->setFont(KGFont::fontNamed(KFString("Pixel"), 8));
        label->setText(KFString("H"));
        label->setTextAlignment(0);
        label->setTextColor(red, green, blue, 1);
        label->draw();
        label->release();
        // The label sits at 0,0 with alignment 0, so the letter's left stroke covers this pixel.
        return readPixel(0, 0);
    }

    static void drawTexture(KGTexture* texture, float width, float height) {
        // A label drawn before leaves its own colour in force.
        setPrimaryColor(1, 1, 1, 1);
        drawTextureQuad(texture, 0, 0, width, height);
    }
};

} // namespace

TEST_F(TextboxImageSetTextureTest, EachSharedTextureHoldsTheImageOfTheRating) {
    // Without a GL context there is nothing to draw on, so the test is skipped and does not count
    // as failed.
    if (!GLTestContext::ensure()) {
        GTEST_SKIP() << GLTestContext::error();
    }
    TextboxImageSet* imageSet = TextboxImageSet::sharedImageSet();
    // The plain text box and header are the user interface's images; the buttons' are ours.
    struct {
        s32 rating;
        // Rating 0 starts at 2 to leave out the text box and the header. The last row goes back to
        // 2 to show that the danger images load again after the plain ones.
        u32 firstTexture;
    } rows[] = {{2, 0}, {1, 0}, {0, 2}, {2, 0}};
    for (const auto& row : rows) {
        imageSet->showRating(row.rating);
        for (u32 texture = row.firstTexture; texture < TextboxImageSet::kTextureCount; texture++) {
            // Looked up by the same name for every rating, so a passing row shows that the new
            // image really took the old one's place.
            KGTexture* shared = KGTexture::textureNamed(TextboxImageSet::textureName(texture));
            ASSERT_NE(shared, nullptr);
            std::string image = rulestest::text(TextboxImageSet::imageName(texture, row.rating));
            EXPECT_TRUE(textureShowsImage(shared, image)) << "rating " << row.rating;
        }
        // White text takes the rating's colour; yellow text keeps its own.
        KFColor tint = TextboxImageSet::labelTint(row.rating);
        // Adding 0.5 before the cast rounds to the nearest byte: a component of 0.5 gives 127.5 +
        // 0.5 = 128.
        Rgba tinted = {u8(tint.r * 255 + 0.5f), u8(tint.g * 255 + 0.5f), u8(tint.b * 255 + 0.5f), 255};
        EXPECT_EQ(letterPixel(1, 1, 1), tinted) << "rating " << row.rating;
        EXPECT_EQ(letterPixel(1, 1, 0), (Rgba{255, 255, 0, 255})) << "rating " << row.rating;
    }
}
