// The panels of the demo's screens hide what lies under them: a view that holds text (a label
// or a button) has a background that is either clear or opaque, so that no letter of the screen
// below shows through between its own. A picture drawn as the panel behind text (the text box's
// frame, its header) is held to the same rule at its middle, the part stretched over the panel.
// And no label fills a box of its own under text that starts at the box's edge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/KFEnvironment.h"
#include "game/rules/TextboxImageSet.h"
#include "graphics/KGFontLayout.h"
#include "graphics/KGImageDecoder.h"
#include "graphics/KGTexture.h"
#include "support/FileTestSupport.h"
#include "support/FontTestSupport.h"
#include "support/GLTestContext.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

namespace {

bool holdsText(KUView* view) {
    if (dynamic_cast<KULabel*>(view) || dynamic_cast<KUButton*>(view))
        return true;
    const KFArray& children = view->subviews();
    for (u32 i = 0; i < children.count(); i++) {
        if (holdsText(static_cast<KUView*>(children.objectAtIndex(i))))
            return true;
    }
    return false;
}

bool framesOverlap(const KFRect& a, const KFRect& b) {
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

// A picture is a panel behind text when it holds text, or a view drawn after it over its frame
// does (the text box's frame lies under the text's scroll view, its sibling).
bool standsBehindText(KUView* view) {
    if (holdsText(view))
        return true;
    KUView* parent = view->superview();
    if (!parent)
        return false;
    const KFArray& siblings = parent->subviews();
    bool drawnAfter = false;
    for (u32 i = 0; i < siblings.count(); i++) {
        auto* sibling = static_cast<KUView*>(siblings.objectAtIndex(i));
        if (sibling == view)
            drawnAfter = true;
        else if (drawnAfter && holdsText(sibling) && framesOverlap(sibling->frame(), view->frame()))
            return true;
    }
    return false;
}

// The alpha (0 to 255) of the middle pixel of the named image, or -1 when it cannot be read.
int middleAlpha(const KFString& imageName) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(imageName);
    KGImageDecoder::Image image;
    if (!KGImageDecoder::loadImageFile(path, &image) || !image.pixels)
        return -1;
    u32 x = image.imageWidth / 2, y = image.imageHeight / 2;
    int alpha = image.pixels[(y * image.bufferWidth + x) * 4 + 3];
    free(image.pixels);
    return alpha;
}

// The see-through panels holding text under view, as "path (alpha)" lines.
void seeThroughPanels(KUView* view, const std::string& path, std::string* found) {
    float alpha = view->backgroundColor().a;
    if (alpha > 0.0f && alpha < 1.0f && holdsText(view))
        *found += path + " (" + std::to_string(alpha) + ")\n";
    auto* picture = dynamic_cast<KUImageView*>(view);
    if (picture && picture->image() && standsBehindText(view)) {
        int pictureAlpha = middleAlpha(picture->image()->name());
        if (pictureAlpha > 0 && pictureAlpha < 255)
            *found += path + " " + picture->image()->name().cString() + " (" + std::to_string(pictureAlpha) + ")\n";
    }
    const KFArray& children = view->subviews();
    for (u32 i = 0; i < children.count(); i++)
        seeThroughPanels(static_cast<KUView*>(children.objectAtIndex(i)), path + "/" + std::to_string(i), found);
}

// The labels under view that fill a box of their own under text set against one side of it:
// the letters would touch the box's edge, as a label draws its text from its own edge. Such a
// box is a panel of its own, the label inset on it.
void textOnTheEdgeOfItsOwnBox(KUView* view, const std::string& path, std::string* found) {
    auto* label = dynamic_cast<KULabel*>(view);
    if (label && label->backgroundColor().a > 0.0f && (label->textAlignment() & 3) != KGFontLayoutAlignCenter)
        *found += path + " " + view->name().cString() + "\n";
    const KFArray& children = view->subviews();
    for (u32 i = 0; i < children.count(); i++)
        textOnTheEdgeOfItsOwnBox(static_cast<KUView*>(children.objectAtIndex(i)), path + "/" + std::to_string(i), found);
}

} // namespace

class PanelOpacityTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
    }

    // Every interface file of the game's and the engine's resources, its view tree given to
    // look with its file's name; how many were read.
    template <class Look> static u32 everyInterface(Look look) {
        u32 read = 0;
        for (const char* part : {"/resources/game", "/resources/engine"}) {
            std::string folder = std::string(KVX_SOURCE_DIR) + part;
            for (const std::string& entry : folderEntries(folder)) {
                if (entry.size() < 11 || entry.compare(entry.size() - 11, 11, ".kinterface") != 0)
                    continue;
                KUViewController* controller = new KUViewController(KFString((folder + "/" + entry).c_str()));
                if (KUView* root = controller->view()) {
                    look(root, entry);
                    read++;
                }
                controller->release();
            }
        }
        return read;
    }
};

TEST_F(PanelOpacityTest, NoInterfaceOfTheDemoPutsTextOnASeeThroughPanel) {
    std::string found;
    EXPECT_GT(everyInterface([&](KUView* root, const std::string& entry) { seeThroughPanels(root, entry, &found); }), 40u);
    EXPECT_EQ(found, "");
}

// The shop's item description once filled its own box with the text from the box's very edge.
TEST_F(PanelOpacityTest, NoLabelOfTheDemoSetsItsTextAgainstTheEdgeOfItsOwnBox) {
    std::string found;
    EXPECT_GT(everyInterface([&](KUView* root, const std::string& entry) { textOnTheEdgeOfItsOwnBox(root, entry, &found); }),
              40u);
    EXPECT_EQ(found, "");
}

// The text box swaps its frame and header for the party's poisoned and danger looks: every look
// hides the map as the plain one does.
TEST_F(PanelOpacityTest, EveryLookOfTheTextBoxHidesTheMapBehindIt) {
    for (u32 texture = 0; texture < TextboxImageSet::kTextureCount; texture++) {
        for (s32 rating : {TextboxImageSet::RatingNormal, TextboxImageSet::RatingPoisoned, TextboxImageSet::RatingInDanger}) {
            KFString name = TextboxImageSet::imageName(texture, rating);
            SCOPED_TRACE(name.cString());
            int alpha = middleAlpha(name);
            EXPECT_EQ(alpha, 255);
        }
    }
}
