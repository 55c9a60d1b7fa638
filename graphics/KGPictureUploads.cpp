/*
 * Counts picture uploads and picks out those whose bytes match the previous upload for the same
 * file. Each upload is reduced to a 64-bit fingerprint and compared with the one kept under its
 * file's name, which decides whether it counts as a repeat. One mutex guards the map, the counters
 * and the list, while an atomic flag turns uploads away before any hashing when counting is off.
 */
#include "graphics/KGPictureUploads.h"

#include <algorithm>
#include <cstring>

#include "foundation/KFString.h"

namespace {

const u64 kFingerprintStart = 0xcbf29ce484222325ull;
const u64 kFingerprintPrime = 0x100000001b3ull;

// FNV-1a over the picture's rows, eight bytes a step: a tile set is a megabyte, fingerprinted at
// each of its uploads while counting. The row length goes in too, so that one picture's bytes
// laid out at another size never read as the same pixels.
u64 fingerprint(const u8* pixels, u32 rowBytes, u32 height, u32 stride) {
    u64 hash = (kFingerprintStart ^ rowBytes) * kFingerprintPrime;
    hash = (hash ^ height) * kFingerprintPrime;
    for (u32 row = 0; row < height; row++) {
        const u8* bytes = pixels + size_t(row) * stride;
        u32 i = 0;
        for (; i + 8 <= rowBytes; i += 8) {
            u64 word;
            // Copied rather than read through a u64 pointer, since a row may start at any address.
            std::memcpy(&word, bytes + i, 8);
            hash = (hash ^ word) * kFingerprintPrime;
        }
        // A row of 20 bytes takes two eight-byte steps above and four single-byte steps here.
        for (; i < rowBytes; i++) {
            hash = (hash ^ bytes[i]) * kFingerprintPrime;
        }
    }
    return hash;
}

} // namespace

KGPictureUploads::KGPictureUploads() : mCounting(false), mUploads(0), mRepeats(0) {}

KGPictureUploads* KGPictureUploads::sharedUploads() {
    static KGPictureUploads* shared = new KGPictureUploads();
    return shared;
}

void KGPictureUploads::start() {
    std::lock_guard<std::mutex> guard(mLock);
    mLastSent.clear();
    mUploads = 0;
    mRepeats = 0;
    mRepeatedFiles.clear();
    mCounting.store(true, std::memory_order_release);
}

void KGPictureUploads::stop() {
    mCounting.store(false, std::memory_order_release);
}

void KGPictureUploads::pictureUploaded(const KFString& file, const void* pixels, u32 rowBytes, u32 height,
                                       u32 stride) {
    if (!isCounting() || file.isNull() || !pixels) {
        return;
    }
    // Hashed before the lock is taken, so threads uploading at once don't wait for each other's
    // pass over the pixels.
    u64 print = fingerprint(static_cast<const u8*>(pixels), rowBytes, height, stride);
    std::string key(file.cString(), file.byteLength());
    std::lock_guard<std::mutex> guard(mLock);
    mUploads++;
    auto sent = mLastSent.find(key);
    if (sent == mLastSent.end()) {
        mLastSent.emplace(std::move(key), print);
        return;
    }
    // Only the last fingerprint is kept: pixels A, A, B, A make four uploads but one repeat, since
    // the final A follows B.
    if (sent->second != print) {
        sent->second = print;
        return;
    }
    mRepeats++;
    if (std::find(mRepeatedFiles.begin(), mRepeatedFiles.end(), key) == mRepeatedFiles.end()) {
        mRepeatedFiles.push_back(key);
    }
}

u32 KGPictureUploads::uploadCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mUploads;
}

u32 KGPictureUploads::repeatedUploadCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRepeats;
}

std::vector<std::string> KGPictureUploads::repeatedFiles() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRepeatedFiles;
}

KFString KGPictureUploads::className() const {
    return "KGPictureUploads";
}

KGPictureUploads::~KGPictureUploads() = default;
