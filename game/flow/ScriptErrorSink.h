#pragma once
// ScriptErrorSink: where the script engine sends the errors of scripts (with their source and
// the call stack that led to them). The game writes them to standard error for its
// developers; the player never sees them, and the outcome of the failed call is unchanged.
// Tests put a sink of their own in place to count and read the reports.
#include "foundation/KFString.h"

class ScriptErrorSink : public KFObject {
public:
    ScriptErrorSink();
    ScriptErrorSink(const ScriptErrorSink&) = delete;
    ScriptErrorSink& operator=(const ScriptErrorSink&) = delete;

    // The sink in use: the standard-error one unless another was set.
    static ScriptErrorSink* sharedSink();
    // Not retained; null puts the standard-error sink back.
    static void setSharedSink(ScriptErrorSink* sink);
    // Reports longer than this lose their middle, with a line saying how much was cut.
    static constexpr u32 kReportCap = 4096;
    static constexpr u32 kCutLineRoom = 64;
    // Hands a report to the sink in use, cut to kReportCap bytes and the cut line.
    static void report(const KFString& report);
    static KFString cutReport(const KFString& report);
    // The same for bytes not yet made a string (so a huge message is never copied whole), to
    // at most `cap` bytes with the cut line.
    static KFString cutReport(const char* bytes, size_t length, u32 cap = kReportCap);
    // Reports handed on since the process started, whichever sink took them.
    static u32 reportCount();

    // Writes the report to standard error.
    virtual void scriptErrorOccurred(const KFString& report);

    ~ScriptErrorSink() override;
};
