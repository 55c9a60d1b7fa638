#include "foundation/KFBinaryPropertyList.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDataInputStream.h"
#include "foundation/KFDataOutputStream.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFMutableData.h"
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
class BinaryReader {
public:
    BinaryReader(KFInputStream* stream, bool indexMode)
        : mStream(stream), mLength(stream->length()), mIndexMode(indexMode) {}

    ~BinaryReader() {
        for (KFObject* object : mObjects) {
            if (object) {
                object->release();
            }
        }
    }

    KFObject* readDocument() {
        if (mLength < kHeaderSize + kTrailerSize || !readTrailer() || !readOffsetTable()) {
            return nullptr;
        }
        u64 rootOffset = kHeaderSize + mRootField;
        // A root that other objects may reference goes through the table, so a reference
        // back to it is seen as the cycle it is.
        u64 number = 0;
        while (number < mObjectCount && mOffsets[number] != rootOffset) {
            number++;
        }
        u64 expanded = 0;
        KFObject* root = number < mObjectCount ? readReference(number, 0, &expanded)
                                               : readObject(rootOffset, 0, &expanded);
        if (root && mTooLarge) {
            root->release();
            root = nullptr;
        }
        return root;
    }

private:
    enum SlotState : u8 { kUnread, kReading, kInCycle, kRead };

    bool seek(u64 offset) {
        if (offset > mLength) {
            return false;
        }
        u32 target = u32(offset);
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
        u32 position = mStream->position();
        return position < mLength ? mLength - position : 0;
    }

    bool readBytes(void* buffer, u64 count) {
        if (count > remaining()) {
            return false;
        }
        return count == 0 || mStream->read(buffer, 0, u32(count)) == count;
    }

    // A big-endian unsigned integer of width bytes; wider integers keep their last 8 bytes.
    bool readUnsigned(u64 width, u64* value) {
        if (width > remaining()) {
            return false;
        }
        std::vector<u8> bytes(width);
        if (!readBytes(bytes.data(), width)) {
            return false;
        }
        u32 kept = width > 8 ? 8 : u32(width);
        *value = bigEndianValue(bytes.data() + (width - kept), kept);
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
        u64 size = mObjectCount * mOffsetSize;
        std::vector<u8> table(size);
        if (!seek(mTableOffset) || !readBytes(table.data(), size)) {
            return false;
        }
        mOffsets.resize(mObjectCount);
        for (u64 i = 0; i < mObjectCount; i++) {
            mOffsets[i] = bigEndianValue(table.data() + i * mOffsetSize, mOffsetSize);
        }
        mObjects.assign(mObjectCount, nullptr);
        mExpanded.assign(mObjectCount, 0);
        mStates.assign(mObjectCount, kUnread);
        return true;
    }

    // The object of that number with one more reference for the caller, or null; expanded
    // receives the size of its tree with every reference copied.
    KFObject* readReference(u64 number, u32 depth, u64* expanded) {
        *expanded = 0;
        if (number >= mObjectCount || mTooLarge) {
            return nullptr;
        }
        if (mStates[number] == kReading || mStates[number] == kInCycle) {
            // The container being read contains itself: it reads as null.
            mStates[number] = kInCycle;
            return nullptr;
        }
        if (mStates[number] == kUnread) {
            mStates[number] = kReading;
            KFObject* object = readObject(mOffsets[number], depth, &mExpanded[number]);
            if (mStates[number] == kInCycle && object) {
                object->release();
                object = nullptr;
                mExpanded[number] = 0;
            }
            mObjects[number] = object;
            mStates[number] = kRead;
        }
        KFObject* object = mObjects[number];
        if (object) {
            object->retain();
            *expanded = mExpanded[number];
        }
        return object;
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
        if (depth > KFPropertyListMaximumDepth || !seek(offset) || !readBytes(&marker, 1)) {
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
            KFNull* null = KFNull::null();
            null->retain();
            return null;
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
            KFNumber* size = new KFNumber((int)count);
            KFNumber* offset = new KFNumber((int)mStream->position());
            place->setObjectForKey(size, KFString("size"));
            place->setObjectForKey(offset, KFString("offset"));
            size->release();
            offset->release();
            return place;
        }
        return mStream->readData(u32(count));
    }

