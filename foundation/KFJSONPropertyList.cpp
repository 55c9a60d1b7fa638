/*
 * Converts between property-list objects and JSON text by way of cJSON trees. Reading parses the
 * bytes, refuses a tree nested too deep, then lets objectWithItem and its two container helpers
 * build the objects by recursion; printing mirrors this with itemWithObject. Two more walks
 * inspect an object without printing it: isKept tells whether JSON can carry it without loss, and
 * jsonPrintedBytesBound how long its text can get. The object walks must agree on which types and
 * depths they accept, so a change to itemWithObject usually needs one in both of the others.
 */
#include "foundation/KFJSONPropertyList.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRealText.h"
#include "foundation/KFString.h"

namespace {

KFObject* objectWithItem(const cJSON* item, u32 depth);

KFObject* arrayWithItem(const cJSON* item, u32 depth) {
    KFArray* array = new KFArray(u32(cJSON_GetArraySize(item)));
    for (const cJSON* child = item->child; child; child = child->next) {
        auto value = KFRef<KFObject>::adopt(objectWithItem(child, depth + 1));
        // An item of a kind objectWithItem does not know is left out and later elements move down;
        // a JSON null is no such case, as it arrives as KFNull.
        if (value) {
            array->addObject(value);
        }
    }
    return array;
}

KFObject* dictionaryWithItem(const cJSON* item, u32 depth) {
    KFDictionary* dictionary = new KFDictionary(u32(cJSON_GetArraySize(item)));
    for (const cJSON* child = item->child; child; child = child->next) {
        if (!child->string) {
            continue;
        }
        auto value = KFRef<KFObject>::adopt(objectWithItem(child, depth + 1));
        if (value) {
            dictionary->setObjectForKey(value, KFString(child->string));
        }
    }
    return dictionary;
}

KFObject* objectWithItem(const cJSON* item, u32 depth) {
    // The root has depth 0, so a value exactly at the maximum is still made.
    if (!item || depth > KFPropertyListMaximumDepth) {
        return nullptr;
    }
    if (cJSON_IsFalse(item)) {
        return new KFNumber(false);
    }
    if (cJSON_IsTrue(item)) {
        return new KFNumber(true);
    }
    if (cJSON_IsNull(item)) {
        // The shared null, with the reference every made object carries for its caller.
        return KFRef<KFObject>(KFNull::null()).take();
    }
    if (cJSON_IsNumber(item)) {
        // Whole numbers arrive as doubles too, so 9007199254740993 (2^53 + 1) is read as
        // 9007199254740992.
        return new KFNumber(item->valuedouble);
    }
    if (cJSON_IsString(item)) {
        return new KFString(item->valuestring);
    }
    if (cJSON_IsArray(item)) {
        return arrayWithItem(item, depth);
    }
    if (cJSON_IsObject(item)) {
        return dictionaryWithItem(item, depth);
    }
    return nullptr;
}

cJSON* itemWithObject(const KFObject* object, u32 depth);

cJSON* dictionaryItem(const KFDictionary* dictionary, u32 depth) {
    cJSON* item = cJSON_CreateObject();
    // Sorted so that the printed order does not depend on how the dictionary orders its keys.
    KFArray keys = dictionary->allKeys().sortedArrayUsingFunction(compareObjectDescriptions);
    for (u32 i = 0; i < keys.count(); i++) {
        const KFString* key = dynamic_cast<const KFString*>(keys.objectAtIndex(i));
        if (!key) {
            continue;
        }
        cJSON* value = itemWithObject(dictionary->objectForKey(key), depth + 1);
        if (value) {
            // cJSON copies the key and takes ownership of the value, so neither is freed here.
            cJSON_AddItemToObject(item, key->cString() ? key->cString() : "", value);
        }
    }
    return item;
}

cJSON* arrayItem(const KFArray* array, u32 depth) {
    cJSON* item = cJSON_CreateArray();
    u32 count = array->count();
    for (u32 i = 0; i < count; i++) {
        cJSON* value = itemWithObject(array->objectAtIndex(i), depth + 1);
        if (value) {
            cJSON_AddItemToArray(item, value);
        }
    }
    return item;
}

cJSON* itemWithObject(const KFObject* object, u32 depth) {
    if (!object || depth > KFPropertyListMaximumDepth) {
        return nullptr;
    }
    if (const KFDictionary* dictionary = dynamic_cast<const KFDictionary*>(object)) {
        return dictionaryItem(dictionary, depth);
    }
    if (const KFArray* array = dynamic_cast<const KFArray*>(object)) {
        return arrayItem(array, depth);
    }
    if (const KFData* data = dynamic_cast<const KFData*>(object)) {
        // JSON has no form for raw bytes: they go out as base64 and read back as a plain string,
        // which is why isKept refuses data.
        KFString text = data->base64String();
        return cJSON_CreateString(text.cString() ? text.cString() : "");
    }
    if (const KFString* string = dynamic_cast<const KFString*>(object)) {
        return cJSON_CreateString(string->cString() ? string->cString() : "");
    }
    if (const KFNumber* number = dynamic_cast<const KFNumber*>(object)) {
        // Tested before the numeric path, so that a boolean prints as true or false and not as 1
        // or 0.
        if (number->typeEncoding()[0] == 'b') {
            return cJSON_CreateBool(number->intValue() != 0);
        }
        // cJSON prints fifteen digits whenever they come near the value: 0.1 * 3 would come
        // back as 0.3, 2^53 as 9007199254740990 and -0.0 as 0. A finite number goes out as
        // the shortest text that reads back the same double; cJSON prints the others as null.
        double value = number->doubleValue();
        if (std::isfinite(value)) {
            // cJSON_CreateRaw copies the text, so the temporary string may end with this
            // statement.
            return cJSON_CreateRaw(KFShortestRealText(value, 15, 17).c_str());
        }
        return cJSON_CreateNumber(value);
    }
    if (dynamic_cast<const KFNull*>(object)) {
        return cJSON_CreateNull();
    }
    return nullptr;
}

// cJSON takes texts as C strings, so five bytes "ab", zero, "cd" would print as "ab". Here strlen
// gives 2 against a byteLength of 5, and the text is refused. A text without bytes prints as ""
// and counts as whole.
bool isWholeText(const KFObject* object) {
    const KFString* text = dynamic_cast<const KFString*>(object);
    return text && (!text->cString() || std::strlen(text->cString()) == text->byteLength());
}

// Follows the same types and depth limit as itemWithObject but answers false wherever printing
// would drop or change something: a null or too deep value, a key that is not a string, a text cut
// at a zero byte, data, or a number that is not finite. One such value anywhere refuses the whole
// tree.
bool isKept(const KFObject* object, u32 depth) {
    if (!object || depth > KFPropertyListMaximumDepth) {
        return false;
    }
    if (const KFDictionary* dictionary = dynamic_cast<const KFDictionary*>(object)) {
        KFArray keys = dictionary->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            if (!isWholeText(keys.objectAtIndex(i)) || !isKept(dictionary->objectForKey(keys.objectAtIndex(i)), depth + 1)) {
                return false;
            }
        }
        return true;
    }
    if (const KFArray* array = dynamic_cast<const KFArray*>(object)) {
        for (u32 i = 0; i < array->count(); i++) {
            if (!isKept(array->objectAtIndex(i), depth + 1)) {
                return false;
            }
        }
        return true;
    }
    if (dynamic_cast<const KFString*>(object)) {
        return isWholeText(object);
    }
    if (const KFNumber* number = dynamic_cast<const KFNumber*>(object)) {
        return number->typeEncoding()[0] == 'b' || std::isfinite(number->doubleValue());
    }
    return dynamic_cast<const KFNull*>(object) != nullptr;
}

