// The single-producer, single-consumer ring under the stream.
#include <gtest/gtest.h>

#include <vector>

#include "app/audio/AudioRingBuffer.h"

// Checks the ring from one thread on plain storage: first which sizes it accepts, then one run
// through full, split and empty. Asking for regions only tells where data may go or lie; the
// advance calls move the indices, so each has to follow the request it completes. Sizes count
// elements, here one s16 of 2 bytes each.
TEST(AudioRingBufferTest, InitializeTakesOnlyPowersOfTwo) {
    struct Case {
        s32 count;
        s32 result;
    };
    const Case cases[] = {{65536, 0}, {1, 0}, {2, 0}, {65535, -1}, {3, -1}, {0, -1}, {-4, -1}};
    std::vector<s16> storage(65536);
    for (const Case& c : cases) {
        AudioRingBuffer ring;
        EXPECT_EQ(ring.initialize(2, c.count, storage.data()), c.result) << c.count;
        EXPECT_EQ(ring.bufferSize(), c.result == 0 ? c.count : 0) << "a refused count sets nothing";
    }
}

TEST(AudioRingBufferTest, FullAndEmptyDifferAndRegionsSplitAtTheEndOfTheStorage) {
    std::vector<s16> storage(8);
    AudioRingBuffer ring;
    ASSERT_EQ(ring.initialize(2, 8, storage.data()), 0);
    void* first = nullptr;
    void* second = nullptr;
    s32 firstSize = 0;
    s32 secondSize = 0;
    EXPECT_EQ(ring.getWriteRegions(8, &first, &firstSize, &second, &secondSize), 8);
    ring.advanceWriteIndex(8);
    EXPECT_EQ(ring.readAvailable(), 8);
    // After 8 writes into 8 elements the next position is 0 again, as in an empty ring, so the
    // counts must tell the two apart.
    EXPECT_EQ(ring.writeAvailable(), 0);
    EXPECT_EQ(ring.getWriteRegions(1, &first, &firstSize, &second, &secondSize), 0);
    ring.advanceReadIndex(6);
    // Two elements wait at indices 6 and 7; the next write starts at index 0.
    EXPECT_EQ(ring.getWriteRegions(5, &first, &firstSize, &second, &secondSize), 5);
    EXPECT_EQ(first, storage.data());
    EXPECT_EQ(firstSize, 5);
    EXPECT_EQ(second, nullptr);
    ring.advanceWriteIndex(5);
    // Two old elements at the end and five new ones at the start make 7, returned in writing
    // order.
    EXPECT_EQ(ring.getReadRegions(7, &first, &firstSize, &second, &secondSize), 7);
    EXPECT_EQ(first, storage.data() + 6);
    EXPECT_EQ(firstSize, 2);
    EXPECT_EQ(second, storage.data());
    EXPECT_EQ(secondSize, 5);
    ring.advanceReadIndex(7);
    EXPECT_EQ(ring.readAvailable(), 0);
    EXPECT_EQ(ring.writeAvailable(), 8);
}
