// Views drawn for real on the offscreen context and read back: opaque pixels exactly,
// blended ones within 1.
#include "ui/KUView.h"

#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCRenderTarget.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUWindowBase.h"

#include <functional>
#include <string>

namespace {

class KUViewDrawingTest : public UIDrawingTest {};

const Rgba kClear{0, 0, 0, 0};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kYellow{255, 255, 0, 255};
const Rgba kMagenta{255, 0, 255, 255};

KCRenderState* renderState() {
    return KCRenderDevice::sharedDevice()->renderState();
}

// A transparent top view the size of the framebuffer, as a screen is.
KUView* makeScreen() {
    KUView* screen = new KUView(0, 0, GLTestContext::width, GLTestContext::height);
    screen->setBackgroundColor(0, 0, 0, 0);
    return screen;
}

TEST_F(KUViewDrawingTest, AlphaCompoundsHidesWholeSubtreesAndOriginsRoundHalvesAway) {
    KUView* screen = makeScreen();
    // A view made in code is opaque white.
    screen->addSubview(new KUView(10, 10, 20, 20));
    screen->subviews().lastObject()->release();
    KUView* outer = solidView(screen, 40, 10, 40, 40, kClear);
    outer->setAlpha(0.5f);
    solidView(outer, 0, 0, 20, 20, kWhite)->setAlpha(0.5f);
    KUView* invisible = solidView(screen, 90, 10, 20, 20, kWhite);
    invisible->setAlpha(0.0f);
    solidView(invisible, 0, 0, 20, 20, kRed);
    KUView* hidden = solidView(screen, 90, 40, 20, 20, kWhite);
    hidden->setHidden(true);
    solidView(screen, 120.5f, 10, 10, 10, kWhite);
    KUView* right = solidView(screen, 200, 0, 30, 30, kClear);
    solidView(right, -0.5f, 10.5f, 10, 10, kWhite);
    KUView* under = solidView(screen, 300, 10, 20, 20, Rgba{200, 100, 50, 255});
    solidView(under, 0, 0, 10, 20, Rgba{128, 255, 0, 255})->setBlendMode(2);
    solidView(under, 10, 0, 10, 20, kGreen);
    screen->draw();
    writeFrame("view-alpha");

    EXPECT_TRUE(rectIs(10, 10, 20, 20, kWhite));
    EXPECT_TRUE(pixelNear(45, 15, Rgba{64, 64, 64, 64}));
    EXPECT_TRUE(rectIs(60, 10, 20, 20, kClear));
    EXPECT_TRUE(rectIs(90, 10, 20, 50, kClear));
    // 120.5 draws from 121; −0.5 inside a parent at 200 draws from 199, 10.5 from 11.
    EXPECT_TRUE(rectIs(120, 10, 1, 10, kClear));
    EXPECT_TRUE(rectIs(121, 10, 10, 10, kWhite));
    EXPECT_TRUE(rectIs(199, 11, 10, 10, kWhite));
    EXPECT_TRUE(rectIs(199, 10, 10, 1, kClear));
    EXPECT_TRUE(rectIs(209, 11, 1, 10, kClear));
    // Multiplied: (200, 100, 50) × (0.5, 1, 0); the next sibling draws normally again.
    EXPECT_TRUE(pixelNear(305, 20, Rgba{100, 100, 0, 255}));
    EXPECT_TRUE(rectIs(310, 10, 10, 20, kGreen));
    EXPECT_EQ(blendSourceFactor(), 1u);
    EXPECT_EQ(blendDestinationFactor(), 5u);
    screen->release();
}

TEST_F(KUViewDrawingTest, ClipsIntersectAndMasksLimitDrawingWithoutShowing) {
    KUView* screen = makeScreen();
    KUView* outer = solidView(screen, 20, 20, 200, 100, kBlue);
    outer->setClipsToBounds(true);
    KUView* inner = solidView(outer, 100, 50, 200, 200, kGreen);
    inner->setClipsToBounds(true);
    solidView(inner, -150, -100, 1000, 1000, kRed);
    solidView(outer, -30, 60, 60, 100, kYellow); // after the inner view: the outer rectangle
    solidView(screen, 0, 250, 480, 70, kMagenta); // after the outermost: no scissor

    // The mask's quad limits the subviews and is not seen itself, also when it is set after
    // the view was drawn.
    KGTexture* sheet = KGTexture::textureNamed("sheet64x32.png");
    KUView* masked = solidView(screen, 300, 20, 40, 40, kClear);
    solidView(masked, -100, -100, 300, 300, kRed);
    screen->draw();
    clearFrame();
    masked->setMaskImage(sheet);
    solidView(screen, 360, 20, 40, 40, kClear)->setMaskImage(sheet);
    // The own layer (a centred 16 × 16 image on a clear background) is the shape.
    KUImageView* shaped = new KUImageView(KGTexture::textureNamed("ninepatch.png"));
    shaped->setOrigin(300, 100);
    shaped->setSize(48, 48);
    shaped->setContentMode(KUContentModeCenter);
    shaped->setBackgroundColor(0, 0, 0, 0);
    shaped->setClipsToShape(true);
    solidView(shaped, -20, -20, 100, 100, kWhite);
    screen->addSubview(shaped);
    shaped->release();

    screen->draw();
    writeFrame("view-clips");
    EXPECT_TRUE(rectIs(120, 70, 100, 50, kRed));
    EXPECT_TRUE(rectIs(119, 70, 1, 10, kBlue));
    EXPECT_TRUE(rectIs(220, 70, 10, 50, kClear));
    EXPECT_TRUE(rectIs(120, 120, 100, 5, kClear));
    EXPECT_TRUE(rectIs(20, 80, 30, 40, kYellow));
    EXPECT_TRUE(rectIs(10, 80, 10, 40, kClear));
    EXPECT_TRUE(rectIs(0, 250, 480, 70, kMagenta));
    EXPECT_FALSE(renderState()->isScissorEnabled());

    EXPECT_TRUE(rectIs(300, 20, 40, 40, kRed));
    EXPECT_TRUE(rectIs(290, 10, 10, 60, kClear));
    EXPECT_TRUE(rectIs(360, 20, 40, 40, kClear));
    EXPECT_TRUE(rectIs(316, 116, 16, 16, kWhite));
    EXPECT_TRUE(rectIs(300, 100, 16, 48, kClear));
    EXPECT_TRUE(rectIs(332, 100, 16, 48, kClear));
    EXPECT_FALSE(renderState()->isStencilTestEnabled());
    screen->release();
}

TEST_F(KUViewDrawingTest, VertexDataIsUploadedOnlyWhenMarkedAndViewsRenderIntoTextures) {
    KUView* screen = makeScreen();
    KUView* child = solidView(screen, 0, 0, 10, 10, kRed);
    screen->draw();
    auto uploads = [] { return kcglCallCount(KCGLCallBufferData) + kcglCallCount(KCGLCallBufferSubData); };
    kcglResetCallCounts();
    screen->draw();
    EXPECT_EQ(uploads(), 0u);
    child->setNeedsDisplay();
    screen->draw();
    EXPECT_EQ(uploads(), 1u); // the child's background quad
    screen->release();

    // A 30 × 20 view, red with a green top right: rendered at its own size, and over what a
    // target already holds when not cleared.
    KUView* view = solidView(nullptr, 5, 5, 30, 20, kRed);
    solidView(view, 10, 0, 10, 10, kGreen);
    KFSize own = KFMakeSize(0, 0);
    KFColor clear = KFMakeColor(0, 0, 0, 0);
    KGTexture* texture = view->renderToTexture(nullptr, nullptr, &own, true, &clear);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->size().width, 30.0f);
    EXPECT_EQ(texture->size().height, 20.0f);
    KGTexture* doubled = view->renderToTextureScaled(nullptr, nullptr, &own, true, &clear, 2.0f);
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(doubled->size().width, 60.0f);