    KFObject* readString(u64 count) {
        if (count > remaining()) {
            return nullptr;
        }
        std::vector<u8> bytes(count + 1);
        if (!readBytes(bytes.data(), count)) {
            return nullptr;
        }
        bool ascii = true;
        for (u64 i = 0; i < count && ascii; i++) {
            ascii = bytes[i] < 0x80;
        }
        return new KFString(bytes.data(), u32(count), ascii ? KFStringEncodingASCII : KFStringEncodingUTF8);
    }

    KFObject* readUTF16String(u64 count) {
        if (count > remaining() / 2) {
            return nullptr;
        }
        std::vector<u8> bytes(count * 2);
        if (!readBytes(bytes.data(), count * 2)) {
            return nullptr;
        }
        std::vector<u16> units(count + 1);
        for (u64 i = 0; i < count; i++) {
            units[i] = u16((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        }
        u32 size = countUTF8BytesOfUTF16(units.data(), u32(count));
        std::vector<u8> text(size + 1);
        u32 written = convertUTF16ToUTF8(units.data(), u32(count), text.data(), size + 1);
        return new KFString(text.data(), written, KFStringEncodingUTF8);
    }

    // The references of a container, read whole before any referenced object moves the
    // stream's position.
    bool readReferences(u64 count, std::vector<u64>* references) {
        if (count > remaining() / mReferenceSize) {
            return false;
        }
        std::vector<u8> bytes(count * mReferenceSize);
        if (!readBytes(bytes.data(), bytes.size())) {
            return false;
        }
        references->resize(count);
        for (u64 i = 0; i < count; i++) {
            (*references)[i] = bigEndianValue(bytes.data() + i * mReferenceSize, mReferenceSize);
        }
        return true;
    }

    KFObject* readArray(u64 count, u32 depth, u64* expanded) {
        std::vector<u64> references;
        if (!readReferences(count, &references)) {
            return nullptr;
        }
        KFArray* array = new KFArray(u32(count));
        for (u64 reference : references) {
            u64 size = 0;
            KFObject* element = readReference(reference, depth + 1, &size);
            addExpanded(expanded, size);
            if (element) {
                array->addObject(element);
                element->release();
            }
        }
        return array;
    }

    KFObject* readDictionary(u64 count, u32 depth, u64* expanded) {
        std::vector<u64> references;
        if (count > remaining() / 2 || !readReferences(count * 2, &references)) {
            return nullptr;
        }
        KFDictionary* dictionary = new KFDictionary(u32(count));
        for (u64 i = 0; i < count; i++) {
            u64 keySize = 0;
            u64 valueSize = 0;
            KFObject* key = readReference(references[i], depth + 1, &keySize);
            KFObject* value = readReference(references[count + i], depth + 1, &valueSize);
            addExpanded(expanded, keySize);
            addExpanded(expanded, valueSize);
            if (key && value) {
                dictionary->setObjectForKey(value, key);
            }
            if (key) {
                key->release();
            }
            if (value) {
                value->release();
            }
        }
        return dictionary;
    }

    KFInputStream* mStream;
    u32 mLength;
    bool mIndexMode;
    u32 mOffsetSize = 0;
    u32 mReferenceSize = 0;
    u64 mObjectCount = 0;
    u64 mRootField = 0;
    u64 mTableOffset = 0;
    std::vector<u64> mOffsets;
    std::vector<KFObject*> mObjects;
    std::vector<u64> mExpanded;
    std::vector<u8> mStates;
    bool mTooLarge = false;
};

// --- Writing -----------------------------------------------------------------------

void appendBigEndian(std::vector<u8>* bytes, u64 value, u32 width) {
    for (u32 i = width; i > 0; i--) {
        bytes->push_back(u8(value >> (8 * (i - 1))));
    }
}

void writeBinaryMarker(std::vector<u8>* bytes, u8 kind, u32 count) {
    if (count < 15) {
        bytes->push_back(u8((kind << 4) | count));
        return;
    }
    bytes->push_back(u8((kind << 4) | 0xF));
    bytes->push_back(0x12);
    appendBigEndian(bytes, count, 4);
}

// Serialises a tree with children numbered before their container. Leaves that compare
// by value (strings, data, numbers, the null) and encode to the same bytes as the same
// class and type are written once; numbers of different types (true, 1 and 1.0) stay
// distinct objects. Arrays and dictionaries compare by identity: two equal but separate
// containers are two objects, or a reader would hand back one container for both and a
// change through one key would show through the other. One container met twice keeps
// its one number.
class BinaryWriter {
public:
    BinaryWriter() : mUnique(1024, ObjectHash{this}, ObjectEqual{this}) {}

    bool writeObject(const KFObject* object, u32 depth, u32* number) {
        if (!object || depth > KFPropertyListMaximumDepth) {
            return false;
        }
        auto written = mContainers.find(object);
        if (written != mContainers.end()) {
            *number = written->second;
            return true;
        }
        // The object's bytes are appended as a candidate; when an equal object was already
        // written they are taken back and its number is used instead.
        u32 start = u32(mBytes.size());
        char tag = 0;
        if (const KFDictionary* dictionary = dynamic_cast<const KFDictionary*>(object)) {
            tag = 'D';
            if (!encodeDictionary(dictionary, depth, &start)) {
                return false;
            }
        } else if (const KFArray* array = dynamic_cast<const KFArray*>(object)) {
            tag = 'A';
            if (!encodeArray(array, depth, &start)) {
                return false;
            }
        } else if (const KFData* data = dynamic_cast<const KFData*>(object)) {
            tag = 'd';
            writeBinaryMarker(&mBytes, kKindData, data->length());
            const u8* bytes = static_cast<const u8*>(data->bytes());
            if (bytes) {
                mBytes.insert(mBytes.end(), bytes, bytes + data->length());
            }
        } else if (const KFString* string = dynamic_cast<const KFString*>(object)) {
            tag = 's';
            u32 length = string->byteLength();
            writeBinaryMarker(&mBytes, kKindString, length);
            const u8* bytes = reinterpret_cast<const u8*>(string->cString());
            if (bytes) {
                mBytes.insert(mBytes.end(), bytes, bytes + length);
            }
        } else if (const KFNumber* value = dynamic_cast<const KFNumber*>(object)) {
            tag = value->typeEncoding()[0];
            if (!encodeNumber(value, &mBytes)) {
                return false;
            }
        } else if (dynamic_cast<const KFNull*>(object)) {
            tag = 'z';
            mBytes.push_back(0x00);
        } else {
            return false;
        }
        if (tag == 'D' || tag == 'A') {
            *number = storeContainer(object, tag, start);
        } else {
            *number = store(tag, start);
        }
        return true;
    }

    // The finished document: header, objects, offset table and trailer.
    KFData* documentWithRoot(u32 root) {
        KFDataOutputStream stream(u32(mBytes.size() + mOffsets.size() * 4 + 64));
        stream.setGrowth(KFDataGrowthDoubling, 0);
        stream.setByteSwap(true);
        stream.write("bplist00", 0, 8);
        if (!mBytes.empty()) {
            stream.write(mBytes.data(), 0, u32(mBytes.size()));
        }
        u32 tableOffset = stream.position();
        for (u32 offset : mOffsets) {
            stream.writeUInt32(kHeaderSize + offset);
        }
        stream.writeUInt8(4);
        stream.writeUInt8(4);
        stream.writeUInt64(mOffsets.size());
        stream.writeUInt64(mOffsets[root]);
        stream.writeUInt64(tableOffset);
        KFMutableData* data = stream.data();
        data->retain();
        return data;
    }

private:
    // Objects are looked up by number; the candidate being stored has the next number.
    struct ObjectHash {
        const BinaryWriter* writer;
        size_t operator()(u32 number) const {
            u64 hash = 1469598103934665603ULL ^ u8(writer->mTags[number]);
            u32 start = writer->mOffsets[number];
            u32 end = writer->endOf(number);
            for (u32 i = start; i < end; i++) {
                hash = (hash ^ writer->mBytes[i]) * 1099511628211ULL;
            }
            return size_t(hash);
        }
    };
    struct ObjectEqual {
        const BinaryWriter* writer;
        bool operator()(u32 a, u32 b) const {
            u32 length = writer->endOf(a) - writer->mOffsets[a];
            return writer->mTags[a] == writer->mTags[b] && length == writer->endOf(b) - writer->mOffsets[b] &&
                   memcmp(writer->mBytes.data() + writer->mOffsets[a],
                          writer->mBytes.data() + writer->mOffsets[b], length) == 0;
        }
    };

    u32 endOf(u32 number) const {
        return number + 1 < mOffsets.size() ? mOffsets[number + 1] : u32(mBytes.size());
    }

    u32 store(char tag, u32 start) {
        u32 number = u32(mOffsets.size());
        mOffsets.push_back(start);
        mTags.push_back(tag);
        auto inserted = mUnique.insert(number);
        if (inserted.second) {
            return number;
        }
        mOffsets.pop_back();
        mTags.pop_back();
        mBytes.resize(start);
        return *inserted.first;
    }

    u32 storeContainer(const KFObject* container, char tag, u32 start) {
        u32 number = u32(mOffsets.size());
        mOffsets.push_back(start);
        mTags.push_back(tag);
        mContainers.emplace(container, number);
        return number;
    }

    void appendReferences(const std::vector<u32>& references) {
        for (u32 reference : references) {
            appendBigEndian(&mBytes, reference, 4);
        }
    }

    // Children are written first; the container's own bytes start where they end.
    bool encodeDictionary(const KFDictionary* dictionary, u32 depth, u32* start) {
        KFArray keys = dictionary->allKeys();
        u32 count = keys.count();
        std::vector<u32> references(count * 2);
        for (u32 i = 0; i < count; i++) {
            if (!writeObject(keys.objectAtIndex(i), depth + 1, &references[i])) {
                return false;
            }
        }
        for (u32 i = 0; i < count; i++) {
            const KFObject* value = dictionary->objectForKey(keys.objectAtIndex(i));
            if (!writeObject(value, depth + 1, &references[count + i])) {
                return false;
            }
        }
        *start = u32(mBytes.size());
        writeBinaryMarker(&mBytes, kKindDictionary, count);
        appendReferences(references);
        return true;
    }

    bool encodeArray(const KFArray* array, u32 depth, u32* start) {
        u32 count = array->count();
        std::vector<u32> references(count);
        for (u32 i = 0; i < count; i++) {
            if (!writeObject(array->objectAtIndex(i), depth + 1, &references[i])) {
                return false;
            }
        }
        *start = u32(mBytes.size());
        writeBinaryMarker(&mBytes, kKindArray, count);
        appendReferences(references);
        return true;
    }

    bool encodeNumber(const KFNumber* number, std::vector<u8>* bytes) {
        char code = number->typeEncoding()[0];
        bool isSigned = code == 'c' || code == 's' || code == 'i' || code == 'l';
        if (isSigned && number->longLongValue() < 0) {
            // A negative value in a narrow field would read back as a large unsigned one.
            bytes->push_back(0x13);
            appendBigEndian(bytes, u64(number->longLongValue()), 8);
            return true;
        }
        switch (code) {
        case 'b':
            bytes->push_back(number->boolValue() ? 0x09 : 0x08);
            return true;
        case 'c':
        case 'C':
            bytes->push_back(0x10);
            appendBigEndian(bytes, number->unsignedCharValue(), 1);
            return true;
        case 's':
        case 'S':
            bytes->push_back(0x11);
            appendBigEndian(bytes, number->unsignedShortValue(), 2);
            return true;
        case 'i':
        case 'I':
        case 'l':
        case 'L':
            bytes->push_back(0x12);
            appendBigEndian(bytes, number->unsignedIntValue(), 4);
            return true;
        case 'q':
        case 'Q':
            bytes->push_back(0x13);
            appendBigEndian(bytes, number->unsignedLongLongValue(), 8);
            return true;
        case 'f': {
            float value = number->floatValue();
            u32 bits;
            memcpy(&bits, &value, 4);
            bytes->push_back(0x22);
            appendBigEndian(bytes, bits, 4);
            return true;
        }
        case 'd': {
            double value = number->doubleValue();
            u64 bits;
            memcpy(&bits, &value, 8);
            bytes->push_back(0x23);
            appendBigEndian(bytes, bits, 8);
            return true;
        }
        default:
            return false;
        }
    }

    std::vector<u8> mBytes;
    std::vector<u32> mOffsets;
    std::vector<char> mTags;
    std::unordered_set<u32, ObjectHash, ObjectEqual> mUnique;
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
    BinaryReader reader(stream, indexMode);
    return reader.readDocument();
}

KFObject* binaryPropertyListWithData(const KFData* data) {
    if (!data || !data->bytes() || data->length() < kHeaderSize + kTrailerSize) {
        return nullptr;
    }
    // The stream only retains and releases the data; it never changes its bytes.
    KFDataInputStream stream(const_cast<KFData*>(data));
    return binaryPropertyListWithStream(&stream, false);
}

KFData* binaryDataWithPropertyList(const KFObject* root) {
    BinaryWriter writer;
    u32 number = 0;
    if (!writer.writeObject(root, 0, &number)) {
        return nullptr;
    }
    return writer.documentWithRoot(number);
}
