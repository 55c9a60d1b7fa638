#pragma once
// SystemLog: the platform's system log, which is standard error here. The game service's
// sign-in and the search for the platform window write to it; tests put a sink of their own
// in its place to read what was written.
#include <functional>
#include <string>
#include "foundation/KFObject.h"

class SystemLog : public KFObject {
public:
    typedef std::function<void(const std::string& line)> Sink;
    // Any thread; one line, without its line break.
    static void write(const std::string& line);
    // An empty sink puts standard error back.
    static void setSink(Sink sink);
};
