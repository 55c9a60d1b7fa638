#include "foundation/KFBinaryPropertyList.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDataInputStream.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFInlineString.h"
#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFString.h"
#include "foundation/KFUnicode.h"

namespace {

const u32 kHeaderSize = 8;
const u32 kTrailerSize = 26;

enum : u8 {
    kKindSimple = 0x0,
    kKindInteger = 0x1,
    kKindReal = 0x2,
    kKindDate = 0x3,
    kKindData = 0x4,
    kKindString = 0x5,
    kKindUTF16String = 0x6,
    kKindArray = 0xA,
    kKindDictionary = 0xD,
};

u64 bigEndianValue(const u8* bytes, u32 width) {
    u64 value = 0;
    for (u32 i = 0; i < width; i++) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// --- Reading -----------------------------------------------------------------------

// Reads one document. Every read is checked against the input's length, every object is
// read at most once (a table of objects already read, which holds its own reference to
// each), and a container met again while it is still being read is a cycle and reads as
// null, so a hostile file can neither read outside its input nor loop. References let a
// few hundred bytes stand for a tree of billions of objects (each level of [child, child]
// doubles it), which a later copy, description or save would expand in full; the reader
// counts the objects the tree would have with every reference copied and refuses the
// document beyond KFPropertyListMaximumExpandedCount.
//
// The reader keeps one byte an object besides the objects it has read: the offset table and
// the references of the containers being read are used where they lie when the whole
// document is in memory, and copied as they are stored (a few bytes each) when it comes from
// a stream. In memory, a first pass over the containers finds the objects that more than one
// reference names, and only those are kept once read; every other object is handed to the
// one container that names it. From a stream, where that pass would seek back and forth,
// every object read is kept, in a table of 16 bytes an object.
class BinaryReader {
public:
    // `memory`, when not null, holds the stream's whole input.
    BinaryReader(KFInputStream* stream, const u8* memory, bool indexMode)
        : mStream(stream), mMemory(memory), mLength(stream->length()), mIndexMode(indexMode) {}


    KFObject* readDocument() {
        if (mLength < kHeaderSize + kTrailerSize || !readTrailer() || !readOffsetTable()) {
            return nullptr;
        }
        u64 rootOffset = kHeaderSize + mRootField;
        // A root that other objects may reference goes through the table, so a reference
        // back to it is seen as the cycle it is.
        // The writer puts the root last, so the search runs from the end.
        u64 number = mObjectCount;
        while (number > 0 && offsetOf(number - 1) != rootOffset) {
            number--;
        }
        number = number > 0 ? number - 1 : mObjectCount;
        if (mMemory) {
            markSharedObjects(number < mObjectCount ? mLength : rootOffset);
        } else {
            mKept.assign(mObjectCount, Kept());
        }
        u64 expanded = 0;
        auto root = KFRef<KFObject>::adopt(number < mObjectCount ? readReference(number, 0, &expanded)
                                                                 : readObject(rootOffset, 0, &expanded));
        if (mTooLarge) {
            root.reset();
        }
        return root.take();
    }

private:
    // An object's byte: its state in the low two bits, and from the first pass whether one
    // reference names it or more than one.
    enum SlotState : u8 { kUnread, kReading, kInCycle, kRead, kStateBits = 3 };
    enum SlotNames : u8 { kNamedOnce = 4, kShared = 8 };

    // An object read and kept, with the size of its tree with every reference copied.
    struct Kept {
        KFRef<KFObject> object;
        u32 expanded = 0;
    };

    u8 stateOf(u64 number) const { return mStates[number] & kStateBits; }
    void setState(u64 number, u8 state) { mStates[number] = u8((mStates[number] & ~kStateBits) | state); }
    bool keeps(u64 number) const { return !mMemory || (mStates[number] & kShared); }

    Kept* kept(u64 number) { return mKept.empty() ? &mShared[number] : &mKept[number]; }

    // The first pass (in memory): every numbered container's references, and those of a root
    // that has no number (`unnumberedRoot`, else past the end), mark the objects they name.
    void markSharedObjects(u64 unnumberedRoot) {
        for (u64 number = 0; number < mObjectCount; number++) {
            markReferencesAt(offsetOf(number));
        }
        if (unnumberedRoot < mLength) {
            markReferencesAt(unnumberedRoot);
        }
        mPosition = 0;
        // A map entry costs about three times a table slot: when many objects are shared
        // (a writer that makes equal strings one object gives a dictionary whose values
        // repeat its keys), the shared ones are kept in a table by number instead.
        u64 shared = 0;
        for (u8 state : mStates) {
            shared += (state & kShared) ? 1 : 0;
        }
        if (shared > mObjectCount / 4) {
            mKept.assign(mObjectCount, Kept());
        }
    }

    void markReferencesAt(u64 offset) {
        u8 marker = 0;
        if (!seek(offset) || !readBytes(&marker, 1)) {
            return;
        }
        u8 kind = marker >> 4;
        u64 count = 0;
        if ((kind != kKindArray && kind != kKindDictionary) || !readCount(marker & 0xF, &count)) {
            return;
        }
        if (kind == kKindDictionary) {
            if (count > remaining() / 2) {
                return;
            }
            count *= 2;
        }
        if (count > remaining() / mReferenceSize) {
            return;
        }
        const u8* references = mMemory + mPosition;
        for (u64 i = 0; i < count; i++) {
            u64 number = bigEndianValue(references + i * mReferenceSize, mReferenceSize);
            if (number < mObjectCount) {
                mStates[number] |= (mStates[number] & kNamedOnce) ? kShared : kNamedOnce;
            }
        }
    }

    // In memory the reader keeps its own place; a stream keeps it for it.
    u32 position() const { return mMemory ? mPosition : mStream->position(); }

    bool seek(u64 offset) {
        if (offset > mLength) {
            return false;
        }
        u32 target = u32(offset);
        if (mMemory) {
            mPosition = target;
            return true;
        }
        u32 position = mStream->position();
        if (target < position) {
            mStream->reset();
            position = 0;
        }
        if (target > position) {
            mStream->skip(target - position);
        }
        return true;
    }

    u64 remaining() const {
        u32 here = position();
        return here < mLength ? mLength - here : 0;
    }

    bool readBytes(void* buffer, u64 count) {
        if (count > remaining()) {
            return false;
        }
        if (count > 0 && mMemory) {
            memcpy(buffer, mMemory + mPosition, size_t(count));
            mPosition += u32(count);
            return true;
        }
        return count == 0 || mStream->read(buffer, 0, u32(count)) == count;
    }

    // The next `count` bytes in a new buffer from malloc with `extra` bytes of room after
    // them, for an object to adopt; null when they are not there or memory ran out.
    u8* readNewBuffer(u64 count, u32 extra) {
        if (count > remaining()) {
            return nullptr;
        }
        u8* buffer = static_cast<u8*>(malloc(size_t(count) + extra + (count + extra == 0 ? 1 : 0)));
        if (buffer && !readBytes(buffer, count)) {
            free(buffer);
            buffer = nullptr;
        }
        return buffer;
    }

    // A big-endian unsigned integer of width bytes; wider integers keep their last 8 bytes.
    bool readUnsigned(u64 width, u64* value) {
        if (width > remaining()) {
            return false;
        }
        // Up to 2^15 bytes: the leading ones beyond the last 8 are skipped unread.
        u32 kept = width > 8 ? 8 : u32(width);
        u8 bytes[8];
        if (width > kept && mMemory) {
            mPosition += u32(width - kept);
        } else if (width > kept) {
            mStream->skip(u32(width - kept));
        }
        if (!readBytes(bytes, kept)) {
            return false;
        }
        *value = bigEndianValue(bytes, kept);
        return true;
    }

    bool readTrailer() {
        u8 trailer[kTrailerSize];
        if (!seek(mLength - kTrailerSize) || !readBytes(trailer, kTrailerSize)) {
            return false;
        }
        mOffsetSize = trailer[0];
        mReferenceSize = trailer[1];
        mObjectCount = bigEndianValue(trailer + 2, 8);
        mRootField = bigEndianValue(trailer + 10, 8);
        u64 tableOffset = bigEndianValue(trailer + 18, 8);
        if (mOffsetSize < 1 || mOffsetSize > 8 || mReferenceSize < 1 || mReferenceSize > 8) {
            return false;
        }
        u64 tableLimit = mLength - kTrailerSize;
        if (mObjectCount == 0 || tableOffset < kHeaderSize || tableOffset > tableLimit ||
            mObjectCount > (tableLimit - tableOffset) / mOffsetSize || mRootField >= mLength) {
            return false;
        }
        mTableOffset = tableOffset;
        return true;
    }

    bool readOffsetTable() {
        if (mMemory) {
            mTable = mMemory + mTableOffset;
        } else {
            mTableCopy.resize(size_t(mObjectCount * mOffsetSize));
            if (!seek(mTableOffset) || !readBytes(mTableCopy.data(), mTableCopy.size())) {
                return false;
            }
            mTable = mTableCopy.data();
        }
        mStates.assign(mObjectCount, kUnread);
        return true;
    }

    // The object of that number with one more reference for the caller, or null; expanded
    // receives the size of its tree with every reference copied. An object that is not kept
    // goes back to unread once read: the first pass counted every reference a read can
    // follow, so nothing names it again; were it named all the same, it would be read
    // again, which the expanded-size limit bounds.
    KFObject* readReference(u64 number, u32 depth, u64* expanded) {
        *expanded = 0;
        if (number >= mObjectCount || mTooLarge) {
            return nullptr;
        }
        u8 state = stateOf(number);
        if (state == kReading || state == kInCycle) {
            // The container being read contains itself: it reads as null.
            setState(number, kInCycle);
            return nullptr;
        }
        if (state == kRead) {
            Kept* read = kept(number);
            if (read->object) {
                *expanded = read->expanded;
            }
            // The caller's own reference, beside the table's.
            return KFRef<KFObject>(read->object).take();
        }
        setState(number, kReading);
        u64 size = 0;
        auto object = KFRef<KFObject>::adopt(readObject(offsetOf(number), depth, &size));
        if (stateOf(number) == kInCycle) {
            object.reset();
        }
        // Any size past the limit has already refused the document.
        u32 limited = u32(size <= KFPropertyListMaximumExpandedCount ? size : KFPropertyListMaximumExpandedCount + 1);
        if (keeps(number)) {
            Kept* read = kept(number);
            read->object = object;
            read->expanded = limited;
            setState(number, kRead);
        } else {
            setState(number, kUnread);
        }
        *expanded = object ? limited : 0;
        return object.take();
    }

    // Adds a child's expanded size to its container's, marking the document too large once
    // the sum passes the limit; every sum stays far below overflow because it stops there.
    void addExpanded(u64* total, u64 child) {
        *total += child;
        if (*total > KFPropertyListMaximumExpandedCount) {
            mTooLarge = true;
        }
    }

    // A count in the low four bits, or, at 15, the integer object that follows.
    bool readCount(u8 info, u64* count) {
        if (info != 15) {
            *count = info;
            return true;
        }
        u8 marker = 0;
        if (!readBytes(&marker, 1) || (marker >> 4) != kKindInteger) {
            return false;
        }
        return readUnsigned(u64(1) << (marker & 0xF), count);
    }

    KFObject* readObject(u64 offset, u32 depth, u64* expanded) {
        *expanded = 1;
        u8 marker = 0;
        if (depth > KFPropertyListMaximumDepth) {
            // Too deep anywhere refuses the whole document: a tree cut short would read as a
            // smaller, valid one.
            mTooLarge = true;
            return nullptr;
        }
        if (!seek(offset) || !readBytes(&marker, 1)) {
            return nullptr;
        }
        u8 kind = marker >> 4;
        u8 info = marker & 0xF;
        switch (kind) {
        case kKindSimple:
            return readSimple(info);
        case kKindInteger:
            return readInteger(info);
        case kKindReal:
            return readReal(info);
        case kKindData:
        case kKindString:
        case kKindUTF16String:
        case kKindArray:
        case kKindDictionary: {
            u64 count = 0;
            if (!readCount(info, &count)) {
                return nullptr;
            }
            return readCounted(kind, count, depth, expanded);
        }
        default:
            // Dates and unknown kinds have no object here.
            return nullptr;
        }
    }

    // Up to 8 bytes, a signed 64-bit value as the bits say. Other tools write an unsigned
    // value above the signed range as 16 bytes whose upper half is zero; it keeps its value
    // as an unsigned number instead of turning negative.
    KFObject* readInteger(u8 info) {
        u64 width = u64(1) << info;
        if (width != 16) {
            u64 value = 0;
            return readUnsigned(width, &value) ? new KFNumber((long long)value) : nullptr;
        }
        u64 high = 0;
        u64 low = 0;
        if (!readUnsigned(8, &high) || !readUnsigned(8, &low)) {
            return nullptr;
        }
        if (high == 0 && low > u64(INT64_MAX)) {
            return new KFNumber((unsigned long long)low);
        }
        return new KFNumber((long long)low);
    }

    KFObject* readSimple(u8 info) {
        if (info == 9 || info == 8) {
            return new KFNumber(info == 9);
        }
        if (info == 0) {
            // The shared null, with the reference every read object carries for its caller.
            return KFRef<KFObject>(KFNull::null()).take();
        }
        return nullptr;
    }

    KFObject* readReal(u8 info) {
        u8 bytes[8];
        if (info == 2) {
            if (!readBytes(bytes, 4)) {
                return nullptr;
            }
            u32 bits = u32(bigEndianValue(bytes, 4));
            float value;
            memcpy(&value, &bits, 4);
            return new KFNumber(double(value));
        }
        if (info == 3) {
            if (!readBytes(bytes, 8)) {
                return nullptr;
            }
            u64 bits = bigEndianValue(bytes, 8);
            double value;
            memcpy(&value, &bits, 8);
            return new KFNumber(value);
        }
        return new KFNumber(0.0);
    }

    KFObject* readCounted(u8 kind, u64 count, u32 depth, u64* expanded) {
        switch (kind) {
        case kKindData:
            return readData(count);
        case kKindString:
            return readString(count);
        case kKindUTF16String:
            return readUTF16String(count);
        case kKindArray:
            return readArray(count, depth, expanded);
        default:
            return readDictionary(count, depth, expanded);
        }
    }

    KFObject* readData(u64 count) {
        if (count > remaining()) {
            return nullptr;
        }
        if (mIndexMode) {
            KFDictionary* place = new KFDictionary(2);
            place->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber((int)count)), KFString("size"));
            place->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber((int)position())), KFString("offset"));
            return place;
        }
        u8* bytes = readNewBuffer(count, 0);
        return bytes ? new KFData(bytes, u32(count), true) : nullptr;
    }

    // A document holds many short strings: from memory each is copied once into a string
    // made in one allocation with its buffer, instead of a string, a buffer and its bytes.
    KFObject* readString(u64 count) {
        if (count >= 0xFFFFFFFFu || count > remaining()) {
            return nullptr;
        }
        if (mMemory) {
            // Detection keeps ASCII for bytes that are all ASCII and takes any others as UTF-8.
            KFObject* string = KFInlineString::newString(mMemory + mPosition, u32(count), KFStringEncodingDetect);
            mPosition += u32(count);
            return string;
        }
        u8* bytes = readNewBuffer(count, 1);
        if (!bytes) {
            return nullptr;
        }
        return new KFString(reinterpret_cast<char*>(bytes), u32(count), KFStringEncodingDetect, true);
    }

    // Other writers keep text outside ASCII as UTF-16; it becomes a UTF-8 string made in one
    // allocation, as the other strings are. The stored units are decoded in one pass where they
    // lie (from a stream, where they were read), short texts on the stack.
    KFObject* readUTF16String(u64 count) {
        if (count > remaining() / 2) {
            return nullptr;
        }
        const u32 kShort = 256;
        u8 shortText[kShort * 3];
        std::vector<u8> longText;
        u8* text = shortText;
        if (count > kShort) {
            longText.resize(size_t(count) * 3);
            text = longText.data();
        }
        const u8* stored = nullptr;
        std::vector<u8> read;
        if (mMemory) {
            stored = mMemory + mPosition;
            mPosition += u32(count * 2);
        } else {
            read.resize(size_t(count) * 2);
            if (!readBytes(read.data(), count * 2)) {
                return nullptr;
            }
            stored = read.data();
        }
        u32 written = convertBigEndianUTF16ToUTF8(stored, u32(count), text);
        return KFInlineString::newString(text, written, KFStringEncodingUTF8);
    }

    // The offset of the object of that number, from the table.
    u64 offsetOf(u64 number) const { return bigEndianValue(mTable + number * mOffsetSize, mOffsetSize); }

    // The references of a container, taken before any referenced object moves the stream's
    // position: in memory, where they lie (`base` is their place in the input); from a
    // stream, copied onto the end of one stack that every container shares (`base` is
    // their place on it), which the caller drops back to `base` when done.
    bool readReferences(u64 count, size_t* base) {
        if (count > remaining() / mReferenceSize) {
            return false;
        }
        size_t size = size_t(count * mReferenceSize);
        if (mMemory) {
            *base = position();
            return true;
        }
        *base = mReferenceBytes.size();
        mReferenceBytes.resize(*base + size);
        return readBytes(mReferenceBytes.data() + *base, size);
    }

    // The reference at that index of the ones readReferences placed at `base`.
    u64 referenceAt(size_t base, u64 index) const {
        const u8* bytes = mMemory ? mMemory + base : mReferenceBytes.data() + base;
        return bigEndianValue(bytes + index * mReferenceSize, mReferenceSize);
    }

    void dropReferences(size_t base) {
        if (!mMemory) {
            mReferenceBytes.resize(base);
        }
    }

    KFObject* readArray(u64 count, u32 depth, u64* expanded) {
        size_t base = 0;
        if (!readReferences(count, &base)) {
            return nullptr;
        }
        KFArray* array = new KFArray(u32(count));
        for (u64 i = 0; i < count; i++) {
            u64 size = 0;
            auto element = KFRef<KFObject>::adopt(readReference(referenceAt(base, i), depth + 1, &size));
            addExpanded(expanded, size);
            if (element) {
                array->addObject(element);
            }
        }
        dropReferences(base);
        return array;
    }

    KFObject* readDictionary(u64 count, u32 depth, u64* expanded) {
        size_t base = 0;
        if (count > remaining() / 2 || !readReferences(count * 2, &base)) {
            return nullptr;
        }
        KFDictionary* dictionary = new KFDictionary(u32(count));
        for (u64 i = 0; i < count; i++) {
            u64 keySize = 0;
            u64 valueSize = 0;
            auto key = KFRef<KFObject>::adopt(readReference(referenceAt(base, i), depth + 1, &keySize));
            auto value = KFRef<KFObject>::adopt(readReference(referenceAt(base, count + i), depth + 1, &valueSize));
            addExpanded(expanded, keySize);
            addExpanded(expanded, valueSize);
            if (key && value) {
                dictionary->setObjectForKey(value, key);
            }
        }
        dropReferences(base);
        return dictionary;
    }

    KFInputStream* mStream;
    const u8* mMemory;
    u32 mPosition = 0;
    u32 mLength;
    bool mIndexMode;
    u32 mOffsetSize = 0;
    u32 mReferenceSize = 0;
    u64 mObjectCount = 0;
    u64 mRootField = 0;
    u64 mTableOffset = 0;
    const u8* mTable = nullptr;
    std::vector<u8> mTableCopy;
    // The objects kept once read, in a table by number (every object from a stream; in
    // memory, the shared ones when they are many) or else in a map.
    std::vector<Kept> mKept;
    std::unordered_map<u64, Kept> mShared;
    std::vector<u8> mReferenceBytes;
    std::vector<u8> mStates;
    // Set when the tree is too large or too deep: the document reads as nothing.
    bool mTooLarge = false;
};

