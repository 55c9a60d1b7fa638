/*
 * Checks the shared render device through the free drawing functions, reading the results back
 * from the render state instead of from pixels. The device outlives each test, so the tests that
 * change its size, blend factors or projection set them back, and the matrix fixture empties the
 * stack before each case. Dirty bits tell a real change from a call that altered nothing, which is
 * why they are cleared before the step they judge.
 */
#include <gtest/gtest.h>

#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderDevice_OpenGLES2.h"
#include "render/KCRenderState.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Puts the offsets in elements 12 to 14, where a row-vector matrix keeps its translation. All
// sixteen elements are written, so `out` may come in uninitialised.
void translation(float x, float y, float z, float out[16]) {
    memcpy(out, kIdentity, sizeof(kIdentity));
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

// The stack works on the shared device's world matrix; each test starts from an empty stack
// and the identity.
class WorldMatrixStack : public ::testing::Test {
protected:
    void SetUp() override {
        device = KCRenderDevice::sharedDevice();
        // Popping comes before the identity is set, since each pop replaces the world matrix with
        // a saved one.
        while (device->worldMatrixStackCount() > 0)
            popWorldMatrix();
        setWorldMatrix(kIdentity);
        // Cleared last because the steps above can raise the world matrix bit themselves.
        device->renderState()->clearDirty();
    }
    const float* world() { return device->renderState()->worldMatrixElements(); }
    KCRenderDevice* device = nullptr;
};

TEST(RenderDevice, SharedDeviceIsOneOpenGLES2DeviceForTheWholeRun) {
    KCRenderDevice* device = KCRenderDevice::sharedDevice();
    EXPECT_EQ(device, KCRenderDevice::sharedDevice());
    EXPECT_EQ(device, KCRenderDevice::existingSharedDevice());
    EXPECT_NE(nullptr, dynamic_cast<KCRenderDevice_OpenGLES2*>(device));
    EXPECT_NE(nullptr, device->renderState());
}

TEST(RenderDevice, FreshDeviceHasTheDefaultRenderSize) {
    // Made directly instead of taken from sharedDevice(), so sizes set by other tests cannot show
    // here. The test holds the reference and must release it.
    KCRenderDevice_OpenGLES2* device = new KCRenderDevice_OpenGLES2();
    EXPECT_EQ(480u, device->width());
    EXPECT_EQ(320u, device->height());
    EXPECT_EQ(nullptr, device->currentRenderTarget());
    EXPECT_EQ(0x7FFFFFFFu, device->defaultFramebuffer());
    device->release();
}

TEST(RenderDevice, RenderSizeFunctionsReachTheSharedDevice) {
    setRenderWidth(960);
    setRenderHeight(540);
    EXPECT_EQ(960u, renderWidth());
    EXPECT_EQ(540u, KCRenderDevice::sharedDevice()->height());
    setRenderWidth(480);
    setRenderHeight(320);
}

TEST(DrawingFunctions, StateFunctionsReachTheSharedRenderState) {
    KCRenderState* state = KCRenderDevice::sharedDevice()->renderState();
    // Read before the change, so that later tests find the factors they would have had.
    u32 source = blendSourceFactor();
    u32 destination = blendDestinationFactor();
    setBlendFunction(2, 0);
    EXPECT_EQ(2u, blendSourceFactor());
    EXPECT_EQ(0u, blendDestinationFactor());
    EXPECT_EQ(2u, state->blendSourceFactor());
    setBlendFunction(source, destination);

    float saved[16];
    getProjectionMatrix(saved);
    float projection[16];
    translation(1, 2, 3, projection);
    setProjectionMatrix(projection);
    float read[16];
    getProjectionMatrix(read);
    EXPECT_EQ(0, memcmp(projection, read, sizeof(read)));
    setProjectionMatrix(saved);

    setPrimaryColorBytes(1, 2, 3, 4);
    EXPECT_EQ(3, state->primaryColor()[2]);
    beginStencilMask();
    EXPECT_TRUE(state->isWritingStencilMask());
    endStencilMask();
    EXPECT_FALSE(state->isWritingStencilMask());
    suspendRenderer();
    resumeRenderer();
    initializeRenderer();
    EXPECT_FALSE(state->isWritingStencilMask());
}

TEST_F(WorldMatrixStack, PopOnAnEmptyStackLeavesTheIdentityAndThePairStillWorks) {
    float moved[16];
    translation(3, 4, 0, moved);
    setWorldMatrix(moved);
    // With nothing saved, the pop loads the identity in place of `moved`, and the count stays at 0
    // instead of going negative.
    popWorldMatrix();
    EXPECT_EQ(0, memcmp(kIdentity, world(), sizeof(kIdentity)));
    EXPECT_EQ(0, device->worldMatrixStackCount());

    setWorldMatrix(moved);
    pushWorldMatrix();
    translateWorldMatrix(10, 0, 0);
    popWorldMatrix();
    EXPECT_EQ(0, memcmp(moved, world(), sizeof(moved)));
}

TEST_F(WorldMatrixStack, ThreeHundredPushesGrowTheStackTo512AndEveryPopRestoresItsMatrix) {
    for (int i = 0; i < 300; i++) {
        float matrix[16];
        // Each entry carries its own number, x = i and y = 2i, so a pop that returns the wrong one
        // is recognised at once.
        translation((float)i, (float)(2 * i), 0, matrix);
        setWorldMatrix(matrix);
        pushWorldMatrix();
    }
    EXPECT_EQ(300, device->worldMatrixStackCount());
    EXPECT_EQ(512, device->worldMatrixStackCapacity());
    for (int i = 299; i >= 0; i--) {
        // Clearing before each pop shows that every single pop raises the world matrix bit, and no
        // other.
        device->renderState()->clearDirty();
        popWorldMatrix();
        EXPECT_EQ((float)i, world()[12]) << "pop " << i;
        EXPECT_EQ((float)(2 * i), world()[13]) << "pop " << i;
        EXPECT_EQ((u32)KCRenderStateDirtyWorldMatrix, device->renderState()->dirtyBits());
    }
    EXPECT_EQ(0, device->worldMatrixStackCount());
    // The room gained by growing is kept when the stack empties.
    EXPECT_EQ(512, device->worldMatrixStackCapacity());
}

TEST_F(WorldMatrixStack, ZeroTranslationAndIdentityOrNullMultipliersRaiseNothing) {
    translateWorldMatrix(0, 0, 0);
    multiplyWorldMatrix(kIdentity);
    // -0.0f equals 0 as a number but differs in its bits, so an identity test comparing bytes
    // would take this for a real change.
    const float negativeZeroIdentity[16] = {1, -0.0f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.0f, 0, 0, 1};
    multiplyWorldMatrix(negativeZeroIdentity);
    multiplyWorldMatrix(nullptr);
    EXPECT_EQ(0u, device->renderState()->dirtyBits());
}

TEST_F(WorldMatrixStack, MultiplyingAppliesTheNewMatrixBeforeTheWorld) {
    translateWorldMatrix(10, 0, 0);
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    multiplyWorldMatrix(scale);
    // The point (1, 0) is scaled to (2, 0), then moved to (12, 0).
    const float* m = world();
    float x = 1 * m[0] + 0 * m[4] + m[12];
    float y = 1 * m[1] + 0 * m[5] + m[13];
    // In the opposite order the point would be moved first and then scaled: (1 + 10) × 2 = 22.
    EXPECT_EQ(12.0f, x);
    EXPECT_EQ(0.0f, y);
    EXPECT_EQ((u32)KCRenderStateDirtyWorldMatrix, device->renderState()->dirtyBits());
}

TEST_F(WorldMatrixStack, NestedTranslationsAddUpAndUnwind) {
    pushWorldMatrix();
    translateWorldMatrix(10, 20, 0);
    // This saves the already translated matrix, so the first pop below returns x to 10, and only
    // the second returns it to 0.
    pushWorldMatrix();
    translateWorldMatrix(1, 2, 3);
    EXPECT_EQ(11.0f, world()[12]);
    EXPECT_EQ(22.0f, world()[13]);
    EXPECT_EQ(3.0f, world()[14]);
    popWorldMatrix();
    EXPECT_EQ(10.0f, world()[12]);
    popWorldMatrix();
    EXPECT_EQ(0, memcmp(kIdentity, world(), sizeof(kIdentity)));
}

} // namespace
