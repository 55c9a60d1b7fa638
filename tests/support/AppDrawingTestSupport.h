#pragma once
// Helpers for the drawing tests of the application's screens: a fixture that starts from an
// empty texture cache (a test without a context may have loaded the screens' images before),
// and a count of the frame's pixels near a colour inside a rectangle.
#include <cstdlib>

#include "support/UIDrawingTestSupport.h"

class AppDrawingTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
    }
};

// Channels within the tolerance; alpha is not compared.
inline int countPixelsNear(int x0, int y0, int width, int height, Rgba colour, int tolerance) {
    int count = 0;
    for (int y = y0; y < y0 + height; y++) {
        for (int x = x0; x < x0 + width; x++) {
            Rgba p = readPixel(x, y);
            bool near = std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
                        std::abs(p.b - colour.b) <= tolerance;
            count += near ? 1 : 0;
        }
    }
    return count;
}