// --- Writing -----------------------------------------------------------------------

// A growing run of bytes in memory from the C allocator, so the finished document can be
// adopted by its data object without a copy.
class ByteBuffer {
public:
    ~ByteBuffer() { free(mBytes); }

    u32 size() const { return u32(mSize); }
    const u8* bytes() const { return mBytes; }
    bool failed() const { return mFailed; }

    void push(u8 byte) { append(&byte, 1); }

    void append(const void* bytes, size_t count) {
        if (count == 0 || !reserve(count)) {
            return;
        }
        memcpy(mBytes + mSize, bytes, count);
        mSize += count;
    }

    void appendBigEndian(u64 value, u32 width) {
        u8 bytes[8];
        for (u32 i = 0; i < width; i++) {
            bytes[i] = u8(value >> (8 * (width - 1 - i)));
        }
        append(bytes, width);
    }

    void truncate(u32 size) { mSize = size < mSize ? size : mSize; }

    // A data object that adopts the bytes; the buffer is empty afterwards.
    KFData* takeData() {
        KFData* data = new KFData(mBytes, u32(mSize), true);
        mBytes = nullptr;
        mSize = 0;
        mCapacity = 0;
        return data;
    }

private:
    // Offsets in the form are 32-bit: a document that would pass 4 GB fails instead.
    bool reserve(size_t count) {
        if (mFailed || mSize + count > 0xFFFFFF00u) {
            mFailed = true;
            return false;
        }
        if (mSize + count <= mCapacity) {
            return true;
        }
        size_t capacity = mCapacity * 2 > mSize + count ? mCapacity * 2 : mSize + count + 65536;
        u8* grown = static_cast<u8*>(realloc(mBytes, capacity));
        if (!grown) {
            mFailed = true;
            return false;
        }
        mBytes = grown;
        mCapacity = capacity;
        return true;
    }

