#include "ui/KUInterfacePictureReadAheadTask.h"

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/KGDecodedImageCache.h"
#include "graphics/KGTexture.h"
#include "support/FileTestSupport.h"
#include "support/UIDrawingTestSupport.h"

namespace {

class KUInterfacePictureReadAheadTaskTest : public UIDrawingTest {
protected:
    void TearDown() override {
        KGDecodedImageCache::sharedCache()->forgetAll();
        UIDrawingTest::TearDown();
    }
};

std::string picture(const char* name) {
    return std::string(KVX_FIXTURE_DIR) + "/graphics/images/" + name;
}

std::string key(const std::string& name) {
    return "<key>" + name + "</key>";
}

std::string text(const std::string& value) {
    return "<string>" + value + "</string>";
}

// A title-like screen: a picture at the top, a panel whose button names a picture per state
// (one of them the top's again) and whose progress bar names two, a label whose text only looks
// like a file name, and an image view whose name is no string.
std::string interfaceFile() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + key("view") +
           "<dict>" + key("class") + text("KUView") + key("subviews") + "<array>" + "<dict>" + key("class") +
           text("KUImageView") + key("imageName") + text(picture("large_512.png")) + "</dict>" + "<dict>" +
           key("class") + text("KUView") + key("subviews") + "<array>" + "<dict>" + key("class") +
           text("KUButton") + key("stateBackgroundImages") + "<dict>" + key("Normal") +
           text(picture("large_256x512.png")) + key("Highlighted") + text(picture("large_512.png")) +
           key("Disabled") + text("") + "</dict>" + key("stateForegroundImages") + "<dict>" + key("Normal") +
           text(picture("large_512_b.png")) + "</dict>" + "</dict>" + "<dict>" + key("class") +
           text("KUProgressBar") + key("progressImageName") + text("bar.png") + key("trackImageName") +
           text("track.png") + "</dict>" + "<dict>" + key("class") + text("KULabel") + key("text") +
           text("decoy.png") + "</dict>" + "<dict>" + key("class") + text("KUImageView") + key("imageName") +
           "<integer>7</integer>" + "</dict>" + "</array></dict>" + "</array></dict></dict></plist>\n";
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// On its worker the task reads the screens' files (a missing one, and one that is no property
// list, add nothing) and reads ahead each picture their views name, once, after those named
// outright; on the main thread the pictures found become textures, held until let go.
TEST_F(KUInterfacePictureReadAheadTaskTest, ReadsAheadEveryPictureTheScreensViewsName) {
    TemporaryFolder folder;
    std::string screen = folder.write("Screen.kinterface", interfaceFile());
    std::string broken = folder.write("Broken.kinterface", "<plist><dict><key>view");
    KUInterfacePictureReadAheadTask* task = new KUInterfacePictureReadAheadTask(
        {screen, folder.file("Missing.kinterface"), broken}, {picture("large_512_b.png")});
    task->start();
    ASSERT_TRUE(pumpTasksUntil([&]() { return task->isFinished(); }));

    std::vector<std::string> expected = {picture("large_512.png"), picture("large_256x512.png"),
                                         picture("large_512_b.png"), "bar.png", "track.png"};
    EXPECT_EQ(task->names().front(), picture("large_512_b.png")) << "the names given come first";
    EXPECT_EQ(sorted(task->names()), sorted(expected));
    EXPECT_EQ(task->heldTextureCount(), 3u) << "the three pictures that are there";
    KGTexture* top = KGTexture::textureNamed(picture("large_512.png").c_str());
    EXPECT_TRUE(top->isLoaded());
    EXPECT_TRUE(top->isHeldLoaded());
    task->releaseTextures();
    EXPECT_FALSE(top->isHeldLoaded());
    task->release();
}

} // namespace
