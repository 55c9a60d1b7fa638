// Feeds arbitrary bytes to the binary property-list reader; whatever it reads must write
// again and read back.
#include "foundation/KFBinaryPropertyList.h"
#include "foundation/KFData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    KFData* input = new KFData(bytes, u32(size));
    KFObject* tree = binaryPropertyListWithData(input);
    input->release();
    if (tree) {
        KFData* written = binaryDataWithPropertyList(tree);
        if (!written) {
            __builtin_trap();
        }
        KFObject* again = binaryPropertyListWithData(written);
        if (!again) {
            __builtin_trap();
        }
        again->release();
        written->release();
        tree->release();
    }
    return 0;
}
