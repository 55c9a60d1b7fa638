#pragma once
// KGPictureReadAheadTask: decodes named pictures on a worker into the decoded-image cache, for a
// screen made once the worker has had its time (the title, made when the maker's splash has
// stood its two seconds, makes the continue screen's views with it, and their 1024 × 1024
// background would otherwise be read and inflated in that frame). Each picture is found as a
// named texture finds it; one the texture's load asks for before it is decoded is read as always.
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/KFTask.h"

class KGPictureReadAheadTask : public KFTask {
public:
    explicit KGPictureReadAheadTask(const std::vector<std::string>& names);
    KGPictureReadAheadTask(const KGPictureReadAheadTask&) = delete;
    KGPictureReadAheadTask& operator=(const KGPictureReadAheadTask&) = delete;

    // Starts one for the names, once in the process's life; later calls do nothing.
    static void readAheadOnce(std::initializer_list<const char*> names);
    // The file a named texture of that name loads ("/" begins a path); null when none is found.
    static KFString pathOfPicture(const KFString& name);

    KFString className() const override;
    void run() override;

    ~KGPictureReadAheadTask() override;

private:
    std::vector<std::string> mNames;
};