    u8* mBytes = nullptr;
    size_t mSize = 0;
    size_t mCapacity = 0;
    bool mFailed = false;
};

void writeBinaryMarker(ByteBuffer* bytes, u8 kind, u32 count) {
    if (count < 15) {
        bytes->push(u8((kind << 4) | count));
        return;
    }
    bytes->push(u8((kind << 4) | 0xF));
    bytes->push(0x12);
    bytes->appendBigEndian(count, 4);
}

// Serialises a tree with children numbered before their container. Leaves that compare
// by value (strings, data, numbers, the null) and encode to the same bytes as the same
// class and type are written once; numbers of different types (true, 1 and 1.0) stay
// distinct objects. Arrays and dictionaries compare by identity: two equal but separate
// containers are two objects, or a reader would hand back one container for both and a
// change through one key would show through the other. One container met twice keeps
// its one number. The objects go straight into the buffer that becomes the document.
class BinaryWriter {
public:
    BinaryWriter() : mSlots(1024, 0) { mBytes.append("bplist00", kHeaderSize); }

    bool writeObject(const KFObject* object, u32 depth, u32* number) {
        if (!object || depth > KFPropertyListMaximumDepth) {
            return false;
        }
        u32 kind = propertyListKindOf(object);
        if ((kind == KFObjectTypeDictionary || kind == KFObjectTypeArray) && writtenContainer(object, number)) {
            return true;
        }
        // The object's bytes are appended as a candidate; when an equal leaf was already
        // written they are taken back and its number is used instead.
        u32 start = mBytes.size();
        char tag = 0;
        switch (kind) {
        case KFObjectTypeDictionary:
            tag = 'D';
            if (!encodeDictionary(static_cast<const KFDictionary*>(object), depth, &start)) {
                return false;
            }
            break;
        case KFObjectTypeArray:
            tag = 'A';
            if (!encodeArray(static_cast<const KFArray*>(object), depth, &start)) {
                return false;
            }
            break;
        case KFObjectTypeData: {
            const KFData* data = static_cast<const KFData*>(object);
            tag = 'd';
            writeBinaryMarker(&mBytes, kKindData, data->length());
            mBytes.append(data->bytes(), data->bytes() ? data->length() : 0);
            break;
        }
        case KFObjectTypeString: {
            const KFString* string = static_cast<const KFString*>(object);
            tag = 's';
            u32 length = string->byteLength();
            writeBinaryMarker(&mBytes, kKindString, length);
            mBytes.append(string->cString(), string->cString() ? length : 0);
            break;
        }
        case KFObjectTypeNumber: {
            const KFNumber* value = static_cast<const KFNumber*>(object);
            tag = value->typeEncoding()[0];
            if (!encodeNumber(value, &mBytes)) {
                return false;
            }
            break;
        }
        case KFObjectTypeNull:
            tag = 'z';
            mBytes.push(0x00);
            break;
        default:
            return false;
        }
        if (mBytes.failed()) {
            return false;
        }
        *number = tag == 'D' || tag == 'A' ? storeContainer(object, tag, start) : store(tag, start);
        return true;
    }

