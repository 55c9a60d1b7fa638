// Feeds arbitrary bytes to the XML property-list reader; whatever it reads must print again
// and the printed document must read back. The same bytes read a child at a time (a small
// piece limit, so that short inputs take that path too) must give the same tree as the
// whole document, or be refused alike; a larger limit gathers several children a run, and
// pieces two levels deep make every second level's containers pieces of their own.
#include <cstring>

#include "foundation/KFData.h"
#include "foundation/KFXMLPropertyList.h"

namespace {

bool samePrintedTree(const KFObject* a, const KFObject* b) {
    if (!a || !b) {
        return a == b;
    }
    KFData* printedA = xmlDataWithPropertyList(a);
    KFData* printedB = xmlDataWithPropertyList(b);
    bool same = printedA->length() == printedB->length() &&
                memcmp(printedA->bytes(), printedB->bytes(), printedA->length()) == 0;
    printedA->release();
    printedB->release();
    return same;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    KFData* input = new KFData(bytes, u32(size));
    KFObject* tree = xmlPropertyListWithDataInPieces(input, 0xFFFFFFFFu, nullptr);
    KFObject* inPieces = xmlPropertyListWithDataInPieces(input, 8, nullptr);
    KFObject* inRuns = xmlPropertyListWithDataInPieces(input, 64, nullptr);
    KFObject* inShallowPieces = xmlPropertyListWithDataInShallowPieces(input, 64, 2, nullptr, nullptr);
    input->release();
    if (!samePrintedTree(tree, inPieces) || !samePrintedTree(tree, inRuns) || !samePrintedTree(tree, inShallowPieces)) {
        __builtin_trap();
    }
    if (inShallowPieces) {
        inShallowPieces->release();
    }
    if (inRuns) {
        inRuns->release();
    }
    if (inPieces) {
        inPieces->release();
    }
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
