/*
 * Passes each line to the installed sink, or to standard error without one, under one mutex.
 */
#include "app/platform/SystemLog.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex& sinkMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

SystemLog::Sink& currentSink() {
    static SystemLog::Sink* sink = new SystemLog::Sink();
    return *sink;
}

} // namespace

void SystemLog::write(const std::string& line) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (currentSink()) {
        // Called with the mutex held, so a sink must not call write or setSink itself.
        currentSink()(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void SystemLog::setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    currentSink() = std::move(sink);
}