    // The finished document: header, objects, offset table and trailer; null when it
    // would not fit the form's 32-bit offsets.
    KFData* documentWithRoot(u32 root) {
        u32 tableOffset = mBytes.size();
        for (u32 offset : mOffsets) {
            mBytes.appendBigEndian(offset, 4);
        }
        mBytes.push(4);
        mBytes.push(4);
        mBytes.appendBigEndian(mOffsets.size(), 8);
        mBytes.appendBigEndian(mOffsets[root] - kHeaderSize, 8);
        mBytes.appendBigEndian(tableOffset, 8);
        return mBytes.failed() ? nullptr : mBytes.takeData();
    }

private:
    // The object's tag, length and bytes, eight bytes a step: the text of long strings is most
    // of such a document, which a byte at a time walked at a byte a cycle.
    u32 hashOf(char tag, u32 start, u32 end) const {
        const u64 kPrime = 0x100000001B3ULL;
        u64 hash = (0xCBF29CE484222325ULL ^ u8(tag) ^ (u64(end - start) << 8)) * kPrime;
        const u8* bytes = mBytes.bytes() + start;
        size_t left = end - start;
        for (; left >= 8; bytes += 8, left -= 8) {
            u64 word;
            memcpy(&word, bytes, 8);
            hash = (hash ^ word) * kPrime;
            hash ^= hash >> 31;
        }
        u64 tail = 0;
        memcpy(&tail, bytes, left);
        hash = (hash ^ tail) * kPrime;
        return u32(hash ^ (hash >> 32));
    }

