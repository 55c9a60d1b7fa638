// An external display shows the second screen: the screen handler, told of a display by its seam
// (presence and bounds), makes a real window for it on the offscreen driver; the main loop draws
// the second screen there and the first alone in the main window, keeps two-screen mode on at any
// shape of the main window, and once the display goes the second screen is back over the main
// window. Each window's pixels are read back with its own context current.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "app/platform/ExternalDisplay.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameViewController.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/ShopOverlayViewController.h"
#include "game/world/ControlView.h"
#include "support/AppDrawingTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/SecondScreenTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUNavigationController.h"
#include "ui/KUScreen.h"

namespace {

const float kStep = 1.0f / 60.0f;

// A frame read back from a window, top row first.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<u8> pixels;

    Rgba at(int x, int y) const {
        const u8* p = &pixels[(size_t(y) * width + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }
};

// What the window shows now, read with its context current; the context current before is
// current again afterwards. Written as a PNG into KVX_FRAME_DIR when that is set.
Frame readWindow(SDL_Window* window, SDL_GLContext context, const char* name) {
    SDL_Window* formerWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext formerContext = SDL_GL_GetCurrentContext();
    Frame frame;
    SDL_GL_GetDrawableSize(window, &frame.width, &frame.height);
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        return Frame();
    }
    std::vector<u8> rows(size_t(frame.width) * frame.height * 4);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (const char* folder = getenv("KVX_FRAME_DIR")) {
        writeDrawableToPNG((std::string(folder) + "/" + name + ".png").c_str(), u32(frame.width), u32(frame.height));
    }
    SDL_GL_MakeCurrent(formerWindow, formerContext);
    frame.pixels.resize(rows.size());
    size_t stride = size_t(frame.width) * 4;
    for (int y = 0; y < frame.height; y++) {
        std::copy_n(&rows[size_t(frame.height - 1 - y) * stride], stride, &frame.pixels[size_t(y) * stride]);
    }
    return frame;
}

// The smallest rectangle holding every pixel of the frame that is not the colour given.
KFRect boxOfAllBut(const Frame& frame, Rgba colour) {
    int left = frame.width, top = frame.height, right = -1, bottom = -1;
    for (int y = 0; y < frame.height; y++) {
        for (int x = 0; x < frame.width; x++) {
            Rgba p = frame.at(x, y);
            if (std::abs(p.r - colour.r) > 2 || std::abs(p.g - colour.g) > 2 || std::abs(p.b - colour.b) > 2) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? KFRect() : KFMakeRect(float(left), float(top), float(right + 1 - left), float(bottom + 1 - top));
}

// The share of the rectangle's pixels that agree (each channel within 2) in the two frames.
double agreement(const Frame& a, const Frame& b, KFRect rect) {
    int same = 0;
    int all = 0;
    for (int y = int(rect.origin.y); y < int(rect.origin.y + rect.size.height); y++) {
        for (int x = int(rect.origin.x); x < int(rect.origin.x + rect.size.width); x++) {
            if (x < 0 || y < 0 || x >= a.width || y >= a.height || x >= b.width || y >= b.height) {
                continue;
            }
            Rgba p = a.at(x, y);
            Rgba q = b.at(x, y);
            all++;
            same += std::abs(p.r - q.r) <= 2 && std::abs(p.g - q.g) <= 2 && std::abs(p.b - q.b) <= 2 ? 1 : 0;
        }
    }
    return all ? double(same) / all : 0.0;
}

std::vector<float> numbers(KFRect rect) {
    return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

// The colours of the rectangle, counted apart: a picture has several, an empty place one.
size_t colourCount(const Frame& frame, KFRect rect) {
    std::vector<u32> seen;
    for (int y = int(rect.origin.y); y < int(rect.origin.y + rect.size.height) && y < frame.height; y++) {
        for (int x = int(rect.origin.x); x < int(rect.origin.x + rect.size.width) && x < frame.width; x++) {
            Rgba p = frame.at(x, y);
            u32 colour = u32(p.r) << 16 | u32(p.g) << 8 | p.b;
            if (std::find(seen.begin(), seen.end(), colour) == seen.end()) {
                seen.push_back(colour);
            }
        }
    }
    return seen.size();
}

// The loop, its layout choice driven at a main window's size as a pass drives it.
class ShapedLoop : public MainLoop {
public:
    using MainLoop::chooseLayout;
};

// A main window of another size that the one GL context draws into while it lives.
class MainWindowOfSize {
public:
    MainWindowOfSize(int width, int height)
        : mPrevious(SDL_GL_GetCurrentWindow()), mContext(SDL_GL_GetCurrentContext()) {
        mWindow = SDL_CreateWindow("main", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (mWindow && SDL_GL_MakeCurrent(mWindow, mContext) != 0) {
            SDL_DestroyWindow(mWindow);
            mWindow = nullptr;
        }
    }
    ~MainWindowOfSize() {
        SDL_GL_MakeCurrent(mPrevious, mContext);
        if (mWindow) {
            SDL_DestroyWindow(mWindow);
        }
    }
    MainWindowOfSize(const MainWindowOfSize&) = delete;
    MainWindowOfSize& operator=(const MainWindowOfSize&) = delete;

    SDL_Window* window() const { return mWindow; }
    SDL_GLContext context() const { return mContext; }

private:
    SDL_Window* mPrevious;
    SDL_GLContext mContext;
    SDL_Window* mWindow;
};

// The game's screens as the game's application has them: a game on the main window (the host of
// the scripts' menus) and the second screen over it with the world's mini map and the pad, the
// loop on the test's window, and a screen handler whose display, when there is one, has the
// test window's size, so its second screen is laid out as the single-window one is.
class ExternalDisplayTest : public AppDrawingTest {
protected:
    void SetUp() override {
        AppDrawingTest::SetUp();
        KFSettings::sharedSettings()->setAutoSave(false);
        settleInterfaceState();
        addSearchPathIfMissing(worldtest::fixtureFolder());
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("Common.lua", "");
        ScriptHandler::loadScript("Common.lua");
        mApplication = new SecondScreenApplication();
        mApplication->setStepLimits(kStep, kStep);
        KUWindow* main = mApplication->mainWindow();
        main->setLogicalSize(KFMakeSize(240, 160));
        main->layoutIfNeeded();
        mGame = new GameViewController(KFString("Game"), nullptr, true, false);
        static_cast<KUNavigationController*>(mApplication->rootViewController())->pushViewController(mGame, false, nullptr);
        mGame->setPresentationView(mGame->view());
        mSecondary = new TestSecondaryViewController(mApplication);
        mApplication->secondary = mSecondary;
        KUView* root = mSecondary->view();
        root->setBackgroundColor(0, 0, 0, 0);
        root->setSize(main->size().width, main->size().height);
        main->addSubview(root);
        mSecondary->controlView()->setVirtualControllerVisible(true, false);
        mSecondary->miniMapView()->setHidden(false);
        showWorldThumbnail();
        mTestWindow = SDL_GL_GetCurrentWindow();
        mLoop.attach(mTestWindow, mApplication);
        mHandler = new DisplayHandler(mApplication);
    }
    void TearDown() override {
        mHandler->release();
        mLoop.detach();
        makeFirstResponder(nullptr);
        mSecondary->dismissAllViewControllers(false);
        mApplication->setDualScreenEnabled(false, true);
        GameViewController::setSharedController(nullptr);
        mApplication->secondary = nullptr;
        mSecondary->view()->removeFromSuperview();
        mSecondary->release();
        mGame->release();
        mApplication->dispose();
        removeAllScreens();
        settleInterfaceState();
        delete mSearchPath;
        AppDrawingTest::TearDown();
    }

    // A handler whose display 1 has the test window's size (or the size a test gives it), to the
    // right of the main one.
    class DisplayHandler : public TestScreenHandler {
    public:
        explicit DisplayHandler(KolvexApplication* application) : TestScreenHandler(application, true) {}
        int width = GLTestContext::width;
        int height = GLTestContext::height;

    protected:
        bool displayBounds(int display, SDL_Rect* bounds) override {
            *bounds = {1920, 0, width, height};
            return display == 1;
        }
    };

    // Frames as the loop draws them at the main window's size, a step apart: the update, the
    // layout, the drawing (the first lays out what the next one shows).
    void frames(int count, u32 width = GLTestContext::width, u32 height = GLTestContext::height) {
        for (int i = 0; i < count; i++) {
            mLoop.chooseLayout(width, height);
            mApplication->update(kStep);
            if (!mSecondary->parentViewController()) {
                mSecondary->update(kStep);
            }
            mLoop.drawFrame(width, height);
        }
    }
    Frame mainFrame(const char* name) {
        return readWindow(SDL_GL_GetCurrentWindow(), SDL_GL_GetCurrentContext(), name);
    }
    Frame displayFrame(const char* name) {
        ExternalDisplay* display = mHandler->externalDisplay();
        return display ? readWindow(display->window(), display->context(), name) : Frame();
    }
    // Where a view of the second screen is drawn, in the pixels of its screen.
    static KFRect onScreen(KUView* view) {
        KFSize size = view->size();
        return view->convertRectToView(KFMakeRect(0, 0, size.width, size.height), nullptr);
    }
    // As the game names its map's thumbnail once the second screen is in the display's window
    // (the test's game has no map of its own).
    void showWorldThumbnail() { mSecondary->setMiniMapImageName(KFString("WorldMapThumbnail.png")); }
    bool runScript(const char* code) {
        ScriptHandler handler(nullptr);
        return handler.runScript(KFString(code), nullptr);
    }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    SecondScreenApplication* mApplication = nullptr;
    GameViewController* mGame = nullptr;
    TestSecondaryViewController* mSecondary = nullptr;
    DisplayHandler* mHandler = nullptr;
    SDL_Window* mTestWindow = nullptr;
    ShapedLoop mLoop;
};

} // namespace

TEST_F(ExternalDisplayTest, TheMiniMapAndAScriptsShopShowOnTheDisplayAndComeBackOverTheMainWindowAsItGoes) {
    // The single-window layout first: the mini map lies over the main window.
    frames(40);
    KFRect miniMap = onScreen(mSecondary->miniMapImageView());
    Frame single = mainFrame("external-display-before");
    ASSERT_GT(miniMap.size.width * miniMap.size.height, 0.0f);
    ASSERT_GT(colourCount(single, miniMap), 2u) << "the mini map is drawn over the main window";

    mHandler->screenDidConnect(nullptr);
    ExternalDisplay* display = mHandler->externalDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(ExternalDisplay::current(), display);
    showWorldThumbnail();
    frames(3);
    Frame shown = displayFrame("external-display-second-screen");
    Frame main = mainFrame("external-display-main");
    ASSERT_EQ(shown.width, int(GLTestContext::width));
    EXPECT_EQ(numbers(miniMap), numbers(onScreen(mSecondary->miniMapImageView())));
    EXPECT_GT(agreement(shown, single, miniMap), 0.99) << "the display shows the mini map";
    EXPECT_LT(agreement(main, single, miniMap), 0.5) << "the main window shows the first screen alone";

    ASSERT_TRUE(runScript("showShop('potion')"));
    ShopOverlayViewController* shop = dynamic_cast<ShopOverlayViewController*>(mSecondary->topChildViewController());
    ASSERT_NE(shop, nullptr) << "the shop opens on the second screen";
    frames(40);
    KFRect shopRect = onScreen(shop->view());
    Frame withShop = displayFrame("external-display-shop");
    Frame mainWithShop = mainFrame("external-display-main-shop");
    EXPECT_LT(agreement(withShop, shown, shopRect), 0.9) << "the shop is drawn on the display";
    EXPECT_GT(colourCount(withShop, shopRect), 2u);
    EXPECT_GT(agreement(mainWithShop, main, shopRect), 0.99) << "and not over the main window";

    mHandler->screenDidDisconnect(nullptr);
    EXPECT_EQ(ExternalDisplay::current(), nullptr);
    frames(3);
    Frame back = mainFrame("external-display-gone");
    EXPECT_FALSE(mApplication->isDualScreenEnabled());
    EXPECT_EQ(mSecondary->view()->window(), mApplication->mainWindow());
    KFRect shopBack = onScreen(shop->view());
    EXPECT_EQ(numbers(shopRect), numbers(shopBack));
    EXPECT_GT(agreement(back, withShop, shopBack), 0.9) << "the shop is back over the main window";
}

// At any shape of the main window, two-screen mode stays on while the display's window stands:
// the main window holds the first screen whole and the display shows the mini map; once the
// display has gone the shape alone decides.
TEST_F(ExternalDisplayTest, TwoScreensStayOnWhileTheDisplayStandsWhateverTheMainWindowsShape) {
    frames(40);
    KFRect miniMap = onScreen(mSecondary->miniMapImageView());
    Frame single = mainFrame("external-display-reference");
    const struct {
        const char* shape;
        int width;
        int height;
    } shapes[] = {{"480 x 320", 480, 320}, {"1280 x 720, landscape", 1280, 720}, {"480 x 800, portrait", 480, 800}};
    for (const auto& row : shapes) {
        SCOPED_TRACE(row.shape);
        MainWindowOfSize window(row.width, row.height);
        ASSERT_NE(window.window(), nullptr) << SDL_GetError();
        mLoop.attach(window.window(), mApplication);
        mHandler->screenDidConnect(nullptr);
        ExternalDisplay* display = mHandler->externalDisplay();
        ASSERT_NE(display, nullptr);
        showWorldThumbnail();
        u32 presented = display->presentedFrames();
        frames(10, u32(row.width), u32(row.height));
        EXPECT_TRUE(mApplication->isDualScreenEnabled());
        EXPECT_NE(secondaryWindow(), nullptr);
        EXPECT_EQ(numbers(KFMakeRect(0, 0, row.width, row.height)), numbers(screenNamed("mainScreen")->frame()));
        EXPECT_EQ(numbers(KFMakeRect(0, 0, GLTestContext::width, GLTestContext::height)),
                  numbers(screenNamed("secondaryScreen")->frame()));
        EXPECT_EQ(display->presentedFrames(), presented + 10);
        Frame shown = displayFrame("external-display-shape");
        EXPECT_GT(agreement(shown, single, miniMap), 0.99) << "the display shows the mini map";
        // Without the display the window's shape decides again: two screens in it when portrait.
        mHandler->screenDidDisconnect(nullptr);
        frames(2, u32(row.width), u32(row.height));
        EXPECT_EQ(mApplication->isDualScreenEnabled(), row.height > row.width);
        EXPECT_EQ(screenCount(), row.height > row.width ? 2u : 1u);
        mLoop.attach(mTestWindow, mApplication);
    }
}

// A display of any shape is filled as the main window is: the second screen's logical picture
// enlarged by the largest whole number that fits both sides, its content reaching every edge, and
// the design (the pad, its buttons, the mini map) in the middle of it, never in the top-left
// corner with a band beside it. The design's place at its own shape (480 x 320, twice 240 x 160)
// is the measure for the others.
TEST_F(ExternalDisplayTest, TheSecondScreenFillsADisplayOfAnyShapeWithItsDesignInTheMiddle) {
    frames(40);
    const struct {
        const char* shape;
        int width;
        int height;
    } shapes[] = {{"480 x 320", 480, 320}, {"480 x 800", 480, 800}, {"1280 x 720", 1280, 720}, {"1920 x 1080", 1920, 1080}};
    const float kDesign[2] = {240.0f, 160.0f};
    KFRect design;
    Rgba panel{};
    for (const auto& row : shapes) {
        SCOPED_TRACE(row.shape);
        mHandler->width = row.width;
        mHandler->height = row.height;
        mHandler->screenDidConnect(nullptr);
        ASSERT_NE(mHandler->externalDisplay(), nullptr);
        showWorldThumbnail();
        frames(3);
        Frame shown = displayFrame((std::string("external-display-fills-") + std::to_string(row.width) + "x" +
                                    std::to_string(row.height)).c_str());
        mHandler->screenDidDisconnect(nullptr);
        frames(2);
        ASSERT_EQ(shown.width, row.width);
        ASSERT_EQ(shown.height, row.height);
        if (design.size.width == 0.0f) {
            // The design's own shape at scale 2: the panel's colour and where the design stands.
            panel = shown.at(0, 0);
            KFRect drawn = boxOfAllBut(shown, panel);
            design = KFMakeRect(drawn.origin.x / 2, drawn.origin.y / 2, drawn.size.width / 2, drawn.size.height / 2);
            ASSERT_GT(design.size.width * design.size.height, 0.0f);
        }
        float scale = std::max(1.0f, std::min(std::floor(row.width / kDesign[0]), std::floor(row.height / kDesign[1])));
        float content[2] = {std::ceil(row.width / scale), std::ceil(row.height / scale)};
        KFRect expected = KFMakeRect((design.origin.x + (content[0] - kDesign[0]) / 2) * scale,
                                     (design.origin.y + (content[1] - kDesign[1]) / 2) * scale,
                                     design.size.width * scale, design.size.height * scale);
        KFRect drawn = boxOfAllBut(shown, panel);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(numbers(drawn)[size_t(i)], numbers(expected)[size_t(i)], scale)
                << "the design in the middle, at the whole-number scale";
        }
        for (KFPoint corner : {KFMakePoint(0, 0), KFMakePoint(row.width - 1, 0), KFMakePoint(0, row.height - 1),
                               KFMakePoint(row.width - 1, row.height - 1)}) {
            Rgba p = shown.at(int(corner.x), int(corner.y));
            EXPECT_TRUE(p.r == panel.r && p.g == panel.g && p.b == panel.b)
                << "the panel reaches the corner at " << corner.x << ", " << corner.y;
        }
    }
}
