/*
 * Reads a text file whole and, when a resource file's text does not end in a line break, reports
 * it as corrupt but still returns the text.
 */
#include "foundation/KFLineFile.h"

#include "foundation/KFFileSystem.h"

KFString* KFLineFile::textOfFile(const KFString& path) {
    KFString* text = path.isNull() || path.byteLength() == 0 ? nullptr : KFString::stringWithContentsOfFile(path);
    if (!text) {
        return nullptr;
    }
    u32 length = text->byteLength();
    bool ended = length > 0 && text->cString()[length - 1] == '\n';
    if (!ended && KFFileSystem::isResourceFile(path)) {
        KFFileSystem::sharedFileSystem()->reportFailure(path, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
    }
    return text;
}