    // The candidate at start has no number yet, so the last numbered object ends there.
    bool sameObject(u32 number, char tag, u32 start, u32 end) const {
        u32 otherStart = mOffsets[number];
        u32 otherEnd = number + 1 < mOffsets.size() ? mOffsets[number + 1] : start;
        return mTags[number] == tag && otherEnd - otherStart == end - start &&
               memcmp(mBytes.bytes() + otherStart, mBytes.bytes() + start, end - start) == 0;
    }

    // The number of an equal leaf already written, its bytes taken back; else the new
    // leaf's number. The uniquing table is open-addressed: slots hold numbers plus one.
    u32 store(char tag, u32 start) {
        u32 end = mBytes.size();
        u32 hash = hashOf(tag, start, end);
        size_t mask = mSlots.size() - 1;
        size_t slot = hash & mask;
        for (; mSlots[slot] != 0; slot = (slot + 1) & mask) {
            u32 number = mSlots[slot] - 1;
            if (mHashes[number] == hash && sameObject(number, tag, start, end)) {
                mBytes.truncate(start);
                return number;
            }
        }
        u32 number = u32(mOffsets.size());
        mOffsets.push_back(start);
        mTags.push_back(tag);
        mHashes.push_back(hash);
        mSlots[slot] = number + 1;
        if (++mLeafCount * 2 > mSlots.size()) {
            growSlots();
        }
        return number;
    }