    KCRenderTarget* target = KCRenderTarget::create(64, 64, 8);
    KUView* blue = solidView(nullptr, 0, 0, 64, 64, kBlue);
    KFSize whole = KFMakeSize(64, 64);
    KGTexture* first = blue->renderToTexture(target, nullptr, &whole, true, &clear);
    KGTexture* over = view->renderToTexture(target, first, &whole, false, nullptr);
    EXPECT_EQ(over, first);
    setRenderTarget(target);
    EXPECT_TRUE(rectIs(0, 0, 10, 20, kRed)); // the view's own origin is not applied
    EXPECT_TRUE(rectIs(10, 0, 10, 10, kGreen));
    EXPECT_TRUE(rectIs(10, 10, 10, 10, kRed));
    EXPECT_TRUE(rectIs(30, 0, 34, 64, kBlue));
    EXPECT_TRUE(rectIs(0, 20, 30, 44, kBlue));
    setRenderTarget(nullptr);

    // Both textures drawn the right way up.
    KUImageView* shown = new KUImageView(texture);
    KUImageView* shownDoubled = new KUImageView(doubled);
    shownDoubled->setOrigin(100, 0);
    shown->draw();
    shownDoubled->draw();
    writeFrame("view-render-to-texture");
    EXPECT_TRUE(rectIs(0, 0, 10, 20, kRed));
    EXPECT_TRUE(rectIs(10, 0, 10, 10, kGreen));
    EXPECT_TRUE(rectIs(100, 0, 18, 40, kRed)); // enlarged smoothly: the edge itself blends
    EXPECT_TRUE(rectIs(121, 1, 18, 18, kGreen));
    EXPECT_TRUE(rectIs(121, 21, 18, 18, kRed));
    shown->release();
    shownDoubled->release();
    first->release();
    target->release();
    blue->release();
    doubled->release();
    texture->release();
    view->release();
}


