#pragma once
// The two hidden arrow-key codes of the options screen, kept in one place: the debug menu's
// (14 presses) and the handheld look's (8). 123, 124, 125 and 126 are the left, right, down
// and up arrow keys.
#include "foundation/KFTypes.h"

namespace optionskeys {

const u32 kLeft = 123;
const u32 kRight = 124;
const u32 kDown = 125;
const u32 kUp = 126;

const u32 kDebugMenuSequence[14] = {kUp, kUp, kDown, kDown, kLeft, kRight, kLeft, kRight,
                                    kDown, kUp, kLeft, kLeft, kRight, kRight};
const u32 kHandheldModeSequence[8] = {kLeft, kLeft, kRight, kRight, kUp, kDown, kUp, kDown};

} // namespace optionskeys
