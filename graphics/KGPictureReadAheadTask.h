#pragma once
// KGPictureReadAheadTask: decodes named pictures on a worker into the decoded-image cache, for a
// screen made once the worker has had its time (the title, made when the maker's splash has
// stood its two seconds, makes the continue screen's views with it, and their star field would
// otherwise be read, inflated and given to the driver in that frame). Each picture is found as a
// named texture finds it; one the texture's load asks for before it is decoded is read as always.
// When the worker is done, the main thread's next step makes the pictures' textures, and the
// budget's purge leaves them loaded until the screen that wants them has held them itself.
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFTask.h"

class KGPictureReadAheadTask : public KFTask {
public:
    explicit KGPictureReadAheadTask(const std::vector<std::string>& names);
    KGPictureReadAheadTask(const KGPictureReadAheadTask&) = delete;
    KGPictureReadAheadTask& operator=(const KGPictureReadAheadTask&) = delete;

    // Starts one for the names, once in the process's life; later calls do nothing.
    static void readAheadOnce(std::initializer_list<const char*> names);
    // Gives the textures the shared read-ahead made back to the budget; a read-ahead not yet
    // done when this is called makes none.
    static void releaseSharedTextures();
    // The file a named texture of that name loads ("/" begins a path); null when none is found.
    static KFString pathOfPicture(const KFString& name);

    KFString className() const override;
    void run() override;
    void didSucceed() override;
    // Lets go of the textures made, and makes none from now on.
    virtual void releaseTextures();
    virtual u32 heldTextureCount() const;

    ~KGPictureReadAheadTask() override;

private:
    std::vector<std::string> mNames;
    KFArray mTextures;
    bool mReleased;
};
