// Converts a property-list file from whichever form it holds into the form asked for, the
// way a user runs plistutil: scripts/plist-compare.sh times the two whole process against
// whole process. It reads and writes through the C library so that the figures are the
// engine's reading and writing, not the file system's search paths.
//
//   plist_convert -i INPUT -o OUTPUT -f xml|bin|json
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"

namespace {

int usage() {
    fprintf(stderr, "usage: plist_convert -i INPUT -o OUTPUT -f xml|bin|json\n");
    return 2;
}

bool formatNamed(const char* name, KFPropertyListFormat* format) {
    if (strcmp(name, "xml") == 0) {
        *format = KFPropertyListFormatXML;
    } else if (strcmp(name, "bin") == 0) {
        *format = KFPropertyListFormatBinary;
    } else if (strcmp(name, "json") == 0) {
        *format = KFPropertyListFormatJSON;
    } else {
        return false;
    }
    return true;
}

// The whole file in a buffer the data object adopts, or null.
KFData* readWholeFile(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) {
        return nullptr;
    }
    KFData* data = nullptr;
    long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
    if (size >= 0 && size < 0x7fffffff && fseek(file, 0, SEEK_SET) == 0) {
        void* bytes = malloc(size_t(size) + 1);
        if (bytes && fread(bytes, 1, size_t(size), file) == size_t(size)) {
            data = new KFData(bytes, u32(size), true);
        } else {
            free(bytes);
        }
    }
    fclose(file);
    return data;
}

bool writeWholeFile(const char* path, const KFData* data) {
    FILE* file = fopen(path, "wb");
    if (!file) {
        return false;
    }
    bool written = fwrite(data->bytes(), 1, data->length(), file) == data->length();
    return fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    const char* input = nullptr;
    const char* output = nullptr;
    KFPropertyListFormat format = KFPropertyListFormatXML;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "-i") == 0) {
            input = argv[i + 1];
        } else if (strcmp(argv[i], "-o") == 0) {
            output = argv[i + 1];
        } else if (strcmp(argv[i], "-f") != 0 || !formatNamed(argv[i + 1], &format)) {
            return usage();
        }
    }
    if (!input || !output || argc % 2 == 0) {
        return usage();
    }
    KFData* data = readWholeFile(input);
    if (!data) {
        fprintf(stderr, "plist_convert: cannot read %s\n", input);
        return 1;
    }
    KFObject* tree = propertyListWithData(data);
    data->release();
    if (!tree) {
        fprintf(stderr, "plist_convert: %s holds no property list\n", input);
        return 1;
    }
    KFData* converted = dataWithPropertyList(tree, format);
    tree->release();
    if (!converted) {
        fprintf(stderr, "plist_convert: the tree cannot be written in that form\n");
        return 1;
    }
    bool written = writeWholeFile(output, converted);
    converted->release();
    if (!written) {
        fprintf(stderr, "plist_convert: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
