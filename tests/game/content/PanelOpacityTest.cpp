// The panels of the demo's screens hide what lies under them: a view that holds text (a label
// or a button) has a background that is either clear or opaque, so that no letter of the screen
// below shows through between its own.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFEnvironment.h"
#include "support/FileTestSupport.h"
#include "support/GLTestContext.h"
#include "ui/KUButton.h"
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

// The see-through panels holding text under view, as "path (alpha)" lines.
void seeThroughPanels(KUView* view, const std::string& path, std::string* found) {
    float alpha = view->backgroundColor().a;
    if (alpha > 0.0f && alpha < 1.0f && holdsText(view))
        *found += path + " (" + std::to_string(alpha) + ")\n";
    const KFArray& children = view->subviews();
    for (u32 i = 0; i < children.count(); i++)
        seeThroughPanels(static_cast<KUView*>(children.objectAtIndex(i)), path + "/" + std::to_string(i), found);
}

} // namespace

class PanelOpacityTest : public GLTest {};

TEST_F(PanelOpacityTest, NoInterfaceOfTheDemoPutsTextOnASeeThroughPanel) {
    std::string found;
    u32 read = 0;
    for (const char* part : {"/resources/game", "/resources/engine"}) {
        std::string folder = std::string(KVX_SOURCE_DIR) + part;
        for (const std::string& entry : folderEntries(folder)) {
            if (entry.size() < 11 || entry.compare(entry.size() - 11, 11, ".kinterface") != 0)
                continue;
            KUViewController* controller = new KUViewController(KFString((folder + "/" + entry).c_str()));
            if (KUView* root = controller->view()) {
                seeThroughPanels(root, entry, &found);
                read++;
            }
            controller->release();
        }
    }
    EXPECT_GT(read, 40u);
    EXPECT_EQ(found, "");
}
