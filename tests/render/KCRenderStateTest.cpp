/*
 * Checks how a render state records changes: setters store values and raise bits in a dirty mask,
 * which stays raised until clearDirty drops it. The fixture gives each test a new state on a 480 ×
 * 320 device, so tests start from the defaults with an empty mask. Most tests clear the mask, call
 * a setter and compare the whole mask, which also catches a stray extra bit. The rest read values
 * back to pin down clamping, colour conversion, null matrices and the range of texture units.
 */
#include <gtest/gtest.h>

#include <functional>

#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"

namespace {

// The scissor clamps against the shared device, sized here as the smallest window the game
// opens (480 × 320).
class RenderState : public ::testing::Test {
protected:
    // The device size is set again before each test because the device is shared and TearDown does
    // not restore it; the expected scissor values depend on exactly these numbers.
    void SetUp() override {
        setRenderWidth(480);
        setRenderHeight(320);
        state = new KCRenderState();
    }
    void TearDown() override { state->release(); }
    KCRenderState* state = nullptr;
};

TEST_F(RenderState, StartsWithNothingDirtyAndTheDocumentedDefaults) {
    EXPECT_EQ(0u, state->dirtyBits());
    EXPECT_EQ(1u, state->blendSourceFactor());
    EXPECT_EQ(0u, state->blendDestinationFactor());
    EXPECT_FALSE(state->isDepthTestEnabled());
    EXPECT_EQ(7u, state->depthFunction());
    EXPECT_FALSE(state->isStencilTestEnabled());
    EXPECT_FALSE(state->isWritingStencilMask());
    EXPECT_FALSE(state->isScissorEnabled());
    const u8 opaqueBlack[4] = {0, 0, 0, 255};
    EXPECT_EQ(0, memcmp(opaqueBlack, state->clearColor(), 4));
    EXPECT_EQ(0, memcmp(opaqueBlack, state->primaryColor(), 4));
    EXPECT_EQ(1.0f, state->lineWidth());
    for (u32 unit = 0; unit < 8; unit++)
        EXPECT_EQ(nullptr, state->texture(unit));
    EXPECT_EQ(nullptr, state->shader());
}

// One row of a setter table. The setter takes the state as an argument, so a row can run on a new
// state or on the fixture's; bit is the entire mask expected afterwards, not just one bit to look
// for.
struct SetterCase {
    const char* name;
    std::function<void(KCRenderState*)> set;
    u32 bit;
};

// Each setter raises exactly its block's bit the first time and nothing for the same value.
TEST_F(RenderState, ComparingSettersRaiseTheirBitOnlyForAChangedValue) {
    // These addresses have no object behind them. They serve only as distinct non-null values, so
    // a setter that followed the pointer would crash here.
    KCTexture* someTexture = reinterpret_cast<KCTexture*>(0x1000);
    KCShader* someShader = reinterpret_cast<KCShader*>(0x2000);
    // Every row must differ from the defaults, or its first call would raise nothing: blend (1,
    // 5), for example, changes only the destination from the default (1, 0). Depth and stencil
    // share bit 0x4.
    const SetterCase cases[] = {
        {"blend", [](KCRenderState* s) { s->setBlendFunction(1, 5); }, 0x2},
        {"depth", [](KCRenderState* s) { s->setDepthTest(true, 3); }, 0x4},
        {"stencil test", [](KCRenderState* s) { s->setStencilTestEnabled(true); }, 0x4},
        {"scissor", [](KCRenderState* s) { s->setScissor(true, 10, 20, 30, 40); }, 0x8},
        {"clear colour", [](KCRenderState* s) { s->setClearColor(0.2f, 0.4f, 0.6f, 1); }, 0x10},
        {"primary colour", [](KCRenderState* s) { s->setPrimaryColor(1, 1, 1, 1); }, 0x20},
        {"primary bytes", [](KCRenderState* s) { s->setPrimaryColorBytes(9, 8, 7, 6); }, 0x20},
        {"texture", [&](KCRenderState* s) { s->setTexture(someTexture, 2); }, 0x100},
        {"shader", [&](KCRenderState* s) { s->setShader(someShader); }, 0x200},
    };
    for (const SetterCase& row : cases) {
        // A new state per row keeps the values set by one row from hiding a change in the next.
        KCRenderState* fresh = new KCRenderState();
        row.set(fresh);
        EXPECT_EQ(row.bit, fresh->dirtyBits()) << row.name;
        fresh->clearDirty();
        row.set(fresh);
        EXPECT_EQ(0u, fresh->dirtyBits()) << row.name << " set again";
        // The made-up pointers are taken out before the release, so that nothing done while the
        // state goes away can reach them.
        fresh->setTexture(nullptr, 2);
        fresh->setShader(nullptr);
        fresh->release();
    }
}

TEST_F(RenderState, BlendFunctionRaisesForAChangeOfEitherFactorOnly) {
    // (1, 0) equals the defaults, so even the first call on a new state leaves the mask empty.
    state->setBlendFunction(1, 0);
    EXPECT_EQ(0u, state->dirtyBits());
    state->setBlendFunction(1, 5);
    EXPECT_EQ(0x2u, state->dirtyBits());
    EXPECT_EQ(5u, state->blendDestinationFactor());
}

TEST_F(RenderState, StencilMaskPairAndMatrixSettersRaiseTheirBitEveryTime) {
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const SetterCase cases[] = {
        {"begin mask", [](KCRenderState* s) { s->beginStencilMask(); }, 0x4},
        {"end mask", [](KCRenderState* s) { s->endStencilMask(); }, 0x4},
        {"world, equal", [&](KCRenderState* s) { s->setWorldMatrix(identity); }, 0x1000},
        {"view, equal", [&](KCRenderState* s) { s->setViewMatrix(identity); }, 0x2000},
        {"projection, equal", [&](KCRenderState* s) { s->setProjectionMatrix(identity); }, 0x4000},
        {"world, null", [](KCRenderState* s) { s->setWorldMatrix(nullptr); }, 0x1000},
    };
    for (const SetterCase& row : cases) {
        // The second pass is the telling one: the value is already in place, yet the bit must rise
        // again. The null matrix raises its bit too, although it brings no new values.
        for (int time = 0; time < 2; time++) {
            state->clearDirty();
            row.set(state);
            EXPECT_EQ(row.bit, state->dirtyBits()) << row.name << ", time " << time;
        }
    }
}

TEST_F(RenderState, NullMatrixCopiesNothingInOrOut) {
    // The 5, 6, 7 in the last row set this matrix apart from both identity and zeros, so a null
    // that reset the stored matrix would show up in the comparison.
    float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    state->setViewMatrix(translation);
    state->setViewMatrix(nullptr);
    float out[16] = {};
    state->viewMatrix(out);
    EXPECT_EQ(0, memcmp(translation, out, sizeof(out)));
    state->viewMatrix(nullptr);
}

struct ScissorCase {
    s32 x, y, width, height;
    s32 stored[4];
};

// Clamping cuts off the part outside instead of moving the rectangle: x −10 with width 50 spans
// −10 to 40 and is stored as 0 with width 40. A rectangle wholly outside keeps an edge position
// and gets size 0, as 500 becomes 480 with width 0.
TEST_F(RenderState, ScissorIsStoredClampedToTheDevice) {
    const ScissorCase cases[] = {
        {10, 20, 30, 40, {10, 20, 30, 40}},    {-10, -10, 50, 50, {0, 0, 40, 40}},
        {470, 0, 100, 10, {470, 0, 10, 10}},   {500, 10, 20, 20, {480, 10, 0, 20}},
        {0, 300, 480, 100, {0, 300, 480, 20}}, {-100, -100, 50, 50, {0, 0, 0, 0}},
    };
    for (const ScissorCase& row : cases) {
        state->setScissor(true, row.x, row.y, row.width, row.height);
        const s32 stored[4] = {state->scissorX(), state->scissorY(), state->scissorWidth(),
                               state->scissorHeight()};
        EXPECT_EQ(0, memcmp(row.stored, stored, sizeof(stored)))
            << row.x << "," << row.y << " " << row.width << "x" << row.height << " stored " << stored[0]
            << "," << stored[1] << " " << stored[2] << "x" << stored[3];
    }
}

TEST_F(RenderState, ScissorInsideTheDeviceComparesEqualButOneReachingOutsideNeverDoes) {
    state->setScissor(true, 10, 20, 30, 40);
    state->clearDirty();
    state->setScissor(true, 10, 20, 30, 40);
    EXPECT_EQ(0u, state->dirtyBits());

    // What is stored is 0, 0, 40, 40, so repeating the arguments −10, −10, 50, 50 still differs
    // from it and raises the bit again.
    state->setScissor(true, -10, -10, 50, 50);
    state->clearDirty();
    state->setScissor(true, -10, -10, 50, 50);
    EXPECT_EQ(0x8u, state->dirtyBits());
}

TEST_F(RenderState, ScissorFarOutsideDoesNotOverflow) {
    // 0x7fffff00 twice adds up to 4294966784, more than an s32 holds, so a right edge computed as
    // a plain s32 sum would overflow before it could be clamped.
    state->setScissor(true, 0x7fffff00, 0x7fffff00, 0x7fffff00, 0x7fffff00);
    EXPECT_EQ(480, state->scissorX());
    EXPECT_EQ(0, state->scissorWidth());
    EXPECT_EQ(0, state->scissorHeight());
}

struct ColourCase {
    float r, g, b, a;
    u8 stored[4];
};

// Each component is scaled by 255 and its fraction dropped: 0.5 gives 127.5 and is stored as 127,
// 0.999 gives 254.7 and 254, while 0.0039 stays just under 1 and becomes 0.
TEST_F(RenderState, ColoursBecomeBytesTruncatedTowardZero) {
    const ColourCase cases[] = {
        {1, 1, 1, 0.5f, {255, 255, 255, 127}},
        {0.2f, 0.0f, 0.999f, 1.0f, {51, 0, 254, 255}},
        {0.0039f, 0.004f, 0.5f, 0.25f, {0, 1, 127, 63}},
    };
    for (const ColourCase& row : cases) {
        state->setPrimaryColor(row.r, row.g, row.b, row.a);
        state->setClearColor(row.r, row.g, row.b, row.a);
        EXPECT_EQ(0, memcmp(row.stored, state->primaryColor(), 4)) << row.r << " " << row.g << " " << row.b;
        EXPECT_EQ(0, memcmp(row.stored, state->clearColor(), 4)) << row.r << " " << row.g << " " << row.b;
    }
}

TEST_F(RenderState, ComponentOutsideZeroToOneCountsAsAChangeEveryTime) {
    // 1.5 × 255 is 382 after truncation, and its low byte, 126, is what is stored. A byte can
    // never equal 382, so the same call counts as a change each time.
    state->setPrimaryColor(1.5f, 0, 0, 1);
    EXPECT_EQ((u8)(382 & 0xff), state->primaryColor()[0]);
    state->clearDirty();
    state->setPrimaryColor(1.5f, 0, 0, 1);
    EXPECT_EQ(0x20u, state->dirtyBits());
}

TEST_F(RenderState, TextureUnitsAboveSevenAreIgnored) {
    KCTexture* someTexture = reinterpret_cast<KCTexture*>(0x1000);
    // Unit 8 is the first one past the end: the set must neither store nor raise a bit, and the
    // read gives null.
    state->setTexture(someTexture, 8);
    EXPECT_EQ(0u, state->dirtyBits());
    EXPECT_EQ(nullptr, state->texture(8));
    state->setTexture(someTexture, 7);
    EXPECT_EQ(someTexture, state->texture(7));
    // Removes the made-up pointer before TearDown releases the state.
    state->setTexture(nullptr, 7);
}

TEST_F(RenderState, MarkDirtyAddsBitsAndClearDirtyDropsThemAll) {
    // markDirty raises a bit without any value changing, and the later setter adds to the mask
    // instead of replacing it: 0x40 and 0x2 give 0x42.
    state->markDirty(0x40);
    state->setBlendFunction(2, 0);
    EXPECT_EQ(0x42u, state->dirtyBits());
    state->clearDirty();
    EXPECT_EQ(0u, state->dirtyBits());
}

} // namespace