    void growSlots() {
        std::vector<u32> slots(mSlots.size() * 2, 0);
        size_t mask = slots.size() - 1;
        for (u32 entry : mSlots) {
            if (entry != 0) {
                size_t slot = mHashes[entry - 1] & mask;
                while (slots[slot] != 0) {
                    slot = (slot + 1) & mask;
                }
                slots[slot] = entry;
            }
        }
        mSlots.swap(slots);
    }

    bool writtenContainer(const KFObject* container, u32* number) const {
        auto written = mContainers.find(container);
        if (written == mContainers.end()) {
            return false;
        }
        *number = written->second;
        return true;
    }

    u32 storeContainer(const KFObject* container, char tag, u32 start) {
        u32 number = u32(mOffsets.size());
        mOffsets.push_back(start);
        mTags.push_back(tag);
        mHashes.push_back(0);
        mContainers.emplace(container, number);
        return number;
    }

    // The references gathered since `base` on the shared stack, written after the marker
    // and then dropped from the stack.
    void appendReferences(size_t base) {
        for (size_t i = base; i < mReferences.size(); i++) {
            mBytes.appendBigEndian(mReferences[i], 4);
        }
        mReferences.resize(base);
    }

    bool writeReference(const KFObject* object, u32 depth) {
        u32 number = 0;
        if (!writeObject(object, depth, &number)) {
            return false;
        }
        mReferences.push_back(number);
        return true;
    }

