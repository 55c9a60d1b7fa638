#pragma once
// KGPictureReadAheadTask: decodes named pictures on a worker into the decoded-image cache, for
// screens made once the worker has had its time (the title, made when the maker's splash has
// stood its two seconds, makes the continue screen's views with its own, and their pictures
// would otherwise be read, inflated and given to the driver in that frame). Each picture is
// found as a named texture finds it; one the texture's load asks for before it is decoded is read
// as always. When the worker is done, the main thread's next step makes the pictures' textures,
// and the budget's purge leaves them loaded until they are let go, by when the screens that want
// them hold or draw them. A subclass may add names on the worker before the decoding
// (gatherNames).
#include <string>
#include <vector>

#include "foundation/KFRef.h"
#include "foundation/KFTask.h"

class KGTextureHold;

class KGPictureReadAheadTask : public KFTask {
public:
    explicit KGPictureReadAheadTask(const std::vector<std::string>& names);
    KGPictureReadAheadTask(const KGPictureReadAheadTask&) = delete;
    KGPictureReadAheadTask& operator=(const KGPictureReadAheadTask&) = delete;

    // Starts the task given as the process's read-ahead, once in the process's life: later calls
    // release the task given and do nothing else.
    static void readAheadOnce(KGPictureReadAheadTask* task);
    // Gives the textures the shared read-ahead made back to the budget; a read-ahead not yet
    // done when this is called makes none.
    static void releaseSharedTextures();
    // The process's read-ahead, or null before one has started.
    static KGPictureReadAheadTask* shared();
    // Waits for the process's read-ahead, lets go of its textures and of it: the next
    // readAheadOnce starts anew.
    static void forgetShared();
    // Reads one picture ahead: decodes the file a named texture of that name loads
    // (KGTexture::pathOfPicture) into the decoded-image cache, on whichever thread asks. Whether
    // its pixels wait there now (decoded here, or before); false for one missing or broken.
    static bool readAheadPicture(const KFString& name);

    KFString className() const override;
    void run() override;
    void didSucceed() override;
    // Lets go of the textures made, and makes none from now on.
    virtual void releaseTextures();
    virtual u32 heldTextureCount() const;
    // The textures it made and holds.
    const KGTextureHold* textureHold() const { return mHold; }
    // The names read, those gathered on the worker included; complete once the task has run.
    const std::vector<std::string>& names() const { return mNames; }

protected:
    // On the worker, before any picture is decoded: more names to read.
    virtual void gatherNames(std::vector<std::string>* names);

    ~KGPictureReadAheadTask() override;

private:
    std::vector<std::string> mNames;
    // Those of mNames decoded by the worker, or found decoded.
    std::vector<std::string> mDecoded;
    KFRef<KGTextureHold> mHold;
    bool mReleased;
};
