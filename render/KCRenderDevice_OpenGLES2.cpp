#include "render/KCRenderDevice_OpenGLES2.h"

#include "foundation/KFEnvironment.h"
#include "render/KCGL.h"
#include "render/KCRenderState.h"
#include "render/KCRenderTarget_OpenGLES2.h"
#include "render/KCShader.h"
#include "render/KCTexture.h"

static const GLenum KCBlendSourceFactors[9] = {GL_ZERO,
                                               GL_ONE,
                                               GL_DST_COLOR,
                                               GL_ONE_MINUS_DST_COLOR,
                                               GL_SRC_ALPHA_SATURATE,
                                               GL_SRC_ALPHA,
                                               GL_ONE_MINUS_SRC_ALPHA,
                                               GL_DST_ALPHA,
                                               GL_ONE_MINUS_DST_ALPHA};
static const GLenum KCBlendDestinationFactors[8] = {GL_ZERO,      GL_ONE,
                                                    GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                                    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                                    GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
static const GLenum KCDepthFunctions[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                           GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

// Pixels per point of the default framebuffer.
static float contentScale() {
    return (float)KFEnvironment::sharedEnvironment()->contentScale();
}

KCRenderDevice_OpenGLES2::KCRenderDevice_OpenGLES2() : mScissorTarget(nullptr) {}

void KCRenderDevice_OpenGLES2::dropErrors() {
    // Bounded: a lost context may report an error on every read.
    for (int i = 0; i < 32 && kcglGetError() != GL_NO_ERROR; i++) {
    }
}

void KCRenderDevice_OpenGLES2::setRenderTarget(KCRenderTarget* target) {
    flushPendingDraws();
    KCRenderTarget* previous = mCurrentRenderTarget;
    mCurrentRenderTarget = target;
    if (target) {
        if (mDefaultFramebuffer == 0x7FFFFFFF) {
            GLint framebuffer = 0;
            kcglGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
            mDefaultFramebuffer = (u32)framebuffer;
        }
        KCRenderTarget_OpenGLES2* glTarget = dynamic_cast<KCRenderTarget_OpenGLES2*>(target);
        dropErrors();
        kcglBindFramebuffer(GL_FRAMEBUFFER, glTarget ? glTarget->framebufferName() : 0);
        kcglViewport(0, 0, target->width(), target->height());
        kcglScissor(0, 0, target->width(), target->height());
        dropErrors();
        scissorBoxReset(previous);
        return;
    }
    // Nothing was ever redirected, so the platform's framebuffer is still bound.
    if (mDefaultFramebuffer == 0x7FFFFFFF)
        return;
    kcglBindFramebuffer(GL_FRAMEBUFFER, mDefaultFramebuffer);
    GLsizei width = (GLsizei)(mWidth * contentScale());
    GLsizei height = (GLsizei)(mHeight * contentScale());
    kcglViewport(0, 0, width, height);
    kcglScissor(0, 0, width, height);
    scissorBoxReset(previous);
}

// The box just set is the whole of what is now bound. The state's rectangle is in the
// coordinates of the framebuffer it was set for, so it holds only there: a clipping view's
// screen rectangle pushed into a canvas would cut the canvas's lines and clears. Back where it
// was set, while the scissor is in force, the next draw must push it again, or that draw and
// every one after it would escape the clipping. Elsewhere a change not yet pushed is dropped,
// and the whole-box scissor leaves the new framebuffer unclipped until it sets its own.
void KCRenderDevice_OpenGLES2::scissorBoxReset(KCRenderTarget* previous) {
    u32 dirty = mRenderState->dirtyBits();
    if (dirty & KCRenderStateDirtyScissor)
        mScissorTarget = previous;
    if (mScissorTarget == mCurrentRenderTarget) {
        if (mRenderState->isScissorEnabled())
            mRenderState->markDirty(KCRenderStateDirtyScissor);
        return;
    }
    mRenderState->clearDirty();
    mRenderState->markDirty(dirty & ~(u32)KCRenderStateDirtyScissor);
}

void KCRenderDevice_OpenGLES2::applyBlend() {
    u32 source = mRenderState->blendSourceFactor();
    u32 destination = mRenderState->blendDestinationFactor();
    kcglBlendFunc(KCBlendSourceFactors[source < 9 ? source : 1],
                  KCBlendDestinationFactors[destination < 8 ? destination : 0]);
}

void KCRenderDevice_OpenGLES2::applyDepthAndStencil() {
    if (mRenderState->isDepthTestEnabled())
        kcglEnable(GL_DEPTH_TEST);
    else
        kcglDisable(GL_DEPTH_TEST);
    u32 function = mRenderState->depthFunction();
    kcglDepthFunc(KCDepthFunctions[function < 8 ? function : 7]);

    if (mRenderState->isWritingStencilMask()) {
        // Whatever is drawn now writes 1 into the stencil buffer and nothing into colour.
        kcglColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        kcglStencilFunc(GL_ALWAYS, 1, 1);
        kcglStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        kcglEnable(GL_STENCIL_TEST);
        return;
    }
    kcglColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (mRenderState->isStencilTestEnabled()) {
        kcglEnable(GL_STENCIL_TEST);
        kcglStencilFunc(GL_EQUAL, 1, 1);
    } else {
        kcglDisable(GL_STENCIL_TEST);
        kcglStencilFunc(GL_ALWAYS, 1, 1);
    }
    kcglStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void KCRenderDevice_OpenGLES2::applyScissor() {
    if (!mRenderState->isScissorEnabled()) {
        kcglDisable(GL_SCISSOR_TEST);
        return;
    }
    kcglEnable(GL_SCISSOR_TEST);
    s32 x = mRenderState->scissorX();
    s32 y = mRenderState->scissorY();
    s32 width = mRenderState->scissorWidth();
    s32 height = mRenderState->scissorHeight();
    if (mCurrentRenderTarget) {
        kcglScissor(x, y, width, height);
        return;
    }
    // The views' rectangle runs downward from the top; the framebuffer's runs upward.
    float scale = contentScale();
    kcglScissor((GLint)(x * scale), (GLint)(((s32)mHeight - (y + height)) * scale), (GLsizei)(width * scale),
                (GLsizei)(height * scale));
}

// The box applyScissor gives the context for the rectangle, while the state's rectangle is the
// one the context uses here: set since the last target switch (pushed or waiting to be), or set
// for this framebuffer. A rectangle set for another framebuffer is not pushed here, and the
// context cuts nothing, so no box can be told.
bool KCRenderDevice_OpenGLES2::scissorWindowBox(const s32 rectangle[4], float box[4]) const {
    if (!(mRenderState->dirtyBits() & KCRenderStateDirtyScissor) && mScissorTarget != mCurrentRenderTarget)
        return false;
    GLint x = rectangle[0], y = rectangle[1];
    GLsizei width = rectangle[2], height = rectangle[3];
    if (!mCurrentRenderTarget) {
        float scale = contentScale();
        x = (GLint)(rectangle[0] * scale);
        y = (GLint)(((s32)mHeight - (rectangle[1] + rectangle[3])) * scale);
        width = (GLsizei)(rectangle[2] * scale);
        height = (GLsizei)(rectangle[3] * scale);
    }
    box[0] = (float)x;
    box[1] = (float)y;
    box[2] = (float)x + (float)width;
    box[3] = (float)y + (float)height;
    return true;
}

// The context's own viewport, asked when a batch starts: the main loop and the tests set it
// directly (each draws what is held first), so no size the device keeps can stand for it, and
// what was drawn before it never decides how the next frame merges.
bool KCRenderDevice_OpenGLES2::viewportWindowBox(float box[4]) const {
    GLint viewport[4] = {0, 0, 0, 0};
    kcglGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return false;
    box[0] = (float)viewport[0];
    box[1] = (float)viewport[1];
    box[2] = (float)viewport[0] + (float)viewport[2];
    box[3] = (float)viewport[1] + (float)viewport[3];
    return true;
}

// A unit is bound again only when it may differ from what the device last bound there, or its
// texture has an upload or parameters waiting: switching one view's texture costs one bind,
// not sixteen calls. Bindings belong to the context, not to a program: a program switch
// leaves them as they are.
void KCRenderDevice_OpenGLES2::applyTextureUnits() {
    bool unitZeroUnknown = sUnitZeroUnknown;
    bool activeMoved = false;
    for (u32 unit = 0; unit < KCRenderStateTextureUnits; unit++) {
        KCTexture* texture = mRenderState->texture(unit);
        bool unchanged = !(unit == 0 && unitZeroUnknown) && sUnitTextures[unit] == texture &&
                         (!texture || (!texture->hasPendingImage() && texture->parameterDirtyBits() == 0));
        if (unchanged)
            continue;
        // Outside this block the active unit is always unit 0.
        if (unit > 0 || activeMoved) {
            kcglActiveTexture(GL_TEXTURE0 + unit);
            activeMoved = true;
        }
        if (texture)
            texture->bindForDraw();
        else
            kcglBindTexture(GL_TEXTURE_2D, 0);
        sUnitTextures[unit] = texture;
    }
    if (activeMoved)
        kcglActiveTexture(GL_TEXTURE0);
    sUnitZeroUnknown = false;
}

// A texture that stays in its unit raises no bit when a worker hands it pixels or its filter
// or wrap changes; without this look the change would wait for another texture to take the
// unit, which on a screen showing one picture is never.
bool KCRenderDevice_OpenGLES2::unitTextureHasWorkWaiting() const {
    for (u32 unit = 0; unit < KCRenderStateTextureUnits; unit++) {
        KCTexture* texture = mRenderState->texture(unit);
        if (texture && (texture->hasPendingImage() || texture->parameterDirtyBits() != 0))
            return true;
    }
    return false;
}

// Uniforms are the program's own: each program is sent a value only when it lacks it, whether
// the value changed since its last draw or another program drew meanwhile.
void KCRenderDevice_OpenGLES2::applyUniforms(KCShader* shader, u32 dirty, bool switched) {
    if ((dirty & KCRenderStateDirtyPrimaryColor) || switched) {
        const u8* bytes = mRenderState->primaryColor();
        const float color[4] = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
        s32 location = shader->uniformLocation(KCShaderUniformPrimaryColor);
        if (shader->needsUniformValue(KCShaderUniformPrimaryColor, color, 4) && location >= 0)
            kcglUniform4f(location, color[0], color[1], color[2], color[3]);
    }
    static const struct {
        u32 bit;
        KCShaderUniform uniform;
    } matrices[3] = {{KCRenderStateDirtyWorldMatrix, KCShaderUniformWorldMatrix},
                     {KCRenderStateDirtyViewMatrix, KCShaderUniformViewMatrix},
                     {KCRenderStateDirtyProjectionMatrix, KCShaderUniformProjectionMatrix}};
    const float* elements[3] = {mRenderState->worldMatrixElements(), mRenderState->viewMatrixElements(),
                                mRenderState->projectionMatrixElements()};
    for (int i = 0; i < 3; i++) {
        if (!(dirty & matrices[i].bit) && !switched)
            continue;
        s32 location = shader->uniformLocation(matrices[i].uniform);
        if (shader->needsUniformValue(matrices[i].uniform, elements[i], 16) && location >= 0)
            kcglUniformMatrix4fv(location, 1, GL_FALSE, elements[i]);
    }
}

// Blending, depth, stencil, scissor, line width, clear colour and texture bindings belong to
// the context: each is pushed when it changed, never again for a program switch.
void KCRenderDevice_OpenGLES2::applyState(KCShader* shader) {
    if (!sBlendingEnabled) {
        // Blending stays on for the whole run; transparency is left to the blend factors.
        kcglEnable(GL_BLEND);
        sBlendingEnabled = true;
    }
    bool switched = false;
    if (shader && shader->programName() != sCurrentProgram) {
        kcglUseProgram(shader->programName());
        sCurrentProgram = shader->programName();
        switched = true;
    }
    u32 dirty = mRenderState->dirtyBits();
    if (dirty & KCRenderStateDirtyBlend)
        applyBlend();
    if (dirty & KCRenderStateDirtyDepthStencil)
        applyDepthAndStencil();
    // A rectangle pushed now belongs to what is bound.
    if (dirty & KCRenderStateDirtyScissor) {
        mScissorTarget = mCurrentRenderTarget;
        applyScissor();
    }
    if (dirty & KCRenderStateDirtyLineWidth)
        kcglLineWidth(mRenderState->lineWidth());
    if (dirty & KCRenderStateDirtyClearColor) {
        const u8* color = mRenderState->clearColor();
        kcglClearColor(color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f);
    }
    // A clear samples nothing: the units wait for the next draw, which may bind others (after a
    // context change every unit is unknown, and a clear would bind what no draw then uses).
    if (shader && ((dirty & KCRenderStateDirtyTextures) || unitTextureHasWorkWaiting()))
        applyTextureUnits();
    if (shader)
        applyUniforms(shader, dirty, switched);

    // Without a shader the uniforms could not be pushed, nor the textures: they wait for the
    // next draw.
    const u32 uniformBits = KCRenderStateDirtyPrimaryColor | KCRenderStateDirtyWorldMatrix |
                            KCRenderStateDirtyViewMatrix | KCRenderStateDirtyProjectionMatrix |
                            KCRenderStateDirtyTextures;
    mRenderState->clearDirty();
    if (!shader)
        mRenderState->markDirty(dirty & uniformBits);
}

KCRenderDevice_OpenGLES2::~KCRenderDevice_OpenGLES2() {}