    static void gatherEntry(KFObject* key, KFObject* value, void* context) {
        static_cast<std::vector<const KFObject*>*>(context)->push_back(key);
        static_cast<std::vector<const KFObject*>*>(context)->push_back(value);
    }

    // Children are written first; the container's own bytes start where they end. The keys
    // and values come in the order of the dictionary's keys, taken with their values in one
    // walk rather than looked up again.
    bool encodeDictionary(const KFDictionary* dictionary, u32 depth, u32* start) {
        std::vector<const KFObject*> entries;
        entries.reserve(size_t(dictionary->count()) * 2);
        dictionary->visitEntries(gatherEntry, &entries);
        u32 count = u32(entries.size() / 2);
        size_t base = mReferences.size();
        for (u32 pass = 0; pass < 2; pass++) {
            for (u32 i = 0; i < count; i++) {
                if (!writeReference(entries[2 * i + pass], depth + 1)) {
                    return false;
                }
            }
        }
        *start = mBytes.size();
        writeBinaryMarker(&mBytes, kKindDictionary, count);
        appendReferences(base);
        return true;
    }

    bool encodeArray(const KFArray* array, u32 depth, u32* start) {
        u32 count = array->count();
        size_t base = mReferences.size();
        for (u32 i = 0; i < count; i++) {
            if (!writeReference(array->objectAtIndex(i), depth + 1)) {
                return false;
            }
        }
        *start = mBytes.size();
        writeBinaryMarker(&mBytes, kKindArray, count);
        appendReferences(base);
        return true;
    }

