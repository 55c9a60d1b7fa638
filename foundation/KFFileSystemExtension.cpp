/*
 * Supplies the neutral answers a store falls back on, so a subclass overrides only what it serves;
 * the served calls forward to the plain ones, and retain and release change the count under the
 * shared file system's lock.
 */
#include "foundation/KFFileSystemExtension.h"

#include "foundation/KFFileSystem.h"

KFFileSystemExtension::KFFileSystemExtension() : mEnabled(true) {}

void KFFileSystemExtension::retain() {
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    fileSystem->lock();
    KFObject::retain();
    fileSystem->unlock();
}

void KFFileSystemExtension::release() {
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    fileSystem->lock();
    // The last release destroys the store here, with the lock still held, so the unlock below must
    // not touch any member.
    KFObject::release();
    fileSystem->unlock();
}

bool KFFileSystemExtension::handlesPath(const KFString&) {
    return false;
}

bool KFFileSystemExtension::fileExists(const KFString&) {
    return false;
}

bool KFFileSystemExtension::removeFile(const KFString&) {
    return false;
}

double KFFileSystemExtension::lastModifiedTime(const KFString&) {
    return 0.0;
}

KFData* KFFileSystemExtension::readFile(const KFString&) {
    return nullptr;
}

bool KFFileSystemExtension::writeFile(KFData*, const KFString&) {
    return false;
}

KFString KFFileSystemExtension::locationOfPath(const KFString& path) {
    return path;
}

// Leaves the code untouched: null reads as "not here" only if the caller set it to 0 beforehand.
KFData* KFFileSystemExtension::readServedFile(const KFString& path, u32*) {
    return readFile(path);
}

// The call is virtual, so a store overriding only writeFile is still reached.
bool KFFileSystemExtension::writeServedFile(KFData* data, const KFString& path, u32*) {
    return writeFile(data, path);
}

KFFileHandle* KFFileSystemExtension::openFile(const KFString&) {
    return nullptr;
}

KFFileSystemExtension::~KFFileSystemExtension() {}
