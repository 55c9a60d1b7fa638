#include "game/flow/ScriptErrorSink.h"

#include <cstdio>

namespace {

ScriptErrorSink* sReplacement = nullptr;
u32 sReportCount = 0;

} // namespace

ScriptErrorSink::ScriptErrorSink() {}

ScriptErrorSink* ScriptErrorSink::sharedSink() {
    static ScriptErrorSink* standardError = new ScriptErrorSink();
    return sReplacement ? sReplacement : standardError;
}

void ScriptErrorSink::setSharedSink(ScriptErrorSink* sink) {
    sReplacement = sink;
}

void ScriptErrorSink::report(const KFString& report) {
    sReportCount++;
    sharedSink()->scriptErrorOccurred(report);
}

u32 ScriptErrorSink::reportCount() {
    return sReportCount;
}

void ScriptErrorSink::scriptErrorOccurred(const KFString& report) {
    std::fprintf(stderr, "script error: %.*s\n", int(report.byteLength()), report.cString() ? report.cString() : "");
}

ScriptErrorSink::~ScriptErrorSink() {}
