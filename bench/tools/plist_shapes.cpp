// Writes a property list of one of the benchmark shapes in the engine's XML form, for
// scripts/plist-compare.sh to convert with the engine and with plistutil.
//
//   plist_shapes records COUNT OUTPUT        a list of COUNT item records
//   plist_shapes chains COUNT DEPTH OUTPUT   a list of COUNT chains DEPTH levels deep
//   plist_shapes numbers COUNT OUTPUT        a list of COUNT numbers
//   plist_shapes wide COUNT OUTPUT           one dictionary of COUNT strings
//   plist_shapes accented COUNT OUTPUT       one dictionary of COUNT accented keys and strings
//   plist_shapes strings COUNT OUTPUT        a list of COUNT strings
//   plist_shapes nonasciikeys COUNT OUTPUT   one dictionary of COUNT keys in Cyrillic letters
//   plist_shapes longstrings COUNT OUTPUT    a list of COUNT strings of about 2 KB
//   plist_shapes blobs COUNT OUTPUT          a list of COUNT data blobs of 8 to 64 bytes
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/KFXMLPropertyList.h"
#include "support/PropertyListShapes.h"

namespace {

int usage() {
    fprintf(stderr, "usage: plist_shapes records|numbers|wide|accented|strings|nonasciikeys|longstrings|blobs COUNT OUTPUT | chains COUNT DEPTH OUTPUT\n");
    return 2;
}

bool writeToFile(const void* bytes, size_t length, void* file) {
    return fwrite(bytes, 1, length, static_cast<FILE*>(file)) == length;
}

// Printed straight into the file: the deep lists run to hundreds of megabytes.
bool writeTree(const KFObject* tree, const char* path) {
    FILE* file = fopen(path, "wb");
    if (!file) {
        return false;
    }
    bool written = printXMLPropertyList(tree, writeToFile, file);
    return fclose(file) == 0 && written;
}

// A shape of one count, or null for a name not known.
KFObject* flatShape(const char* name, int count) {
    if (strcmp(name, "records") == 0) {
        return shapes::itemRecords(count);
    }
    if (strcmp(name, "numbers") == 0) {
        return shapes::numbers(count);
    }
    if (strcmp(name, "wide") == 0) {
        return shapes::wide(count);
    }
    if (strcmp(name, "accented") == 0) {
        return shapes::accentedWide(count);
    }
    if (strcmp(name, "strings") == 0) {
        return shapes::strings(count);
    }
    if (strcmp(name, "nonasciikeys") == 0) {
        return shapes::nonASCIIKeys(count);
    }
    if (strcmp(name, "longstrings") == 0) {
        return shapes::longStrings(count);
    }
    if (strcmp(name, "blobs") == 0) {
        return shapes::smallBlobs(count);
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    KFObject* tree = nullptr;
    const char* output = nullptr;
    if (argc == 4) {
        tree = flatShape(argv[1], atoi(argv[2]));
        output = argv[3];
    } else if (argc == 5 && strcmp(argv[1], "chains") == 0) {
        tree = shapes::chains(atoi(argv[2]), atoi(argv[3]));
        output = argv[4];
    }
    if (!tree) {
        return usage();
    }
    bool written = writeTree(tree, output);
    tree->release();
    if (!written) {
        fprintf(stderr, "plist_shapes: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
