#pragma once
// ScriptWorkCharge: what an engine function's work for the calling script is charged, in the
// virtual machine's instructions: a count for each call and one for each unit of the work it does
// (a byte of the save, an entry, an item), each the ratio of that work's time to an instruction's
// as a benchmark measured them (bench/game/ScriptChargeBench.cpp; figures in
// docs/PERFORMANCE.md). A unit may cost far less than an instruction, so the counts are reals.
// An engine function charges ScriptSandbox::chargeInstructions(state, charge.instructionsFor(n)).

struct ScriptWorkCharge {
    // Instructions for each call, besides its units.
    double perCall;
    // Instructions for each unit of the call's work.
    double perUnit;

    constexpr double instructionsFor(double units) const { return perCall + perUnit * units; }
};
