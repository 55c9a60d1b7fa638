/*
 * Checks how a texture's pixels and parameters travel from the caller to GL, by counting GL calls,
 * querying GL state and reading back what was drawn. An image set on the main thread is uploaded
 * at once; one set on a worker thread is copied and waits for a draw, much as filter and wrap
 * changes wait as dirty bits. Several cases mark the render state's textures dirty so that the
 * next draw goes through its units again. The later cases follow lifetime: a global list also
 * holds a created texture, which is destroyed after its owner's release, when another main-thread
 * image arrives.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCRenderTarget.h"
#include "render/KCTexture_OpenGLES2.h"
#include "render/KCVertexBuffer.h"
#include "support/GLTestContext.h"

namespace {

const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};

class DeviceTexture : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        quad = makeTexturedQuad(0, 0, 20, 20);
        // These cases watch what each draw sends the context; merging has cases of its own.
        drawEachAlone();
    }
    // Cases release their texture while it is still in unit 0, so the unit is emptied here before
    // the quad goes.
    void TearDown() override {
        bindTexture(nullptr, 0);
        quad->release();
    }
    // Draws the texture in unit 0 over (0, 0, 20, 20).
    void drawWith(KCTexture* texture) {
        bindTexture(texture, 0);
        drawQuad(quad);
    }
    // GL answers for the texture bound to the active unit. A case must therefore draw first to get
    // its texture bound, and one that switches units has to go back to GL_TEXTURE0.
    static GLint boundParameter(GLenum name) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
    // The cast is unchecked, so the texture must really be a KCTexture_OpenGL. A case that
    // destroys a texture reads its name beforehand, while the object is still alive.
    static u32 nameOf(KCTexture* texture) {
        return static_cast<KCTexture_OpenGL*>(texture)->existingTextureName();
    }
    // A new 1 × 1 texture of the colour, uploaded on the main thread.
    static KCTexture* solidTexture(Rgba colour, u32 filter = KCTextureFilterNearest) {
        const u32 pixel = packRgba(colour);
        return makeTexture(1, 1, &pixel, filter);
    }
    KCVertexBuffer* quad = nullptr;
};

// Code 7 takes 3 bytes, code 8 takes 4 and code 9 takes 8. Codes 10 and 11 give 0, and so do
// values past the range, such as 12, 13 and 0xffffffff.
TEST(Texture, BytesPerPixelCoversCodesZeroToEleven) {
    const u32 expected[14] = {0, 1, 1, 1, 2, 2, 2, 3, 4, 8, 0, 0, 0, 0};
    for (u32 format = 0; format < 14; format++)
        EXPECT_EQ(expected[format], KCTexture::bytesPerPixel(format)) << "format " << format;
    EXPECT_EQ(0u, KCTexture::bytesPerPixel(0xffffffff));
}

TEST_F(DeviceTexture, MainThreadImageIsUploadedAtOnce) {
    const u32 pixels[4] = {packRgba(kGreen), packRgba(kGreen), packRgba(kGreen), packRgba(kGreen)};
    KCTexture* texture = createTexture();
    setTextureImage(texture, 2, 2, KCPixelFormatRGBA8888, pixels);
    EXPECT_EQ(1u, kcglCallCount(KCGLCallTexImage2D));
    EXPECT_FALSE(texture->hasPendingImage());
    EXPECT_EQ(2u, texture->width());
    drawWith(texture);
    EXPECT_TRUE(rectIs(0, 0, 20, 20, kGreen));
    // The draw adds no second upload, because the image was not left waiting.
    EXPECT_EQ(1u, kcglCallCount(KCGLCallTexImage2D));
    texture->release();
}

TEST_F(DeviceTexture, WorkerThreadImageIsCopiedAndUploadedAtTheNextDraw) {
    KCTexture* texture = solidTexture(kBlue);
    u32 pixels[4] = {packRgba(kRed), packRgba(kRed), packRgba(kRed), packRgba(kRed)};
    // Drops the upload that solidTexture made, so the counts below belong to the worker's image
    // alone.
    kcglResetCallCounts();
    std::thread worker([&] { texture->setImage(2, 2, KCPixelFormatRGBA8888, pixels); });
    worker.join();
    // The caller's buffer may change at once: the texture kept a copy.
    for (u32& pixel : pixels)
        pixel = packRgba(kGreen);
    EXPECT_TRUE(texture->hasPendingImage());
    // 2 × 2 pixels at 4 bytes each make 16.
    EXPECT_EQ(16u, texture->pendingByteCount());
    EXPECT_EQ(0u, kcglCallCount(KCGLCallTexImage2D));
    // The size still describes the blue image: it changes with the upload during the draw, not
    // when the worker hands its pixels over.
    EXPECT_EQ(1u, texture->width());

    drawWith(texture);
    EXPECT_EQ(1u, kcglCallCount(KCGLCallTexImage2D));
    EXPECT_FALSE(texture->hasPendingImage());
    EXPECT_EQ(2u, texture->width());
    EXPECT_TRUE(rectIs(0, 0, 20, 20, kRed));
    drawWith(texture);
    EXPECT_EQ(1u, kcglCallCount(KCGLCallTexImage2D));
    texture->release();
}

TEST_F(DeviceTexture, ASecondWorkerImageBeforeTheDrawReplacesTheFirst) {
    KCTexture* texture = createTexture();
    const u32 red[4] = {packRgba(kRed), packRgba(kRed), packRgba(kRed), packRgba(kRed)};
    const u32 green[1] = {packRgba(kGreen)};
    std::thread worker([&] {
        texture->setImage(2, 2, KCPixelFormatRGBA8888, red);
        texture->setImage(1, 1, KCPixelFormatRGBA8888, green);
    });
    worker.join();
    // Just the second image is held: 1 × 1 × 4 = 4 bytes, not 16 for the first or 20 for both.
    EXPECT_EQ(4u, texture->pendingByteCount());
    drawWith(texture);
    EXPECT_EQ(1u, kcglCallCount(KCGLCallTexImage2D));
    EXPECT_EQ(1u, texture->width());
    EXPECT_TRUE(rectIs(0, 0, 20, 20, kGreen));
    texture->release();
}

// Overlaps 200 worker images with 50 draws. How they interleave differs from run to run, so no
// colour is checked inside the loop; what must hold is that the final image is the one shown.
TEST_F(DeviceTexture, WorkerAndMainThreadHandOverPixelsWhileDrawing) {
    KCTexture* texture = solidTexture(kRed);
    const u32 blue[1] = {packRgba(kBlue)};
    const u32 green[1] = {packRgba(kGreen)};
    std::thread worker([&] {
        for (int i = 0; i < 200; i++)
            texture->setImage(1, 1, KCPixelFormatRGBA8888, i % 2 ? blue : green);
    });
    for (int i = 0; i < 50; i++) {
        drawWith(texture);
        KCRenderDevice::sharedDevice()->renderState()->markDirty(KCRenderStateDirtyTextures);
    }
    // Joining before the last draw guarantees that the final image has been handed over by then.
    worker.join();
    KCRenderDevice::sharedDevice()->renderState()->markDirty(KCRenderStateDirtyTextures);
    drawWith(texture);
    // The last image given was the 200th, odd index: blue.
    EXPECT_TRUE(rectIs(0, 0, 20, 20, kBlue));
    texture->release();
}

// The worker's pixels were handed over first: the main thread's later image is the one to
// keep, and the next draw must not put the older copy back over it.
TEST_F(DeviceTexture, MainThreadImageSupersedesAWorkerImageStillWaiting) {
    KCTexture* texture = solidTexture(kBlue);
    const u32 red[4] = {packRgba(kRed), packRgba(kRed), packRgba(kRed), packRgba(kRed)};
    std::thread worker([&] { texture->setImage(2, 2, KCPixelFormatRGBA8888, red); });
    worker.join();
    // With no image waiting there would be nothing to supersede, so the case stops here if this
    // fails.
    ASSERT_TRUE(texture->hasPendingImage());

    const u32 green = packRgba(kGreen);
    kcglResetCallCounts();
    setTextureImage(texture, 1, 1, KCPixelFormatRGBA8888, &green);
    EXPECT_FALSE(texture->hasPendingImage());
    EXPECT_EQ(0u, texture->pendingByteCount());
    // Gives a leftover red copy the chance to be uploaded. The count of one below then shows that
    // the green image was the only upload.
    KCRenderDevice::sharedDevice()->renderState()->markDirty(KCRenderStateDirtyTextures);
    drawWith(texture);
    EXPECT_EQ(1u, kcglCallCount(KCGLCallTexImage2D));
    EXPECT_EQ(1u, texture->width());
    EXPECT_TRUE(rectIs(0, 0, 20, 20, kGreen));
    texture->release();
}

TEST_F(DeviceTexture, UnsupportedFormatsRecordTheirSizeButUploadNothing) {
    KCTexture* texture = createTexture();
    const u8 pixels[16] = {};
    std::thread worker([&] { texture->setImage(2, 1, 9, pixels); });
    worker.join();
    // 2 × 1 pixels at 8 bytes each for format 9 make 16, exactly the length of the array the
    // worker copies from.
    EXPECT_EQ(16u, texture->pendingByteCount());
    drawWith(texture);
    EXPECT_EQ(0u, kcglCallCount(KCGLCallTexImage2D));
    EXPECT_EQ(2u, texture->width());
    EXPECT_EQ(1u, texture->height());
    EXPECT_EQ(9u, texture->pixelFormat());

    // The same rule on the direct main-thread route: format 2 has 1 byte per pixel, so 3 × 3
    // describes 9 of the 16 bytes, and the size is recorded without an upload.
    setTextureImage(texture, 3, 3, 2, pixels);
    EXPECT_EQ(0u, kcglCallCount(KCGLCallTexImage2D));
    EXPECT_EQ(3u, texture->width());
    texture->release();
}

// 0x10000 × 0x10000 × 4 is 2^34, which wraps to 0 in 32 bits. The refusal has to come before any
// copying, since the source array holds just 16 bytes.
TEST_F(DeviceTexture, WorkerImageWhoseByteCountOverflowsIsRefused) {
    KCTexture* texture = createTexture();
    const u8 pixels[16] = {};
    std::thread worker([&] { texture->setImage(0x10000, 0x10000, KCPixelFormatRGBA8888, pixels); });
    worker.join();
    EXPECT_FALSE(texture->hasPendingImage());
    EXPECT_EQ(0u, texture->pendingByteCount());
    texture->release();
}

TEST_F(DeviceTexture, RowsOfThreeByteRgbAreReadTightlyPacked) {
    // One pixel wide: each row is 3 bytes, which a 4-byte row alignment would misread.
    const u8 pixels[6] = {255, 0, 0, 0, 255, 0};
    KCTexture* texture = createTexture();
    setTextureFilter(texture, KCTextureFilterNearest);
    setTextureImage(texture, 1, 2, KCPixelFormatRGB888, pixels);
    drawWith(texture);
    // The two rows stretch over 20 pixels of height, 10 each, with the first row of the data at y
    // = 0. Nearest filtering keeps the border between them sharp.
    EXPECT_TRUE(rectIs(0, 0, 20, 10, kRed));
    EXPECT_TRUE(rectIs(0, 10, 20, 10, kGreen));
    texture->release();
}

struct FilterCase {
    u32 filter;
    GLint minFilter, magFilter;
};

TEST_F(DeviceTexture, FilterChangesReachGLAtTheNextDraw) {
    KCTexture* texture = solidTexture(kRed, KCTextureFilterLinear);
    // Each row differs from the filter set before it, starting from the linear one the texture was
    // made with, because setting an unchanged filter raises no dirty bit.
    const FilterCase cases[] = {
        {0, GL_NEAREST, GL_NEAREST},
        {1, GL_LINEAR, GL_LINEAR},
        {0, GL_NEAREST, GL_NEAREST},
    };
    for (const FilterCase& row : cases) {
        setTextureFilter(texture, row.filter);
        EXPECT_EQ((u32)KCTextureParameterFilter, texture->parameterDirtyBits());
        KCRenderDevice::sharedDevice()->renderState()->markDirty(KCRenderStateDirtyTextures);
        drawWith(texture);
        EXPECT_EQ(row.minFilter, boundParameter(GL_TEXTURE_MIN_FILTER)) << "filter " << row.filter;
        EXPECT_EQ(row.magFilter, boundParameter(GL_TEXTURE_MAG_FILTER)) << "filter " << row.filter;
    }
    // Filter 0 is already in force from the last row, so setting it again must leave no dirty bit
    // and cost no GL call, even though the units are marked dirty.
    kcglResetCallCounts();
    setTextureFilter(texture, 0);
    EXPECT_EQ(0u, texture->parameterDirtyBits());
    KCRenderDevice::sharedDevice()->renderState()->markDirty(KCRenderStateDirtyTextures);
    drawWith(texture);
    EXPECT_EQ(0u, kcglCallCount(KCGLCallTexParameterf));
    texture->release();
}

TEST_F(DeviceTexture, WrapChangesReachGLAtTheNextDraw) {
    KCTexture* texture = solidTexture(kRed);
    drawWith(texture);
    EXPECT_EQ(GL_CLAMP_TO_EDGE, boundParameter(GL_TEXTURE_WRAP_S));
    // The two flags are given different values so that a mix-up of S and T would show.
    setTextureWrap(texture, true, false);
    KCRenderDevice::sharedDevice()->renderState()->markDirty(KCRenderStateDirtyTextures);
    drawWith(texture);
    EXPECT_EQ(GL_REPEAT, boundParameter(GL_TEXTURE_WRAP_S));
    EXPECT_EQ(GL_CLAMP_TO_EDGE, boundParameter(GL_TEXTURE_WRAP_T));
    texture->release();
}

// A texture that stays in its unit from one draw to the next, as on a screen that shows one
// picture, still gets what changed about it since: nothing else marks its unit for a bind.
TEST_F(DeviceTexture, ChangesToATextureThatStaysBoundReachGLAtTheNextDraw) {
    const u32 green = packRgba(kGreen);
    // One change to apply to a bound texture, with the GL parameter to read after the next draw
    // and the value it should have.
    struct Case {
        const char* change;
        std::function<void(KCTexture*)> apply;
        GLenum parameter;
        GLint expected;
    } cases[] = {
        {"worker image",
         [&](KCTexture* t) { std::thread([&] { t->setImage(1, 1, KCPixelFormatRGBA8888, &green); }).join(); },
         GL_TEXTURE_MIN_FILTER, GL_NEAREST},
        {"filter", [](KCTexture* t) { setTextureFilter(t, KCTextureFilterLinear); }, GL_TEXTURE_MAG_FILTER,
         GL_LINEAR},
        {"wrap", [](KCTexture* t) { setTextureWrap(t, true, true); }, GL_TEXTURE_WRAP_T, GL_REPEAT},
    };
    for (const Case& c : cases) {
        KCTexture* texture = solidTexture(kRed);
        drawWith(texture);
        // The second draw finds the texture already in its unit, so the change below meets a
        // settled binding. Unlike the cases above, this one never calls markDirty itself.
        drawWith(texture);
        c.apply(texture);
        drawWith(texture);
        EXPECT_EQ(c.expected, boundParameter(c.parameter)) << c.change;
        EXPECT_FALSE(texture->hasPendingImage()) << c.change;
        EXPECT_EQ(0u, texture->parameterDirtyBits()) << c.change;
        // Picks out the worker row, the one that reads this parameter. Its texture was nearest
        // from the start, so the parameter proves little there and the green pixels are the real
        // check.
        if (c.parameter == GL_TEXTURE_MIN_FILTER) {
            EXPECT_TRUE(rectIs(0, 0, 20, 20, kGreen)) << c.change;
        }
        bindTexture(nullptr, 0);
        texture->release();
    }
}

// Release drops the owner's reference while the list keeps its own, so the GL texture outlives the
// call. It goes when the next main-thread image sweeps the list.
TEST_F(DeviceTexture, TextureReleasedByItsOwnerGoesAtTheNextMainThreadImage) {
    KCTexture* dropped = solidTexture(kRed);
    u32 name = nameOf(dropped);
    u32 listed = KCTexture::listedTextureCount();
    dropped->release();
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(listed, KCTexture::listedTextureCount());

    KCTexture* other = solidTexture(kBlue);
    EXPECT_FALSE(glIsTexture(name));
    // One texture swept and one added leave the count as it was.
    EXPECT_EQ(listed, KCTexture::listedTextureCount());
    other->release();
}

TEST_F(DeviceTexture, DestroyedTextureLeavesItsUnitEmptyAndTheNextDrawBindsNothingThere) {
    KCTexture* texture = solidTexture(kRed);
    bindTexture(texture, 3);
    // Unit 0 is empty here; the draw serves to send the binding of unit 3 to GL.
    drawWith(nullptr);
    glActiveTexture(GL_TEXTURE3);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ((GLint)nameOf(texture), bound);

    texture->release();
    // Its upload sweeps the list and destroys the released texture. Being bound to unit 3 does not
    // keep that texture alive, so the render state must forget the pointer or it would dangle.
    KCTexture* sweeper = solidTexture(kRed);
    KCRenderState* state = KCRenderDevice::sharedDevice()->renderState();
    EXPECT_EQ(nullptr, state->texture(3));
    EXPECT_TRUE(state->dirtyBits() & KCRenderStateDirtyTextures);
    drawWith(nullptr);
    glActiveTexture(GL_TEXTURE3);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(0, bound);
    sweeper->release();
}

TEST_F(DeviceTexture, RenderTargetTextureIsNotInTheGlobalList) {
    // Made first so that its hand-over sweeps what earlier tests released.
    KCTexture* kept = solidTexture(kRed);
    u32 listed = KCTexture::listedTextureCount();
    KCRenderTarget* target = createRenderTarget(8, 8, KCPixelFormatRGBA8888);
    EXPECT_EQ(listed, KCTexture::listedTextureCount());
    // One reference, the target's own, against two for a texture from createTexture, which the
    // list holds as well.
    EXPECT_EQ(1, target->colorTexture()->retainCount());
    target->release();
    kept->release();
}

TEST_F(DeviceTexture, FactoryHookResultIsNotListedWhenNull) {
    u32 listed = KCTexture::listedTextureCount();
    KCTexture::setFactoryHook([]() -> KCTexture* { return nullptr; });
    EXPECT_EQ(nullptr, createTexture());
    // The hook is static and would outlast this case. Setting null brings back ordinary creation,
    // as the next createTexture shows.
    KCTexture::setFactoryHook(nullptr);
    EXPECT_EQ(listed, KCTexture::listedTextureCount());
    KCTexture* texture = createTexture();
    EXPECT_EQ(listed + 1, KCTexture::listedTextureCount());
    // One reference for the caller and one for the list.
    EXPECT_EQ(2, texture->retainCount());
    texture->release();
}

} // namespace
