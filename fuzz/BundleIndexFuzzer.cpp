// Feeds arbitrary bytes to the binary reader in index mode, as a mounted bundle reads its
// index, and checks that every place it reports lies inside the input.
#include "foundation/KFArray.h"
#include "foundation/KFBinaryPropertyList.h"
#include "foundation/KFData.h"
#include "foundation/KFDataInputStream.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"

// Index mode makes its places with numbers of type i; a dictionary stored in the file
// itself reads its numbers as type q and is not a place.
static bool isPlace(KFDictionary* place) {
    KFNumber* offset = dynamic_cast<KFNumber*>(place->objectForKey("offset"));
    KFNumber* size = dynamic_cast<KFNumber*>(place->objectForKey("size"));
    return offset && size && offset->typeEncoding()[0] == 'i' && size->typeEncoding()[0] == 'i';
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    KFData* input = new KFData(bytes, u32(size));
    KFDataInputStream* stream = new KFDataInputStream(input);
    KFObject* index = binaryPropertyListWithStream(stream, true);
    stream->release();
    input->release();
    KFDictionary* entries = dynamic_cast<KFDictionary*>(index);
    if (entries) {
        KFArray keys = entries->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            KFDictionary* place = dynamic_cast<KFDictionary*>(entries->objectForKey(keys.objectAtIndex(i)));
            if (place && isPlace(place)) {
                u64 end = u64(u32(place->intForKey("offset"))) + u64(u32(place->intForKey("size")));
                if (end > size) {
                    __builtin_trap();
                }
            }
        }
    }
    if (index) {
        index->release();
    }
    return 0;
}
