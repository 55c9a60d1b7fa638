#include "game/flow/ScriptErrorSink.h"

#include <cstdio>

namespace {

ScriptErrorSink* sReplacement = nullptr;
u32 sReportCount = 0;

// A place at or before `at` that starts a character, so a cut never splits one.
size_t characterStart(const char* bytes, size_t at) {
    while (at > 0 && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80)
        at--;
    return at;
}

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
    sharedSink()->scriptErrorOccurred(cutReport(report));
}

// A script chooses its error's text, so one report could fill the log: the middle goes,
// since the message starts the report and the call stack ends it.
KFString ScriptErrorSink::cutReport(const KFString& report) {
    if (report.byteLength() <= kReportCap)
        return report;
    return cutReport(report.cString(), report.byteLength());
}

KFString ScriptErrorSink::cutReport(const char* bytes, size_t length, u32 cap) {
    if (length <= cap)
        return KFString::stringWithFormat("%.*s", int(length), bytes);
    // Three quarters from the start, the rest from the end less room for the cut line.
    size_t head = characterStart(bytes, cap / 4 * 3);
    size_t tail = characterStart(bytes, length - (cap / 4 - kCutLineRoom));
    return KFString::stringWithFormat("%.*s\n[report cut: %u bytes left out]\n%s", int(head), bytes,
                                      u32(tail - head), bytes + tail);
}

u32 ScriptErrorSink::reportCount() {
    return sReportCount;
}

void ScriptErrorSink::scriptErrorOccurred(const KFString& report) {
    std::fprintf(stderr, "script error: %.*s\n", int(report.byteLength()), report.cString() ? report.cString() : "");
}

ScriptErrorSink::~ScriptErrorSink() {}