// Whether any byte prints as more than itself (a control byte, a quote or a backslash). Eight
// bytes at a time, each test true exactly when one of the eight bytes matches: a save's texts are
// measured at every load, and most escape nothing.
bool hasEscapedByte(const u8* bytes, u32 length) {
    // Dividing by 255 leaves 0x01 in each of the eight bytes, and multiplying by 128 moves that to
    // the top bit, 0x80.
    const u64 ones = ~0ull / 255;
    const u64 highs = ones * 128;
    u32 i = 0;
    for (; i + 8 <= length; i += 8) {
        u64 word;
        // memcpy reads the word from any address, where a cast pointer would need alignment.
        memcpy(&word, bytes + i, 8);
        // The XOR turns a matching byte into 0, and subtracting 1 from 0 sets its top bit: a quote
        // gives 0x22 ^ 0x22 = 0, then 0xFF.
        u64 quotes = word ^ (ones * '"');
        u64 backslashes = word ^ (ones * '\\');
        // A line feed gives 0x0A - 0x20 = 0xEA, top bit set. Masking with ~word drops bytes from
        // 0x80 up, so UTF-8 text does not match. A borrow into the next byte starts only at a byte
        // that matched itself, so it cannot turn a false result true.
        u64 control = (word - ones * 32) & ~word;
        u64 matched = control | ((quotes - ones) & ~quotes) | ((backslashes - ones) & ~backslashes);
        if (matched & highs) {
            return true;
        }
    }
    // The last bytes, fewer than eight: a length of 13 leaves bytes 8 to 12 for this loop.
    for (; i < length; i++) {
        if (bytes[i] < 32 || bytes[i] == '"' || bytes[i] == '\\') {
            return true;
        }
    }
    return false;
}

