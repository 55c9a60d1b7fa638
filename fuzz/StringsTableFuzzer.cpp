// Feeds arbitrary bytes to the localisation-table parser, whole and as one entry line; the
// address sanitizer catches any read past the bytes, and no entry may come out empty.
#include "foundation/KFArray.h"
#include "foundation/KFLocale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    KFLocale* locale = KFLocale::localeWithStringsText(bytes, u32(size), "fuzz");
    if (locale) {
        KFArray keys = locale->strings().allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            KFString* key = static_cast<KFString*>(keys.objectAtIndex(i));
            KFString* value = static_cast<KFString*>(locale->strings().objectForKey(key));
            if (key->byteLength() == 0 || !value || value->byteLength() == 0) {
                __builtin_trap();
            }
        }
        locale->release();
    }
    KFString key;
    KFString value;
    KFLocale::readStringsLine(reinterpret_cast<const char*>(bytes), u32(size), &key, &value);
    return 0;
}
