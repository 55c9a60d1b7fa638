// Feeds arbitrary bytes to the XML property-list reader; whatever it reads must print again
// and the printed document must read back.
#include "foundation/KFData.h"
#include "foundation/KFXMLPropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    KFData* input = new KFData(bytes, u32(size));
    KFObject* tree = xmlPropertyListWithData(input);
    input->release();
    if (tree) {
        KFData* printed = xmlDataWithPropertyList(tree);
        KFObject* again = xmlPropertyListWithData(printed);
        if (!again) {
            __builtin_trap();
        }
        again->release();
        printed->release();
        tree->release();
    }
    return 0;
}
