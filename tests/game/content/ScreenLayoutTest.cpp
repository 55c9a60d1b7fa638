// Every full-screen interface of the demo and the engine, stretched to the content size a window
// of another shape gives it: the screen's own views stay together and move to the middle, and
// the pictures that covered the whole 240 x 160 screen cover the whole content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "support/GLTestContext.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

namespace {

const float kDesignWidth = 240.0f;
const float kDesignHeight = 160.0f;

bool near(float a, float b) {
    return std::fabs(a - b) < 0.01f;
}

bool same(const KFRect& a, float x, float y, float width, float height) {
    return near(a.origin.x, x) && near(a.origin.y, y) && near(a.size.width, width) && near(a.size.height, height);
}

std::string text(const KFRect& r) {
    char line[96];
    std::snprintf(line, sizeof line, "(%g, %g, %g x %g)", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return line;
}

// Where a view that stood at `before` in the design may be in a width x height content: the
// whole content (a picture of the whole screen), moved by half the growth (the design,
// centred), moved across only (a picture taller than the screen that the screen moves down
// itself), kept at its distance from the bottom edge (a box at the foot of the screen), or left
// in place while it still covers the whole content (a backdrop the screen drifts itself).
bool fits(const KFRect& before, const KFRect& after, float width, float height) {
    float dx = (width - kDesignWidth) * 0.5f;
    float dy = (height - kDesignHeight) * 0.5f;
    const KFRect& b = before;
    bool whole = near(b.size.width, kDesignWidth) && near(b.size.height, kDesignHeight) &&
                 same(after, 0.0f, 0.0f, width, height);
    bool centred = same(after, b.origin.x + dx, b.origin.y + dy, b.size.width, b.size.height);
    bool across = b.size.height > kDesignHeight && same(after, b.origin.x + dx, b.origin.y, b.size.width, b.size.height);
    bool foot = same(after, b.origin.x + dx, b.origin.y + height - kDesignHeight, b.size.width, b.size.height);
    bool backdrop = same(after, b.origin.x, b.origin.y, b.size.width, b.size.height) && b.origin.x <= 0.0f &&
                    b.origin.y <= 0.0f && b.origin.x + b.size.width >= width && b.origin.y + b.size.height >= height;
    return whole || centred || across || foot || backdrop;
}

// Designed at the whole screen's size but laid out by what holds them, not stretched to the
// content: the status menu's pages (also shown in battles) and the overscan markers, which stand
// on the very edges of the screen by design.
const char* const kLaidOutByTheirHosts[] = {"Inventory.kinterface", "SpellList.kinterface",
                                            "OverscanAdjustment.kinterface"};

// Every other interface of the game's and the engine's resources drawn at the whole 240 x 160
// design size, found in the folders, so a screen added later is held to the rule unlisted.
std::vector<std::string> fullScreenInterfaces() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(KVX_SOURCE_DIR) + "/resources")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".kinterface")
            continue;
        std::string name = entry.path().filename().string();
        if (std::find(std::begin(kLaidOutByTheirHosts), std::end(kLaidOutByTheirHosts), name) !=
            std::end(kLaidOutByTheirHosts))
            continue;
        KUViewController* controller = new KUViewController(KFString(entry.path().string().c_str()));
        KUView* root = controller->view();
        if (root && near(root->size().width, kDesignWidth) && near(root->size().height, kDesignHeight))
            names.push_back(name);
        controller->release();
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class ScreenLayoutTest : public GLTest {};

TEST_F(ScreenLayoutTest, EveryScreenCentresItsDesignInContentOfAnotherShape) {
    std::vector<std::string> screens = fullScreenInterfaces();
    ASSERT_GT(screens.size(), 20u);
    // A 16 : 9 window at scale 6, a 4 : 3 one at scale 4, and the 3 : 2 picture itself.
    const KFSize contents[] = {KFMakeSize(320, 180), KFMakeSize(250, 188), KFMakeSize(240, 160)};
    for (const std::string& screen : screens) {
        for (const KFSize& content : contents) {
            SCOPED_TRACE(screen + " in " + std::to_string(int(content.width)) + " x " +
                         std::to_string(int(content.height)));
            KUViewController* controller =
                new KUViewController(KFEnvironment::sharedEnvironment()->pathForResource(KFString(screen.c_str())));
            KUView* root = controller->view();
            ASSERT_NE(root, nullptr);
            ASSERT_TRUE(near(root->size().width, kDesignWidth) && near(root->size().height, kDesignHeight));
            const KFArray& children = root->subviews();
            ASSERT_GT(children.count(), 0u);
            std::vector<KFRect> before;
            for (u32 i = 0; i < children.count(); i++)
                before.push_back(static_cast<KUView*>(children.objectAtIndex(i))->frame());
            root->setSize(content.width, content.height);
            for (u32 i = 0; i < children.count(); i++) {
                KUView* child = static_cast<KUView*>(children.objectAtIndex(i));
                EXPECT_TRUE(fits(before[i], child->frame(), content.width, content.height))
                    << "view " << i << " went from " << text(before[i]) << " to "
                    << text(child->frame());
            }
            controller->release();
        }
    }
}
