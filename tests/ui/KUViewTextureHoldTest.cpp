#include "ui/KUViewTextureHold.h"

#include <string>

#include "graphics/KGTexture.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUImageView.h"

namespace {

class KUViewTextureHoldTest : public UIDrawingTest {};

double gNow = 1000.0;
double steppedClock() {
    return gNow;
}

std::string picture(const char* name) {
    return std::string(KVX_FIXTURE_DIR) + "/graphics/images/" + name;
}

KUImageView* imageView(KUView* parent, KGTexture* texture) {
    KUImageView* view = new KUImageView(texture);
    parent->addSubview(view);
    view->release();
    return view;
}

// A screen made ahead: two pictures, one of them shown twice, deeper down, and a text; the
// pictures stand loaded, undrawn for seconds, through the budget's purges while held, the
// views gone meanwhile, and go as any others a second after their release.
TEST_F(KUViewTextureHoldTest, PicturesOfTheTreeStayLoadedUntilReleased) {
    KGTexture::setClock(steppedClock);
    KGTexture* large = KGTexture::textureNamed(picture("large_512.png").c_str());
    KGTexture* tall = KGTexture::textureNamed(picture("large_256x512.png").c_str());
    KGTexture* text = KGTexture::textureWithText("Hold", pixelFont(), 0, false, 1, 1, 1, 1, 0, 0, 64, 16);
    KGTexture* outside = KGTexture::textureNamed(picture("large_512_b.png").c_str());
    outside->retain();
    KUView* root = new KUView(0, 0, 240, 160);
    imageView(root, large);
    KUView* panel = imageView(root, tall);
    imageView(panel, large);
    panel->addImage(text);

    KUViewTextureHold* hold = new KUViewTextureHold(root);
    ASSERT_EQ(hold->textureCount(), 2u);
    EXPECT_EQ(hold->textureAtIndex(0), large);
    EXPECT_EQ(hold->textureAtIndex(1), tall);
    root->release();
    KGTexture::removeUnusedTexturesFromCache();

    for (int second = 0; second < 3; second++) {
        gNow += 2.0;
        KGTexture::purgeUnusedTextures();
        EXPECT_TRUE(large->isLoaded()) << second;
        EXPECT_TRUE(tall->isLoaded()) << second;
        EXPECT_FALSE(text->isLoaded()) << "a text is drawn again by its font";
        EXPECT_FALSE(outside->isLoaded()) << "only the tree's pictures are held";
    }
    hold->releaseAll();
    EXPECT_EQ(hold->textureCount(), 0u);
    KGTexture::purgeUnusedTextures();
    EXPECT_TRUE(large->isLoaded()) << "released as its screen draws it";
    gNow += 1.0;
    KGTexture::purgeUnusedTextures();
    EXPECT_FALSE(large->isLoaded());
    EXPECT_FALSE(tall->isLoaded());
    hold->release();
    text->release();
    outside->release();
    KGTexture::setClock(nullptr);
}

TEST_F(KUViewTextureHoldTest, ReleasingTheHolderGivesItsTexturesBack) {
    KGTexture::setClock(steppedClock);
    KUView* root = new KUView(0, 0, 240, 160);
    KGTexture* large = KGTexture::textureNamed(picture("large_512.png").c_str());
    imageView(root, large);
    KUViewTextureHold* first = new KUViewTextureHold(root);
    KUViewTextureHold* second = new KUViewTextureHold(root);
    first->release();
    gNow += 2.0;
    KGTexture::purgeUnusedTextures();
    EXPECT_TRUE(large->isLoaded()) << "the second holder still holds it";
    second->release();
    gNow += 1.0;
    KGTexture::purgeUnusedTextures();
    EXPECT_FALSE(large->isLoaded());
    root->release();
    KUViewTextureHold none(nullptr);
    EXPECT_EQ(none.textureCount(), 0u);
    KGTexture::setClock(nullptr);
}

} // namespace