// A text as printed: quotes, two bytes for each short escape, six for other control bytes.
u64 printedTextBytes(const KFString* text) {
    const u8* bytes = reinterpret_cast<const u8*>(text->cString());
    u32 length = bytes ? text->byteLength() : 0;
    u64 printed = 2 + u64(length);
    if (!hasEscapedByte(bytes, length)) {
        return printed;
    }
    for (u32 i = 0; i < length; i++) {
        u8 byte = bytes[i];
        bool shortEscape = byte == '"' || byte == '\\' || byte == '\b' || byte == '\f' || byte == '\n' ||
                           byte == '\r' || byte == '\t';
        printed += shortEscape ? 1 : (byte < 32 ? 5 : 0);
    }
    return printed;
}

// Any element: its line's indentation, a separator and a line break; a member also ":" and a tab.
const u64 kElementBytes = 4;
// A number prints in at most cJSON's 26-byte buffer.
const u64 kNumberBytes = 26;

// Whether any item lies deeper than the readers allow. cJSON's own nesting limit bounds the
// recursion.
bool deeperThan(const cJSON* item, u32 depth) {
    if (depth > KFPropertyListMaximumDepth) {
        return true;
    }
    for (const cJSON* child = item->child; child; child = child->next) {
        if (deeperThan(child, depth + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isJSONPropertyListData(const KFData* data) {
    if (!data || !data->bytes() || data->length() < 1) {
        return false;
    }
    // Only the first byte is looked at, so leading white space gives false, and true does not
    // promise that the rest parses.
    char first = *static_cast<const char*>(data->bytes());
    return first == '{' || first == '[';
}

bool isKeptByJSONPropertyList(const KFObject* object) {
    return isKept(object, 0);
}

// An upper bound on the text, without the terminating zero that jsonDataWithPropertyList adds.
// Values that printing leaves out still count their indentation and separators, which can only
// make the bound larger.
u64 jsonPrintedBytesBound(const KFObject* object, u32 depth) {
    if (!object || depth > KFPropertyListMaximumDepth) {
        return 0;
    }
    u64 bytes = 0;
    if (const KFDictionary* dictionary = dynamic_cast<const KFDictionary*>(object)) {
        KFArray keys = dictionary->allKeys();
        // Two braces, a line break and the indentation before the closing one. At depth 0, {"a":
        // true} is bounded by 3 + 3 + 1 + 4 + 26 = 37 bytes and prints in 14.
        bytes = 2 + depth + 1;
        for (u32 i = 0; i < keys.count(); i++) {
            const KFString* key = dynamic_cast<const KFString*>(keys.objectAtIndex(i));
            bytes += (key ? printedTextBytes(key) : 0) + depth + 1 + kElementBytes +
                     jsonPrintedBytesBound(dictionary->objectForKey(keys.objectAtIndex(i)), depth + 1);
        }
    } else if (const KFArray* array = dynamic_cast<const KFArray*>(object)) {
        bytes = 2 + depth + 1;
        for (u32 i = 0; i < array->count(); i++) {
            bytes += depth + 1 + kElementBytes + jsonPrintedBytesBound(array->objectAtIndex(i), depth + 1);
        }
    } else if (const KFData* data = dynamic_cast<const KFData*>(object)) {
        // Two quotes and four characters for every three bytes begun: 4 bytes give 2 + 6 / 3 * 4 =
        // 10.
        bytes = 2 + (u64(data->length()) + 2) / 3 * 4;
    } else if (const KFString* text = dynamic_cast<const KFString*>(object)) {
        bytes = printedTextBytes(text);
    } else {
        bytes = kNumberBytes;
    }
    return bytes;
}

KFObject* objectWithJSONItem(const cJSON* item) {
    // A tree deeper than the readers allow is refused whole, never handed back cut short.
    if (item && deeperThan(item, 0)) {
        return nullptr;
    }
    return objectWithItem(item, 0);
}

cJSON* jsonItemWithObject(const KFObject* object) {
    return itemWithObject(object, 0);
}

KFObject* jsonPropertyListWithData(const KFData* data) {
    if (!data || !data->bytes()) {
        return nullptr;
    }
    // The length is passed, so the bytes need no terminating zero; one that is present is ignored
    // after the value.
    cJSON* tree = cJSON_ParseWithLength(static_cast<const char*>(data->bytes()), data->length());
    if (!tree) {
        return nullptr;
    }
    KFObject* object = objectWithJSONItem(tree);
    cJSON_Delete(tree);
    return object;
}

KFData* jsonDataWithPropertyList(const KFObject* root) {
    // Null for a null root or one of a type JSON has no form for.
    cJSON* tree = jsonItemWithObject(root);
    if (!tree) {
        return nullptr;
    }
    char* text = cJSON_Print(tree);
    cJSON_Delete(tree);
    if (!text) {
        return nullptr;
    }
    // The terminating zero travels with the text, so the bytes can be used as C text.
    KFData* data = new KFData(text, u32(strlen(text) + 1));
    // The text came from cJSON's allocator, so it goes back through cJSON_free and not plain free.
    cJSON_free(text);
    return data;
}
