#pragma once
// Trees of the shapes the property-list figures are taken on, shared by bench_foundation
// and the plist_shapes tool that writes them out for scripts/plist-compare.sh: flat lists
// of item records (the game's data files, scaled up to tens of megabytes), lists of
// deep chains (the worst case for indentation, one level more per line), and the flat shapes
// where the per-object cost shows most: a list of numbers, one wide dictionary (of ASCII
// keys, of accented keys and values, and of keys in another alphabet), a list of strings, one
// of long strings and one of small data blobs.
#include <cstring>
#include <initializer_list>
#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFString.h"

namespace shapes {

inline void setValue(KFDictionary* dictionary, KFObject* value, const char* key) {
    dictionary->setObjectForKey(value, KFString(key));
    value->release();
}

inline KFDictionary* itemRecord(int i) {
    KFDictionary* item = new KFDictionary();
    setValue(item, new KFString(KFString::stringWithFormat("Item %d", i)), "name");
    setValue(
        item,
        new KFString(KFString::stringWithFormat("A sturdy piece of equipment number %d, found in the caves "
                                                "below the old castle & sold by travelling merchants.",
                                                i)),
        "description");
    setValue(item, new KFNumber(i), "id");
    setValue(item, new KFNumber(i * 1.25), "price");
    setValue(item, new KFNumber(float(i % 17) / 3.0f), "weight");
    setValue(item, new KFNumber(i % 3 == 0), "stackable");
    KFArray* tags = new KFArray();
    for (const char* tag : {"weapon", "metal", "rare"}) {
        KFString* string = new KFString(tag);
        tags->addObject(string);
        string->release();
    }
    setValue(item, tags, "tags");
    unsigned char icon[48];
    for (int b = 0; b < 48; b++) {
        icon[b] = (unsigned char)(i * 7 + b);
    }
    setValue(item, new KFData(icon, sizeof icon), "icon");
    KFDictionary* stats = new KFDictionary();
    setValue(stats, new KFNumber(i % 100), "hp");
    setValue(stats, new KFNumber(i % 50), "mp");
    setValue(stats, new KFNumber(i % 30 + 1), "attack");
    setValue(stats, new KFNumber(i % 20 + 2), "defense");
    setValue(stats, new KFNumber(-(i % 5)), "luck");
    setValue(item, stats, "stats");
    return item;
}

// About 900 bytes of XML a record.
inline KFArray* itemRecords(int count) {
    KFArray* items = new KFArray();
    for (int i = 0; i < count; i++) {
        KFDictionary* item = itemRecord(i);
        items->addObject(item);
        item->release();
    }
    return items;
}

// Each link a dictionary of its level and the next link.
inline KFDictionary* chain(int chainNumber, int depth) {
    KFDictionary* link = nullptr;
    for (int level = depth; level >= 1; level--) {
        KFDictionary* outer = new KFDictionary();
        setValue(outer, new KFNumber(chainNumber * 1000 + level), "level");
        if (link) {
            setValue(outer, link, "next");
        }
        link = outer;
    }
    return link;
}

inline KFArray* chains(int count, int depth) {
    KFArray* list = new KFArray();
    for (int i = 0; i < count; i++) {
        KFDictionary* link = chain(i, depth);
        list->addObject(link);
        link->release();
    }
    return list;
}

// Integers and reals in turn.
inline KFArray* numbers(int count) {
    KFArray* list = new KFArray();
    for (int i = 0; i < count; i++) {
        KFNumber* number = (i % 2) ? new KFNumber(i * 0.5) : new KFNumber(i);
        list->addObject(number);
        number->release();
    }
    return list;
}

// One dictionary of `count` keys, each holding a short string.
inline KFDictionary* wide(int count) {
    KFDictionary* dictionary = new KFDictionary();
    for (int i = 0; i < count; i++) {
        setValue(dictionary, new KFString(KFString::stringWithFormat("value %d", i)),
                 KFString::stringWithFormat("key%07d", i).cString());
    }
    return dictionary;
}

// The same with letters outside ASCII in every key and value (UTF-8 in the engine's binary
// form, UTF-16 in the published one), as a game translated into another language holds them.
inline KFDictionary* accentedWide(int count) {
    KFDictionary* dictionary = new KFDictionary();
    for (int i = 0; i < count; i++) {
        setValue(dictionary, new KFString(KFString::stringWithFormat("valeur \xc3\xa9t\xc3\xa9 %d", i)),
                 KFString::stringWithFormat("cl\xc3\xa9%07d", i).cString());
    }
    return dictionary;
}

inline KFArray* strings(int count) {
    KFArray* list = new KFArray();
    for (int i = 0; i < count; i++) {
        KFString* string = new KFString(KFString::stringWithFormat("The string number %d of the list", i));
        list->addObject(string);
        string->release();
    }
    return list;
}

// One dictionary of `count` keys in Cyrillic letters ("предмет 0000017": two bytes a letter in
// UTF-8, UTF-16 in the published binary form), each holding a short ASCII string: a game
// translated into another language, its keys longer than the sixteen bytes sorting reads first.
inline KFDictionary* nonASCIIKeys(int count) {
    KFDictionary* dictionary = new KFDictionary();
    for (int i = 0; i < count; i++) {
        setValue(dictionary, new KFString(KFString::stringWithFormat("value %d", i)),
                 KFString::stringWithFormat("\xd0\xbf\xd1\x80\xd0\xb5\xd0\xb4\xd0\xbc\xd0\xb5\xd1\x82 %07d", i).cString());
    }
    return dictionary;
}

// A list of `count` strings of about two kilobytes each, the length of a long description or
// a scene's dialogue.
inline KFArray* longStrings(int count) {
    KFArray* list = new KFArray();
    std::string text;
    for (int i = 0; i < count; i++) {
        text = "Entry " + std::to_string(i) + ":";
        while (text.size() < 2000) {
            text += " The road north climbs past the old mill, where the river bends below the castle wall.";
        }
        KFString* string = new KFString(text.c_str());
        list->addObject(string);
        string->release();
    }
    return list;
}

// A list of `count` data blobs of 8 to 64 bytes, the size of a small icon or a packed record.
inline KFArray* smallBlobs(int count) {
    KFArray* list = new KFArray();
    unsigned char bytes[64];
    for (int i = 0; i < count; i++) {
        u32 length = 8 + u32(i % 57);
        // The number itself leads, so that no two blobs are alike and none is shared.
        for (u32 b = 0; b < length; b++) {
            bytes[b] = (unsigned char)(b < 4 ? i >> (8 * b) : i * 31 + b * 7);
        }
        KFData* data = new KFData(bytes, length);
        list->addObject(data);
        data->release();
    }
    return list;
}

} // namespace shapes
