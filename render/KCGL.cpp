/*
 * Holds the one array of counters that the inline wrappers add to, and the functions that reset it
 * or sum some of its slots.
 */
#include "render/KCGL.h"

#include <cstring>

u32 gKCGLCallCounts[KCGLCallKinds];

void kcglResetCallCounts() {
    memset(gKCGLCallCounts, 0, sizeof(gKCGLCallCounts));
}

// KCGLCallKinds itself, or a larger value cast to the enum, gives 0 instead of a read past the
// array.
u32 kcglCallCount(KCGLCall call) {
    return call < KCGLCallKinds ? gKCGLCallCounts[call] : 0;
}

u32 kcglTotalCallCount() {
    u32 total = 0;
    for (u32 count : gKCGLCallCounts)
        total += count;
    return total;
}

// A frame of one clear and ten array draws reads 11.
u32 kcglDrawCallCount() {
    return gKCGLCallCounts[KCGLCallDrawArrays] + gKCGLCallCounts[KCGLCallClear];
}

u32 kcglUploadCallCount() {
    return gKCGLCallCounts[KCGLCallTexImage2D] + gKCGLCallCounts[KCGLCallTexSubImage2D] +
           gKCGLCallCounts[KCGLCallBufferData] +
           gKCGLCallCounts[KCGLCallBufferSubData] + gKCGLCallCounts[KCGLCallUniform4f] +
           gKCGLCallCounts[KCGLCallUniformMatrix4fv];
}

u32 kcglProgramSwitchCount() {
    return gKCGLCallCounts[KCGLCallUseProgram];
}

u32 kcglBindCallCount() {
    return gKCGLCallCounts[KCGLCallBindTexture] + gKCGLCallCounts[KCGLCallBindBuffer] +
           gKCGLCallCounts[KCGLCallBindFramebuffer] + gKCGLCallCounts[KCGLCallBindRenderbuffer] +
           gKCGLCallCounts[KCGLCallActiveTexture];
}
