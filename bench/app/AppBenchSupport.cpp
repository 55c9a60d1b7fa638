// The one file of the application benchmarks that includes the allocation counting.
#include "AppBenchSupport.h"

#include "app/KolvexEngineApplication.h"
#include "foundation/KFSettings.h"
#include "support/GLBenchSupport.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

u64 allocationCount() {
    return tThreadAllocations;
}

u64 engineAllocationCount() {
    return tThreadEngineAllocations;
}

bool prepareAppBenchScreen(int width, int height) {
    // One context for the whole program: the application's textures and buffers live in it.
    static bool made = makeBenchContext(width, height);
    if (!made) {
        return false;
    }
    setRenderWidth(width);
    setRenderHeight(height);
    setBenchScreenProjection(float(width), float(height));
    return true;
}

SDL_Window* makeBenchWindowOnCurrentContext(int width, int height) {
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    SDL_Window* window = context ? SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)
                                 : nullptr;
    if (window && SDL_GL_MakeCurrent(window, context) != 0) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    return window;
}

KolvexApplication* benchApplication() {
    static KolvexApplication* application = [] {
        // The benchmark keeps its settings away from the player's.
        setenv("KVX_LIBRARY_DIR", "/tmp/kolvex-bench-library", 0);
        KFSettings::sharedSettings()->setAutoSave(false);
        KolvexApplication* made = new KolvexEngineApplication();
        KUView* content = made->rootViewController()->view();
        for (int i = 0; i < 100; i++) {
            KUView* view = new KUView(float(i % 10) * 40, float(i / 10) * 30, 36, 26);
            view->setBackgroundColor(float(i % 7) / 6, float(i % 5) / 4, 0.5f, 1);
            content->addSubview(view);
            view->release();
        }
        return made;
    }();
    return application;
}
