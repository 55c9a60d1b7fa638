#include "ui/KUViewTextureHold.h"

#include <functional>
#include <string>

#include "graphics/KGPictureReadAheadTask.h"
#include "graphics/KGTexture.h"
#include "graphics/KGTextureHold.h"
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

// Whatever holds textures for what is coming, a screen made ahead or a picture read-ahead, holds
// them one way: each picture once however often it is met, a text never, and each given back by
// one release, which counts as a use.
TEST_F(KUViewTextureHoldTest, EveryHolderHoldsEachPictureOnceUntilOneRelease) {
    KGTexture::setClock(steppedClock);
    KGTexture* large = KGTexture::textureNamed(picture("large_512.png").c_str());
    KGTexture* text = KGTexture::textureWithText("Hold", pixelFont(), 0, false, 1, 1, 1, 1, 0, 0, 64, 16);
    struct Way {
        const char* name;
        // Makes the holder of the large picture, met twice (and of the text, where it can be
        // given one); answers its hold and how it lets go.
        std::function<const KGTextureHold*(std::function<void()>* letGo)> hold;
    };
    const Way ways[] = {
        {"a screen made ahead",
         [&](std::function<void()>* letGo) {
             KUView* root = new KUView(0, 0, 240, 160);
             imageView(imageView(root, large), large)->addImage(text);
             KUViewTextureHold* hold = new KUViewTextureHold(root);
             root->release();
             *letGo = [hold]() {
                 hold->releaseAll();
                 hold->release();
             };
             return hold;
         }},
        {"a picture read-ahead",
         [&](std::function<void()>* letGo) {
             KGPictureReadAheadTask* task =
                 new KGPictureReadAheadTask({picture("large_512.png"), picture("large_512.png")});
             task->start();
             task->waitUntilFinished();
             *letGo = [task]() {
                 task->releaseTextures();
                 task->release();
             };
             return task->textureHold();
         }},
    };
    for (const Way& way : ways) {
        std::function<void()> letGo;
        const KGTextureHold* hold = way.hold(&letGo);
        ASSERT_NE(hold, nullptr) << way.name;
        EXPECT_EQ(hold->textureCount(), 1u) << way.name;
        EXPECT_EQ(hold->textureAtIndex(0), large) << way.name;
        EXPECT_TRUE(large->isHeldLoaded()) << way.name;
        EXPECT_FALSE(text->isHeldLoaded()) << way.name;
        gNow += 2.0;
        letGo();
        EXPECT_FALSE(large->isHeldLoaded()) << way.name << ": one release gives it back";
        EXPECT_EQ(large->lastUse(), gNow) << way.name << ": the release counts as a use";
    }
    text->release();
    KGTexture::setClock(nullptr);
}

} // namespace
