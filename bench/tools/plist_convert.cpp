// Converts a property-list file from whichever form it holds into the form asked for, the
// way a user runs plistutil: scripts/plist-compare.sh times the two whole process against
// whole process. It maps the input file and writes through the C library, so that the
// figures are the engine's reading and writing, not the file system's search paths; XML is
// printed straight into the file a few kilobytes at a time, never whole in memory; as a
// one-shot tool it leaves the tree and the written bytes to the operating system at exit
// instead of freeing them object by object (builds with AddressSanitizer free them, so
// leak checking stays meaningful).
//
//   plist_convert -i INPUT -o OUTPUT -f xml|bin|json
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/support/SanitizerBuild.h"
#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFXMLPropertyList.h"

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

// The whole file, mapped; the data object only points at the mapping, which the caller
// unmaps once the data is released. Null when the file cannot be read.
KFData* mapWholeFile(const char* path) {
    int file = open(path, O_RDONLY);
    if (file < 0) {
        return nullptr;
    }
    struct stat status;
    KFData* data = nullptr;
    if (fstat(file, &status) == 0 && status.st_size > 0 && status.st_size < 0x7fffffff) {
        void* bytes = mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, file, 0);
        if (bytes != MAP_FAILED) {
            data = new KFData(bytes, u32(status.st_size), false);
        }
    }
    close(file);
    return data;
}

void finish(KFObject* object) {
#if defined(KVX_ADDRESS_SANITIZER)
    object->release();
#else
    (void)object;
#endif
}

bool writeToFile(const void* bytes, size_t length, void* file) {
    return fwrite(bytes, 1, length, static_cast<FILE*>(file)) == length;
}

// The tree in that form into the file; an error message and false when it cannot be.
bool writeTree(const KFObject* tree, KFPropertyListFormat format, const char* path) {
    FILE* file = fopen(path, "wb");
    if (!file) {
        fprintf(stderr, "plist_convert: cannot write %s\n", path);
        return false;
    }
    bool written = false;
    if (format == KFPropertyListFormatXML) {
        written = printXMLPropertyList(tree, writeToFile, file);
    } else if (KFData* converted = dataWithPropertyList(tree, format)) {
        written = writeToFile(converted->bytes(), converted->length(), file);
        finish(converted);
    } else {
        fprintf(stderr, "plist_convert: the tree cannot be written in that form\n");
        fclose(file);
        return false;
    }
    if (fclose(file) != 0 || !written) {
        fprintf(stderr, "plist_convert: cannot write %s\n", path);
        return false;
    }
    return true;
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
    KFData* data = mapWholeFile(input);
    if (!data) {
        fprintf(stderr, "plist_convert: cannot read %s\n", input);
        return 1;
    }
    KFObject* tree = propertyListWithData(data);
    void* mapped = data->bytes();
    size_t mappedLength = data->length();
    data->release();
    munmap(mapped, mappedLength);
    if (!tree) {
        fprintf(stderr, "plist_convert: %s holds no property list\n", input);
        return 1;
    }
    bool written = writeTree(tree, format, output);
    finish(tree);
    return written ? 0 : 1;
}
