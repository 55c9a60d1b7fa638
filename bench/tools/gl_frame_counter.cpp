// A library preloaded into the game (LD_PRELOAD) that counts, frame by frame, the graphics calls
// a frame costs as the driver sees them: draws, texture binds (and active-unit changes) and
// program switches, whatever build of the game runs. Each swap writes one line to the file named
// by KVX_GL_FRAME_COUNTS: "FRAME DRAWS TEXTURE_BINDS ACTIVE_TEXTURES PROGRAM_SWITCHES SHOT", SHOT
// 1 when the frame was read back (a screenshot) before its swap. scripts/measure_scene_draws.py
// reads the shot frames of the road's replays.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <GLES2/gl2.h>
struct SDL_Window;

namespace {
struct Counts {
    unsigned long draws = 0, binds = 0, actives = 0, programs = 0;
    bool shot = false;
};
Counts counts;
unsigned long frames = 0;
FILE* out() {
    static FILE* file = nullptr;
    static bool opened = false;
    if (!opened) {
        opened = true;
        const char* path = std::getenv("KVX_GL_FRAME_COUNTS");
        file = path && *path ? std::fopen(path, "w") : nullptr;
    }
    return file;
}
template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" {
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    counts.draws++;
    real(mode, first, count);
}
void glBindTexture(GLenum target, GLuint texture) {
    static auto real = next<void (*)(GLenum, GLuint)>("glBindTexture");
    counts.binds++;
    real(target, texture);
}
void glActiveTexture(GLenum unit) {
    static auto real = next<void (*)(GLenum)>("glActiveTexture");
    counts.actives++;
    real(unit);
}
void glUseProgram(GLuint program) {
    static auto real = next<void (*)(GLuint)>("glUseProgram");
    counts.programs++;
    real(program);
}
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
    static auto real = next<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>("glReadPixels");
    counts.shot = true;
    real(x, y, width, height, format, type, pixels);
}
void SDL_GL_SwapWindow(SDL_Window* window) {
    static auto real = next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    if (FILE* file = out()) {
        std::fprintf(file, "%lu %lu %lu %lu %lu %d\n", frames, counts.draws, counts.binds, counts.actives,
                     counts.programs, counts.shot ? 1 : 0);
        std::fflush(file);
    }
    frames++;
    counts = Counts();
    real(window);
}
}
