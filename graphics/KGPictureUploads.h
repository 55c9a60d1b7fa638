#pragma once
// KGPictureUploads: the pictures sent to the device, each known by its file, counted while a test
// or a benchmark asks. An upload whose pixels are those last sent for the same picture is a
// repeat: work thrown away (a purge that took a picture about to be drawn, a second texture of
// one file, a page sending again a rectangle it had sent), told apart from an upload of pixels
// that changed. Textures and atlas pages tell it as they hand a picture's pixels to their device
// texture. Counting is off unless started, and then costs a pass over each picture's bytes.
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/KFObject.h"

class KFString;

class KGPictureUploads : public KFObject {
public:
    KGPictureUploads();
    KGPictureUploads(const KGPictureUploads&) = delete;
    KGPictureUploads& operator=(const KGPictureUploads&) = delete;

    // The one the textures and the shared atlas tell, made on first use.
    static KGPictureUploads* sharedUploads();

    // Forgets what was counted and counts what comes from now on.
    void start();
    // Counts nothing more; what was counted stays to be read.
    void stop();
    bool isCounting() const { return mCounting.load(std::memory_order_acquire); }

    // The picture of that file goes to the device: `height` rows of `rowBytes` bytes each, the
    // rows `stride` bytes apart. Safe on any thread; nothing is noted while not counting.
    void pictureUploaded(const KFString& file, const void* pixels, u32 rowBytes, u32 height, u32 stride);

    u32 uploadCount() const;
    // Uploads of pixels the picture's upload before had sent already.
    u32 repeatedUploadCount() const;
    // The files of those repeats, each once, in the order of their first repeat.
    std::vector<std::string> repeatedFiles() const;

    KFString className() const override;

    ~KGPictureUploads() override;

private:
    std::atomic<bool> mCounting;
    mutable std::mutex mLock;
    // Each file's last pixels sent, as a fingerprint of their bytes.
    std::unordered_map<std::string, u64> mLastSent;
    u32 mUploads;
    u32 mRepeats;
    std::vector<std::string> mRepeatedFiles;
};
