#pragma once
// Registers one ScriptFunctionCharge case for each function of the script table
// (ScriptChargeBench.cpp). The program's main calls it after every other benchmark is
// registered, so the cases run last: a battle a case opens leaves the process a little changed
// (a world map frame drew one draw less after it), and no other benchmark may follow it.
void registerScriptFunctionCharges();
