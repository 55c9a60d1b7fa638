// Feeds arbitrary bytes to the JSON property-list reader; whatever it reads must print
// again and read back.
#include "foundation/KFData.h"
#include "foundation/KFJSONPropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    KFData* input = new KFData(bytes, u32(size));
    KFObject* tree = jsonPropertyListWithData(input);
    input->release();
    if (tree) {
        KFData* printed = jsonDataWithPropertyList(tree);
        if (printed) {
            KFObject* again = jsonPropertyListWithData(printed);
            if (!again) {
                __builtin_trap();
            }
            again->release();
            printed->release();
        }
        tree->release();
    }
    return 0;
}