// Counts the times the tree asks it to draw.
class CountingView : public KUView {
public:
    CountingView(float x, float y, float width, float height) : KUView(x, y, width, height) {}
    void draw() override {
        draws++;
        KUView::draw();
    }
    int draws = 0;
};

KGTexture* fixturePicture(const char* name) {
    return KGTexture::textureNamed(KFString((std::string(KVX_FIXTURE_DIR) + "/ui/images/" + name).c_str()));
}

// A window of 240 x 160 logical pixels at scale 2 (drawn through its render target, or straight
// and cut to its bounds) holds a red "map" and over it a "screen" of one of these shapes. A screen that
// leaves no pixel of the window's content seen spares the map's draw, and the frame is the
// screen's colour alone; anything less (a pixel short or off, dimmed, blended, hidden, turned,
// clipped, a picture with a clear pixel) leaves the map drawn.
TEST_F(KUViewDrawingTest, AViewHidingTheWholeWindowSparesTheDrawOfWhatLiesUnderIt) {
    struct Case {
        const char* name;
        std::function<void(KUView* screen)> shape;
        bool hidesMap;
        // Drawn straight into the framebuffer, cut to the window's bounds, as a window too
        // small for a target of its own draws.
        bool straight = false;
    };
    auto picture = [](const char* name, float alpha) {
        return [name, alpha](KUView* screen) {
            screen->setBackgroundColor(0, 0, 0, 0);
            KUImageView* view = new KUImageView(fixturePicture(name));
            view->setSize(240, 160);
            view->setBackgroundColor(0, 0, 0, 0);
            view->setForegroundColor(1, 1, 1, alpha);
            screen->addSubview(view);
            view->release();
        };
    };
    const Case cases[] = {
        {"opaque over the whole content", [](KUView*) {}, true},
        {"opaque over the whole content, drawn straight", [](KUView*) {}, true, true},
        {"a pixel short", [](KUView* s) { s->setSize(239, 160); }, false},
        {"a pixel short, drawn straight", [](KUView* s) { s->setSize(239, 160); }, false, true},
        {"a pixel off", [](KUView* s) { s->setOrigin(0, 1); }, false},
        {"translucent background", [](KUView* s) { s->setBackgroundColor(0, 0, 1, 0.5f); }, false},
        {"alpha below one", [](KUView* s) { s->setAlpha(0.99f); }, false},
        {"hidden", [](KUView* s) { s->setHidden(true); }, false},
        {"multiplying", [](KUView* s) { s->setBlendMode(2); }, false},
        {"turned", [](KUView* s) { s->setTransform(matrixWithRotation(0.01f, 0, 0, 1)); }, false},
        {"clear, with an opaque subview over it all",
         [](KUView* s) {
             s->setBackgroundColor(0, 0, 0, 0);
             solidView(s, 0, 0, 240, 160, kBlue);
         },
         true},
        {"clear, clipping its opaque subview to less",
         [](KUView* s) {
             s->setBackgroundColor(0, 0, 0, 0);
             s->setSize(240, 159);
             s->setClipsToBounds(true);
             solidView(s, 0, 0, 240, 160, kBlue);
         },
         false},
        {"an opaque picture stretched over it all", picture("green16.png", 1.0f), true},
        {"a picture with one clear pixel", picture("clearcorner16.png", 1.0f), false},
        {"an opaque picture in a translucent colour", picture("green16.png", 0.5f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame();
        KUWindowBase* window = new KUWindowBase(0, 0, 480, 320);
        window->setLogicalSize(KFMakeSize(240, 160));
        window->setNeverUsesRenderTarget(c.straight);
        window->setBackgroundColor(0, 0, 0, 1);
        CountingView* map = new CountingView(0, 0, 240, 160);
        map->setBackgroundColor(1, 0, 0, 1);
        window->addSubview(map);
        map->release();
        KUView* screen = solidView(window, 0, 0, 240, 160, kBlue);
        c.shape(screen);
        // The first frame lays the views out and builds their quads; the rule judges what is built.
        window->draw();
        map->draws = 0;
        clearFrame();
        window->draw();
        writeFrame((std::string("view-cover-") + c.name).c_str());
        EXPECT_EQ(map->draws, c.hidesMap ? 0 : 1);
        if (c.hidesMap) {
            KUImageView* shown = dynamic_cast<KUImageView*>(screen->subviews().lastObject());
            EXPECT_TRUE(rectIs(0, 0, 480, 320, shown ? kGreen : kBlue));
        }
        window->release();
    }
}

} // namespace
