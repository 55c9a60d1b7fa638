/*
 * Writes data and string objects to files in a temporary folder and reads them back, comparing
 * bytes with the file's real contents. The data tests cover plain, cached and background access;
 * the string tests cover where text ends, its encoding and the difference between empty and null.
 * Reads hand back a reference that the test must release, and null stands for a file that could
 * not be read.
 */
#include <gtest/gtest.h>
#include <string>

#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFString.h"
#include "foundation/KFTask.h"
#include "support/FileTestSupport.h"

namespace {

// Null becomes a visible marker, so a failed read shows as a mismatch; the explicit length keeps
// zero bytes.
std::string bytesOf(KFData* data) {
    return data ? std::string((const char*)data->bytes(), data->length()) : "<null>";
}

TEST(KFDataFile, ReadsBackWhatItWrote) {
    TemporaryFolder folder;
    std::string path = folder.file("blob.bin");
    // The zero byte and 0xff would be lost or changed if the bytes were handled as text.
    const char bytes[] = {'a', 0, 'b', (char)0xff};
    KFData* data = new KFData(bytes, 4);
    EXPECT_TRUE(data->writeToFile(path.c_str()));
    data->release();
    KFData* read = KFData::dataWithContentsOfFile(path.c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(bytesOf(read), std::string(bytes, 4));
    read->release();
}

TEST(KFDataFile, EmptyFileIsEmptyDataAndMissingFileIsNull) {
    TemporaryFolder folder;
    std::string empty = folder.write("empty", "");
    KFData* data = KFData::dataWithContentsOfFile(empty.c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->length(), 0u);
    data->release();
    EXPECT_EQ(KFData::dataWithContentsOfFile(folder.file("missing").c_str()), nullptr);
    EXPECT_EQ(KFData::dataWithContentsOfFile(folder.path().c_str()), nullptr) << "a folder is not a file";
}

TEST(KFDataFile, CachedReadsReturnTheSameObjectRetainedAgain) {
    TemporaryFolder folder;
    std::string path = folder.write("font.ttf", "glyphs");
    KFData* first = KFData::dataWithContentsOfFile(path.c_str(), true);
    ASSERT_NE(first, nullptr);
    // The count after the first read is the baseline, so the test does not depend on how many
    // references the cache itself holds.
    s32 afterFirst = first->retainCount();
    writeWholeFile(path, "changed on disk");
    KFData* second = KFData::dataWithContentsOfFile(path.c_str(), true);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->retainCount(), afterFirst + 1);
    EXPECT_EQ(bytesOf(second), "glyphs") << "the cache keeps the first read for the whole run";
    // Passing false goes round the cache even though it has an entry for this path, so a new
    // object with the new contents comes back.
    KFData* uncached = KFData::dataWithContentsOfFile(path.c_str(), false);
    EXPECT_NE(uncached, first);
    EXPECT_EQ(bytesOf(uncached), "changed on disk");
    uncached->release();
    second->release();
    first->release();
}

TEST(KFDataFile, BackgroundWriteGoesThroughTheFileSystem) {
    TemporaryFolder folder;
    std::string path = folder.file("later.bin");
    KFData* data = new KFData("later", 5);
    EXPECT_TRUE(data->writeToFile(path.c_str(), true, nullptr));
    // Released before the write is known to be done, so the pending write must not depend on the
    // caller's reference.
    data->release();
    // The file can be compared only after this wait; the task may outlive the write, hence the
    // pump below.
    KFFileSystem::waitForPendingWrites();
    EXPECT_EQ(readWholeFile(path), "later");
    pumpTasksUntil([]() { return KFTask::liveTaskCount() == 0; });
}

TEST(KFStringFile, TextStopsAtTheFirstZeroByteAndDetectsItsEncoding) {
    TemporaryFolder folder;
    // The zero-byte row gives its length, 6 + 1 + 5 = 12, because a plain literal would already
    // stop at the zero.
    struct {
        std::string contents;
        const char* text;
        u32 encoding;
    } cases[] = {
        {"plain text", "plain text", KFStringEncodingASCII},
        {std::string("before\0after", 12), "before", KFStringEncodingASCII},
        {"caf\xc3\xa9", "caf\xc3\xa9", KFStringEncodingUTF8},
        {"", "", KFStringEncodingASCII},
    };
    int row = 0;
    for (const auto& c : cases) {
        std::string path = folder.write("t" + std::to_string(row++), c.contents);
        KFString* text = KFString::stringWithContentsOfFile(path.c_str());
        ASSERT_NE(text, nullptr) << path;
        EXPECT_STREQ(text->cString() ? text->cString() : "", c.text);
        // Empty text has no bytes to judge, so its encoding is not compared.
        if (text->byteLength() > 0) {
            EXPECT_EQ(text->encoding(), c.encoding) << c.text;
        }
        text->release();
    }
    EXPECT_EQ(KFString::stringWithContentsOfFile(folder.file("missing").c_str()), nullptr);
}

TEST(KFStringFile, WritesItsBytesWithoutTheZero) {
    TemporaryFolder folder;
    std::string path = folder.file("out.txt");
    EXPECT_TRUE(KFString("h\xc3\xa9llo").writeToFile(path.c_str()));
    EXPECT_EQ(readWholeFile(path), "h\xc3\xa9llo");
    EXPECT_TRUE(KFString("").writeToFile(path.c_str()));
    EXPECT_EQ(readWholeFile(path), "");
    // A null string refuses to write and creates no file, while the empty string above leaves a
    // file of no bytes.
    EXPECT_FALSE(KFString().writeToFile(folder.file("null.txt").c_str()));
    EXPECT_FALSE(pathExists(folder.file("null.txt")));
}

} // namespace
