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
    // Hands a report to the sink in use.
    static void report(const KFString& report);
    // Reports handed on since the process started, whichever sink took them.
    static u32 reportCount();

    // Writes the report to standard error.
    virtual void scriptErrorOccurred(const KFString& report);

    ~ScriptErrorSink() override;
};
