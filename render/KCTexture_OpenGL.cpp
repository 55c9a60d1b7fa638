/*
 * Gives a texture its OpenGL name on first use and sends pixels, wrap and filter through it.
 * upload and uploadRegion bind first, because OpenGL's texture calls act on whatever is bound to
 * the active unit; bind also sends the parameters changed since the last one. These binds bypass
 * the render state, so each marks its texture units dirty.
 */
#include "render/KCTexture_OpenGL.h"

#include "render/KCGL.h"
#include "render/KCRenderDevice_OpenGL.h"
#include "render/KCRenderState.h"

// Upload pairs of the formats that can be sent, from RGB 5-6-5 (4) to RGBA 8-8-8-8 (8).
struct KCTextureUploadFormat {
    GLenum format;
    GLenum type;
};
static const KCTextureUploadFormat KCTextureUploadFormats[5] = {
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5},    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, {GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_UNSIGNED_BYTE},
};

// The texture units' bindings changed behind the render state's back.
static void markTextureUnitsDirty() {
    KCRenderDevice::sharedDevice()->renderState()->markDirty(KCRenderStateDirtyTextures);
    KCRenderDevice_OpenGL::textureBoundOutsideDraw();
}

KCTexture_OpenGL::KCTexture_OpenGL() : mTextureName(0) {}

u32 KCTexture_OpenGL::textureName() {
    if (mTextureName == 0) {
        kcglGenTextures(1, &mTextureName);
        kcglBindTexture(GL_TEXTURE_2D, mTextureName);
        kcglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        kcglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        kcglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        kcglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        markTextureUnitsDirty();
    }
    return mTextureName;
}

void KCTexture_OpenGL::bind() {
    u32 name = textureName();
    // Without a name there is nothing to bind, and returning here keeps the dirty bits for the
    // next bind.
    if (name == 0)
        return;
    kcglBindTexture(GL_TEXTURE_2D, name);
    markTextureUnitsDirty();
    applyParameters(false);
}

// Parameters go to the texture bound at the moment, so bind it before calling this. The dirty mask
// starts with all bits set, so the first bind sends both wrap and filter; force sends them
// whatever the mask holds.
void KCTexture_OpenGL::applyParameters(bool force) {
    if ((mParameterDirty & KCTextureParameterWrap) || force) {
        kcglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                          mRepeatHorizontally ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        kcglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mRepeatVertically ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    }
    if ((mParameterDirty & KCTextureParameterFilter) || force) {
        kcglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mFilter == 0 ? GL_NEAREST : GL_LINEAR);
        kcglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mFilter == 0 ? GL_NEAREST : GL_LINEAR);
    }
    mParameterDirty = 0;
}

// Rows are tightly packed: the default four-byte row alignment would skew every row of an RGB
// 8-8-8 image, or a 2-byte image, whose width makes rows of another length.
static void unpackRowsUnaligned() {
    // Alignment belongs to the context, not to a texture, so one call serves every later upload. A
    // 3-pixel RGB 8-8-8 row has 9 bytes, where the default alignment would step 12.
    static bool rowsUnaligned = false;
    if (!rowsUnaligned) {
        kcglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        rowsUnaligned = true;
    }
}

void KCTexture_OpenGL::upload(u32 width, u32 height, u32 format, const void* pixels) {
    bind();
    if (format >= KCPixelFormatRGB565 && format <= KCPixelFormatRGBA8888) {
        unpackRowsUnaligned();
        // The range check keeps the index within 0 to 4: RGB 8-8-8 is code 7 and takes entry 3.
        const KCTextureUploadFormat& upload = KCTextureUploadFormats[format - KCPixelFormatRGB565];
        // The format is passed twice because OpenGL ES 2.0 wants the internal format equal to the
        // pixel format.
        kcglTexImage2D(GL_TEXTURE_2D, 0, upload.format, width, height, 0, upload.format, upload.type, pixels);
    }
    // setImageRegion checks rectangles against this size, and uploadRegion compares its format
    // with this one.
    mWidth = width;
    mHeight = height;
    mPixelFormat = format;
}

// Only the format the texture was made with can be sent into it.
void KCTexture_OpenGL::uploadRegion(u32 x, u32 y, u32 width, u32 height, u32 format, const void* pixels) {
    if (format != mPixelFormat || format < KCPixelFormatRGB565 || format > KCPixelFormatRGBA8888)
        return;
    bind();
    unpackRowsUnaligned();
    const KCTextureUploadFormat& upload = KCTextureUploadFormats[format - KCPixelFormatRGB565];
    kcglTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(width), GLsizei(height), upload.format,
                      upload.type, pixels);
}

KCTexture_OpenGL::~KCTexture_OpenGL() {
    // A texture never bound or uploaded has no name to delete. The base destructor runs afterwards
    // and takes the texture out of the render state's units.
    if (mTextureName != 0) {
        kcglDeleteTextures(1, &mTextureName);
        KCRenderDevice_OpenGL::textureDeleted(this);
    }
}
