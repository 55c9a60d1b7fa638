#pragma once
// KFData: an immutable run of bytes with a length. It carries file contents, image and
// font data, the data values of property lists, and the storage of strings and arrays.
// Storage always comes from the C allocator, so adopted buffers must too.
#include "foundation/KFObject.h"
#include "foundation/KFRange.h"

class KFFileSystemListener;

class KFData : public KFObject {
public:
    KFData();
    KFData(const KFData& other);
    KFData(const void* bytes, u32 length);
    // Adopts `bytes` without copying; frees them on destruction when asked to.
    KFData(void* bytes, u32 length, bool freeWhenDone);

    u32 length() const { return mLength; }
    void* bytes() const { return mBytes; }
    void getBytes(void* destination, KFRange range) const;

    KFString base64String() const;
    // The same text written into `text`, which has room for base64Capacity(length()) bytes;
    // returns its length. For a writer that prints many small data into its own buffer.
    size_t writeBase64(char* text) const;
    static size_t base64Capacity(u32 length);
    // A new heap data owned by the caller; characters outside the alphabet are skipped.
    static KFData* dataWithBase64String(const KFString& string);
    // The same for stored data, where a stray character means damage, not layout: null when
    // the text holds anything but the alphabet and white space, "=" before its end, or one
    // character over after the groups of 4.
    static KFData* dataWithStrictBase64String(const KFString& string);

    // The whole file through the shared file system: a new data the caller owns, or null.
    // With the cache, the first read of a path is kept for the rest of the run and later
    // reads return that same object, retained once more.
    static KFData* dataWithContentsOfFile(const KFString& path, bool useCache = false);
    // Hands the bytes to the shared file system's write (see KFFileSystem::writeFile).
    bool writeToFile(const KFString& path, bool inBackground = false,
                     KFFileSystemListener* listener = nullptr) const;

    u32 hash() const override;
    u32 objectType() const override;
    KFObject* copy() const override;
    bool isEqual(const KFObject* other) const override;
    KFString className() const override;

    ~KFData() override;

protected:
    // The length comes first so that it fills the space the object's reference count leaves
    // before the pointer: a data object is 32 bytes instead of 40.
    u32 mLength;
    u8* mBytes;
    u32 mCapacity;
    bool mFreeWhenDone;
};
