/*
 * Checks how a vertex buffer lays out its attributes, keeps a copy of the vertices in memory and
 * sends that copy to a GL buffer object. A write outside a lock is sent at once, while writes
 * inside a lock change just the copy until the outermost unlock uploads it. Beside the bytes, the
 * buffer tracks a used vertex count, which writes can raise and setVertexCount sets within the
 * capacity. The cases compare the copy, the count and the number of GL calls, and one draws the
 * result.
 */
#include <gtest/gtest.h>

#include "render/KCDrawingFunctions.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer_OpenGL.h"
#include "support/GLTestContext.h"

namespace {

const Rgba kWhite = {255, 255, 255, 255};

// A format with the stride and the nine attribute offsets it should give; -1 marks an attribute
// the format lacks.
struct LayoutCase {
    u32 format;
    u32 stride;
    s32 offsets[9];
};

// Bit n of the format switches on attribute n, and the attributes present are packed in index
// order. For 0x015, bits 0, 2 and 4 are set: 12 bytes at 0, 4 bytes at 12 and 8 bytes at 16 give a
// stride of 24.
TEST(VertexBuffer, InterleavedLayoutFollowsTheFormatBits) {
    const LayoutCase cases[] = {
        {0x001, 12, {0, -1, -1, -1, -1, -1, -1, -1, -1}}, {0x011, 20, {0, -1, -1, -1, 12, -1, -1, -1, -1}},
        {0x015, 24, {0, -1, 12, -1, 16, -1, -1, -1, -1}}, {0x0f0, 32, {-1, -1, -1, -1, 0, 8, 16, 24, -1}},
        {0x1ff, 96, {0, 12, 24, 28, 44, 52, 60, 68, 76}}, {0x000, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const LayoutCase& row : cases) {
        KCVertexBuffer* buffer = KCVertexBuffer::create(4, row.format);
        EXPECT_EQ(row.stride, buffer->stride()) << std::hex << row.format;
        for (s32 attribute = 0; attribute < 9; attribute++)
            EXPECT_EQ(row.offsets[attribute], buffer->attributeOffset(attribute))
                << std::hex << row.format << " attribute " << attribute;
        // The index -1 gives 0, not the -1 that stands for an absent attribute.
        EXPECT_EQ(0, buffer->attributeOffset(-1));
        buffer->release();
    }
}

// Format 0x1ff has a stride of 96, so 0x7ffffff0 vertices would need about 206 billion bytes, far
// beyond 32 bits. A refused size still yields an object, with capacity 0, which the caller must
// release.
TEST(VertexBuffer, CapacityWhoseBytesOverflowIsRefused) {
    KCVertexBuffer* huge = KCVertexBuffer::create(0x7ffffff0, 0x1ff);
    EXPECT_EQ(0, huge->capacity());
    huge->release();
    KCVertexBuffer* negative = KCVertexBuffer::create(-4, 0x11);
    EXPECT_EQ(0, negative->capacity());
    negative->release();
}

class VertexBufferGL : public GLTest {
protected:
    void TearDown() override {
        if (buffer)
            buffer->release();
    }
    // The fixture owns the buffer and TearDown releases it, so a case neither releases it nor
    // calls this twice, which would lose the first one.
    KCVertexBuffer_OpenGL* make(s32 capacity, u32 format) {
        buffer = static_cast<KCVertexBuffer_OpenGL*>(KCVertexBuffer::create(capacity, format));
        return buffer;
    }
    KCVertexBuffer_OpenGL* buffer = nullptr;
};

struct UsedCountCase {
    s32 count;
    s32 usedAfter;
    u32 bytesSent;
};

TEST_F(VertexBufferGL, WholeBlockDataWritesAtMostTheCapacityAndRaisesTheUsedCount) {
    // Ten vertices of three floats, so that even the count of 10 below stays inside the source.
    float block[10 * 3];
    for (int i = 0; i < 30; i++)
        block[i] = (float)i;
    // The rows run in order on one buffer, so the used count carries over: 3 vertices raise it to
    // 3, and then 2 vertices leave it there. At 12 bytes a vertex, 3 make 36 bytes and the full
    // capacity of 4 makes 48.
    const UsedCountCase cases[] = {
        {10, 0, 48}, // above the capacity: 4 vertices written, used count unchanged
        {3, 3, 36},
        {2, 3, 24},
        {-1, 3, 48},
    };
    make(4, KCVertexFormatPosition);
    for (const UsedCountCase& row : cases) {
        kcglResetCallCounts();
        setVertexBufferData(buffer, -1, block, row.count);
        EXPECT_EQ(row.usedAfter, buffer->vertexCount()) << "count " << row.count;
        // The first write makes the buffer object from the copy; later ones update it.
        EXPECT_EQ(1u, kcglCallCount(KCGLCallBufferSubData) + kcglCallCount(KCGLCallBufferData))
            << "count " << row.count;
        EXPECT_EQ(0, memcmp(block, buffer->vertexData(), row.bytesSent)) << "count " << row.count;
    }
}

// Attribute 4 is absent from a position-only format. The total of zero calls also shows that
// making a buffer does not touch GL: its buffer object comes with the first upload.
TEST_F(VertexBufferGL, DataForAnAttributeTheFormatLacksWritesNothing) {
    const float coordinates[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    make(4, KCVertexFormatPosition);
    setVertexBufferData(buffer, 4, coordinates, 4);
    EXPECT_EQ(0u, buffer->bufferName());
    EXPECT_EQ(0, buffer->vertexCount());
    EXPECT_EQ(0u, kcglTotalCallCount());
}

TEST_F(VertexBufferGL, NestedLocksUploadOnceAtTheOutermostUnlock) {
    make(4, KCVertexFormatPosition);
    setVertexAttribute(buffer, 0, 0, 1, 2, 3, 0);
    kcglResetCallCounts();
    lockVertexBuffer(buffer);
    lockVertexBuffer(buffer);
    setVertexAttribute(buffer, 1, 0, 4, 5, 6, 0);
    unlockVertexBuffer(buffer);
    // The inner unlock brings the lock count from 2 to 1, so nothing may be sent yet.
    EXPECT_EQ(0u, kcglCallCount(KCGLCallBufferData));
    EXPECT_EQ(0u, kcglCallCount(KCGLCallBufferSubData));
    unlockVertexBuffer(buffer);
    EXPECT_EQ(1u, kcglCallCount(KCGLCallBufferData));
    EXPECT_EQ(0, buffer->lockCount());
}

// The count must stay at 0, since at -1 the next lock would bring it to 0 and look like no lock at
// all. This is tried both before and after the buffer has data.
TEST_F(VertexBufferGL, UnlockingAnUnlockedBufferDoesNothing) {
    make(4, KCVertexFormatPosition);
    unlockVertexBuffer(buffer);
    EXPECT_EQ(0, buffer->lockCount());
    EXPECT_EQ(0u, kcglTotalCallCount());
    setVertexAttribute(buffer, 0, 0, 1, 2, 3, 0);
    kcglResetCallCounts();
    unlockVertexBuffer(buffer);
    EXPECT_EQ(0u, kcglTotalCallCount());
}

struct AttributeCase {
    s32 vertex;
    s32 attribute;
};

TEST_F(VertexBufferGL, AttributeOutsideTheBufferOrFormatChangesNothing) {
    // With capacity 4, vertex 4 is one past the end. Attribute 2 is missing from this format, and
    // 9 lies beyond the last attribute, 8.
    const AttributeCase cases[] = {{4, 0}, {-1, 0}, {100, 4}, {0, 2}, {0, 9}};
    make(4, KCVertexFormatPosition | KCVertexFormatTexCoord0);
    for (const AttributeCase& row : cases) {
        setVertexAttribute(buffer, row.vertex, row.attribute, 1, 2, 3, 4);
        EXPECT_EQ(0u, kcglTotalCallCount()) << row.vertex << ", " << row.attribute;
        EXPECT_EQ(0u, buffer->bufferName());
        EXPECT_EQ(0, buffer->vertexCount());
    }
    // A valid write raises the used count to its index plus one, here 3, although vertices 0 and 1
    // were not written.
    setVertexAttribute(buffer, 2, 0, 1, 2, 3, 4);
    EXPECT_EQ(3, buffer->vertexCount());
}

TEST_F(VertexBufferGL, ColourAttributeIsStoredAsTruncatedBytes) {
    make(2, KCVertexFormatPosition | KCVertexFormatColor);
    setVertexAttribute(buffer, 1, 2, 1.0f, 0.5f, 0.0f, 0.999f);
    // Vertex 1 starts at 16, the stride of 12 position bytes plus 4 colour bytes, and its colour
    // follows 12 bytes later. Scaling by 255 and truncating turns 0.5 (127.5) into 127 and 0.999
    // (254.7) into 254.
    const u8* colour = buffer->vertexData() + 16 + 12;
    EXPECT_EQ(255, colour[0]);
    EXPECT_EQ(127, colour[1]);
    EXPECT_EQ(0, colour[2]);
    EXPECT_EQ(254, colour[3]);
}

TEST_F(VertexBufferGL, AttributeDataIsSpreadOverTheVerticesAtItsOffset) {
    const float coordinates[8] = {0.5f, 0.25f, 1, 0, 0, 1, 1, 1};
    make(4, KCVertexFormatPosition | KCVertexFormatTexCoord0);
    setVertexBufferData(buffer, 4, coordinates, 4);
    EXPECT_EQ(4, buffer->vertexCount());
    EXPECT_EQ(0, buffer->lockCount());
    for (int vertex = 0; vertex < 4; vertex++) {
        float written[2];
        // The stride is 20 and the coordinates sit at 12, so those of vertex 2 begin at byte 52.
        // The positions were never written and must read as zero.
        memcpy(written, buffer->vertexData() + vertex * 20 + 12, sizeof(written));
        EXPECT_EQ(coordinates[vertex * 2], written[0]);
        EXPECT_EQ(coordinates[vertex * 2 + 1], written[1]);
        float position[3];
        memcpy(position, buffer->vertexData() + vertex * 20, sizeof(position));
        EXPECT_EQ(0.0f, position[0]);
        EXPECT_EQ(0.0f, position[2]);
    }
}

// Positions written one by one outside a lock, then the texture coordinates as a block (which
// sends the whole buffer): the positions must survive, so the quad appears.
TEST_F(VertexBufferGL, WritingOneAttributeKeepsTheOthersAlreadyWritten) {
    const u32 white = packRgba(kWhite);
    KCTexture* texture = makeTexture(1, 1, &white);
    make(4, KCVertexFormatPosition | KCVertexFormatTexCoord0);
    const float corners[4][2] = {{10, 10}, {30, 10}, {10, 30}, {30, 30}};
    for (int vertex = 0; vertex < 4; vertex++)
        setVertexAttribute(buffer, vertex, 0, corners[vertex][0], corners[vertex][1], 0, 0);
    // Outside a lock, each of the four writes costs one upload.
    EXPECT_EQ(4u, kcglCallCount(KCGLCallBufferSubData) + kcglCallCount(KCGLCallBufferData));
    const float coordinates[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    setVertexBufferData(buffer, 4, coordinates, 4);
    bindTexture(texture, 0);
    drawQuad(buffer);
    EXPECT_TRUE(rectIs(10, 10, 20, 20, kWhite));
    // 20 × 20 = 400, so no white pixel lies outside the quad.
    EXPECT_EQ(400, countPixels(kWhite));
    bindTexture(nullptr, 0);
    texture->release();
}

TEST_F(VertexBufferGL, LockedRewriteOfEveryVertexCostsOneUploadAndNoAllocation) {
    make(4, KCVertexFormatPosition | KCVertexFormatTexCoord0);
    // An empty lock and unlock brings the copy into being, so its address can be compared after
    // the loop.
    lockVertexBuffer(buffer);
    unlockVertexBuffer(buffer);
    const u8* copy = buffer->vertexData();
    kcglResetCallCounts();
    for (int frame = 0; frame < 3; frame++) {
        lockVertexBuffer(buffer);
        for (int vertex = 0; vertex < 4; vertex++) {
            setVertexAttribute(buffer, vertex, 0, (float)frame, (float)vertex, 0, 0);
            setVertexAttribute(buffer, vertex, 4, 0, 1, 0, 0);
        }
        unlockVertexBuffer(buffer);
    }
    // Eight attribute writes a frame still cost one upload a frame, three in all.
    EXPECT_EQ(3u, kcglCallCount(KCGLCallBufferData));
    EXPECT_EQ(0u, kcglCallCount(KCGLCallBufferSubData));
    // Writes inside a lock reach only the copy: binding waits for the upload.
    EXPECT_EQ(3u, kcglCallCount(KCGLCallBindBuffer));
    EXPECT_EQ(copy, buffer->vertexData());
}

TEST_F(VertexBufferGL, VertexCountIsClampedToTheCapacity) {
    make(4, KCVertexFormatPosition);
    // Counts are held within 0 to 4. Unlike a data write, setVertexCount can also lower the count,
    // as the step from 4 to 0 shows.
    const s32 cases[][2] = {{2, 2}, {9, 4}, {0, 0}, {-3, 0}};
    for (const auto& row : cases) {
        buffer->setVertexCount(row[0]);
        EXPECT_EQ(row[1], buffer->vertexCount()) << row[0];
    }
}

} // namespace
