#pragma once
// KUInterfacePictureReadAheadTask: the picture read-ahead for screens not made yet: on its worker
// it reads their interface files and reads ahead every picture their views name (an image
// view's picture, a button's state pictures, a progress bar's), besides any pictures named
// outright. A file that is missing or no property list adds nothing.
#include <string>
#include <vector>

#include "graphics/KGPictureReadAheadTask.h"

class KFObject;

class KUInterfacePictureReadAheadTask : public KGPictureReadAheadTask {
public:
    // Interface files by path; pictures by name, as KGPictureReadAheadTask takes them.
    KUInterfacePictureReadAheadTask(const std::vector<std::string>& interfacePaths,
                                    const std::vector<std::string>& pictureNames);

    // Appends the pictures an interface tree's views name, each once, in the tree's order.
    static void collectPictureNames(KFObject* tree, std::vector<std::string>* names);

    KFString className() const override;

    ~KUInterfacePictureReadAheadTask() override;

protected:
    void gatherNames(std::vector<std::string>* names) override;

private:
    std::vector<std::string> mInterfacePaths;
};
