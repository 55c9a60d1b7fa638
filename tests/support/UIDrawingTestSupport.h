#pragma once
// Helpers for the drawing tests of views: a fixture on the offscreen GL context that finds the
// fixture images and the shipped pixel font, and puts the process-wide label and texture
// settings back afterwards; a view filled with one colour; and a frame dump to PNG (written
// only when KVX_FRAME_DIR names a folder) to look at what a test drew.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "support/FontTestSupport.h"
#include "support/GLTestContext.h"
#include "ui/KULabel.h"
#include "ui/KUResponder.h"
#include "ui/KUTableCell.h"
#include "ui/KUView.h"

inline std::string uiImagePath(const char* name = "") {
    return std::string(KVX_FIXTURE_DIR) + "/ui/images/" + name;
}

// For its life, the fixture's table selection image on the search path, as a game that ships
// "KUTableCellSelectedBackgroundImage.png" has it; the search paths and the table cells' lookup
// of the image are put back when it goes, also when a test stops at a failed assertion.
struct SelectionImageOnSearchPath {
    SelectionImageOnSearchPath() {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        saved.addObjectsFromArray(environment->searchPaths(), false);
        environment->addSearchPath(KFString(uiImagePath("selected-background").c_str()));
        KUTableCell::forgetSelectedBackgroundLookup();
    }
    ~SelectionImageOnSearchPath() {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (u32 i = 0; i < saved.count(); i++) {
            environment->addSearchPath(*static_cast<KFString*>(saved.objectAtIndex(i)));
        }
        KUTableCell::forgetSelectedBackgroundLookup();
    }
    SelectionImageOnSearchPath(const SelectionImageOnSearchPath&) = delete;
    SelectionImageOnSearchPath& operator=(const SelectionImageOnSearchPath&) = delete;
    KFArray saved;
};

class UIDrawingTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        addSearchPathIfMissing(uiImagePath());
        addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
        KGTexture::setFilteringEnabled(true);
    }
    void TearDown() override {
        KULabel::setTintColor(1, 1, 1, 1);
        KULabel::setTintsOnlyWhiteLabels(false);
        makeFirstResponder(nullptr);
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
    }
    static KGFont* pixelFont() { return KGFont::fontNamed(KFString("Pixel"), 8); }
    // Transparent black again, as each test starts.
    static void clearFrame() {
        setClearColor(0, 0, 0, 0);
        clearBuffers(1 | 2 | 4);
    }
};

// A view of one opaque colour (0-255 channels), added to `parent` when given (which then holds
// it; otherwise the caller owns it).
inline KUView* solidView(KUView* parent, float x, float y, float width, float height, Rgba colour) {
    KUView* view = new KUView(x, y, width, height);
    view->setBackgroundColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
    if (parent) {
        parent->addSubview(view);
        view->release();
    }
    return view;
}

namespace framedump {
inline u32 crc(const std::vector<u8>& bytes, size_t from) {
    u32 c = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); i++) {
        c ^= bytes[i];
        for (int k = 0; k < 8; k++)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

inline void put32(std::vector<u8>& out, u32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(u8(value >> shift));
}

inline void chunk(std::vector<u8>& out, const char* kind, const std::vector<u8>& data) {
    put32(out, u32(data.size()));
    size_t start = out.size();
    out.insert(out.end(), kind, kind + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc(out, start));
}
} // namespace framedump

// The default framebuffer as an opaque RGBA PNG with stored (uncompressed) deflate blocks.
inline void writeFrame(const char* name) {
    const char* folder = getenv("KVX_FRAME_DIR");
    if (!folder)
        return;
    const int w = GLTestContext::width, h = GLTestContext::height;
    std::vector<u8> raw;
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        for (int x = 0; x < w; x++) {
            // Premultiplied pixels over dark grey, so that transparent areas stand out.
            Rgba p = readPixel(x, y);
            auto over = [&](u8 c) { return u8(c + (255 - p.a) * 48 / 255); };
            raw.insert(raw.end(), {over(p.r), over(p.g), over(p.b), 255});
        }
    }
    std::vector<u8> z = {0x78, 0x01};
    u32 a = 1, b = 0;
    for (u8 byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t i = 0; i < raw.size(); i += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - i);
        z.push_back(i + n == raw.size() ? 1 : 0);
        z.insert(z.end(), {u8(n), u8(n >> 8), u8(~n), u8(~n >> 8)});
        z.insert(z.end(), raw.begin() + i, raw.begin() + i + n);
    }
    framedump::put32(z, (b << 16) | a);
    std::vector<u8> header;
    framedump::put32(header, w);
    framedump::put32(header, h);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    std::vector<u8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    framedump::chunk(png, "IHDR", header);
    framedump::chunk(png, "IDAT", z);
    framedump::chunk(png, "IEND", {});
    std::string path = std::string(folder) + "/" + name + ".png";
    if (FILE* file = fopen(path.c_str(), "wb")) {
        fwrite(png.data(), 1, png.size(), file);
        fclose(file);
    }
}