    bool encodeNumber(const KFNumber* number, ByteBuffer* bytes) {
        char code = number->typeEncoding()[0];
        bool isSigned = code == 'c' || code == 's' || code == 'i' || code == 'l';
        if (isSigned && number->longLongValue() < 0) {
            // A negative value in a narrow field would read back as a large unsigned one.
            bytes->push(0x13);
            bytes->appendBigEndian(u64(number->longLongValue()), 8);
            return true;
        }
        switch (code) {
        case 'b':
            bytes->push(number->boolValue() ? 0x09 : 0x08);
            return true;
        case 'c':
        case 'C':
            bytes->push(0x10);
            bytes->appendBigEndian(number->unsignedCharValue(), 1);
            return true;
        case 's':
        case 'S':
            bytes->push(0x11);
            bytes->appendBigEndian(number->unsignedShortValue(), 2);
            return true;
        case 'i':
        case 'I':
        case 'l':
        case 'L':
            bytes->push(0x12);
            bytes->appendBigEndian(number->unsignedIntValue(), 4);
            return true;
        case 'q':
        case 'Q':
            bytes->push(0x13);
            bytes->appendBigEndian(number->unsignedLongLongValue(), 8);
            return true;
        case 'f': {
            float value = number->floatValue();
            u32 bits;
            memcpy(&bits, &value, 4);
            bytes->push(0x22);
            bytes->appendBigEndian(bits, 4);
            return true;
        }
        case 'd': {
            double value = number->doubleValue();
            u64 bits;
            memcpy(&bits, &value, 8);
            bytes->push(0x23);
            bytes->appendBigEndian(bits, 8);
            return true;
        }
        default:
            return false;
        }
    }

    ByteBuffer mBytes;
    std::vector<u32> mOffsets;
    std::vector<char> mTags;
    std::vector<u32> mHashes;
    std::vector<u32> mSlots;
    u32 mLeafCount = 0;
    std::vector<u32> mReferences;
    std::unordered_map<const KFObject*, u32> mContainers;
};

} // namespace

bool isBinaryPropertyListData(const KFData* data) {
    return data && data->bytes() && data->length() >= 8 && memcmp(data->bytes(), "bplist00", 8) == 0;
}

KFObject* binaryPropertyListWithStream(KFInputStream* stream, bool indexMode) {
    if (!stream) {
        return nullptr;
    }
    BinaryReader reader(stream, nullptr, indexMode);
    return reader.readDocument();
}

KFObject* binaryPropertyListWithData(const KFData* data) {
    if (!data || !data->bytes() || data->length() < kHeaderSize + kTrailerSize) {
        return nullptr;
    }
    // The stream only retains and releases the data; it never changes its bytes.
    KFDataInputStream stream(const_cast<KFData*>(data));
    BinaryReader reader(&stream, static_cast<const u8*>(data->bytes()), false);
    return reader.readDocument();
}

KFData* binaryDataWithPropertyList(const KFObject* root) {
    BinaryWriter writer;
    u32 number = 0;
    if (!writer.writeObject(root, 0, &number)) {
        return nullptr;
    }
    return writer.documentWithRoot(number);
}
