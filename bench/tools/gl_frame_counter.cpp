// A library preloaded into the game (LD_PRELOAD) that counts, frame by frame, the graphics calls
// a frame costs as the driver sees them: draws, texture binds (and active-unit changes) and
// program switches, whatever build of the game runs. Each swap writes one line to the file named
// by KVX_GL_FRAME_COUNTS: "FRAME DRAWS TEXTURE_BINDS ACTIVE_TEXTURES PROGRAM_SWITCHES SHOT", SHOT
// 1 when the frame was read back (a screenshot) before its swap. scripts/measure_scene_draws.py
// reads the shot frames of the road's replays. With KVX_GL_DRAW_LOG naming a file, each shot
// frame's draws are written there too, one line a draw: the texture bound to unit 0 (its name
// and size), the primitive and the vertex count, to tell what breaks a scene's batches (the swap
// before's when the shot's drew nothing, as the second display's turns go).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <GLES2/gl2.h>
struct SDL_Window;

namespace {
struct Counts {
    unsigned long draws = 0, binds = 0, actives = 0, programs = 0;
    bool shot = false;
};
Counts counts;
unsigned long frames = 0;
// Unit 0's texture and every texture's size, as the game set them, for the draw log.
GLenum activeUnit = GL_TEXTURE0;
GLuint boundTexture = 0;
std::map<GLuint, std::pair<int, int>> textureSizes;
std::string frameDraws;
// The swap before's draws: with a second display the shot is read in the turn of the window that
// draws nothing, after the display's own.
std::string previousDraws;
unsigned long previousFrame = 0;
FILE* openNamed(const char* variable) {
    const char* path = std::getenv(variable);
    return path && *path ? std::fopen(path, "w") : nullptr;
}
FILE* out() {
    static FILE* file = openNamed("KVX_GL_FRAME_COUNTS");
    return file;
}
FILE* drawLog() {
    static FILE* file = openNamed("KVX_GL_DRAW_LOG");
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
    if (drawLog()) {
        std::pair<int, int> size = textureSizes[boundTexture];
        char line[128];
        std::snprintf(line, sizeof line, "  draw %lu texture %u (%dx%d) mode %u vertices %d\n", counts.draws,
                      boundTexture, size.first, size.second, unsigned(mode), int(count));
        frameDraws += line;
    }
    real(mode, first, count);
}
void glBindTexture(GLenum target, GLuint texture) {
    static auto real = next<void (*)(GLenum, GLuint)>("glBindTexture");
    counts.binds++;
    if (activeUnit == GL_TEXTURE0 && target == GL_TEXTURE_2D) {
        boundTexture = texture;
    }
    real(target, texture);
}
void glActiveTexture(GLenum unit) {
    static auto real = next<void (*)(GLenum)>("glActiveTexture");
    counts.actives++;
    activeUnit = unit;
    real(unit);
}
void glUseProgram(GLuint program) {
    static auto real = next<void (*)(GLuint)>("glUseProgram");
    counts.programs++;
    real(program);
}
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
    static auto real =
        next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>("glTexImage2D");
    if (activeUnit == GL_TEXTURE0 && level == 0) {
        textureSizes[boundTexture] = {int(width), int(height)};
    }
    real(target, level, internalFormat, width, height, border, format, type, pixels);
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
    if (FILE* file = drawLog()) {
        if (counts.shot && counts.draws == 0 && !previousDraws.empty()) {
            std::fprintf(file, "frame %lu (the swap before the shot's, which drew nothing)\n%s", previousFrame,
                         previousDraws.c_str());
            std::fflush(file);
        } else if (counts.shot) {
            std::fprintf(file, "frame %lu\n%s", frames, frameDraws.c_str());
            std::fflush(file);
        }
        previousDraws.swap(frameDraws);
        previousFrame = frames;
        frameDraws.clear();
    }
    frames++;
    counts = Counts();
    real(window);
}
}
