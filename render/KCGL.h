/*
 * Each inline wrapper adds one to its own slot of a global array, then hands its arguments
 * unchanged to the OpenGL function and returns what that returns. The KCGLCall values index the
 * array, and the functions declared between the enum and the wrappers read it singly, in groups or
 * whole. Counts only grow until kcglResetCallCounts, so a cost is measured by resetting, drawing
 * and then reading. Arguments and errors are not checked here; that stays with the caller.
 */
#pragma once
// Thin counting wrappers over the OpenGL ES 2.0 calls of the render device classes. Every
// graphics call of render/ goes through them, so that tests and benchmarks can see how
// many draws, uploads, program switches and binds a frame costs, and prove that state
// which did not change is not pushed again.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "foundation/KFTypes.h"

// One counter per wrapped entry point.
enum KCGLCall : u32 {
    // Values run from 0 without gaps and serve as array indices, so no entry may be given a value
    // of its own. The part after KCGLCall must match the word its wrapper passes to KCGL_COUNT.
    KCGLCallActiveTexture,
    KCGLCallAttachShader,
    KCGLCallBindAttribLocation,
    KCGLCallBindBuffer,
    KCGLCallBindFramebuffer,
    KCGLCallBindRenderbuffer,
    KCGLCallBindTexture,
    KCGLCallBlendFunc,
    KCGLCallBufferData,
    KCGLCallBufferSubData,
    KCGLCallCheckFramebufferStatus,
    KCGLCallClear,
    KCGLCallClearColor,
    KCGLCallColorMask,
    KCGLCallCompileShader,
    KCGLCallCreateProgram,
    KCGLCallCreateShader,
    KCGLCallDeleteBuffers,
    KCGLCallDeleteFramebuffers,
    KCGLCallDeleteRenderbuffers,
    KCGLCallDeleteTextures,
    KCGLCallDepthFunc,
    KCGLCallDisable,
    KCGLCallDisableVertexAttribArray,
    KCGLCallDrawArrays,
    KCGLCallEnable,
    KCGLCallEnableVertexAttribArray,
    KCGLCallFramebufferRenderbuffer,
    KCGLCallFramebufferTexture2D,
    KCGLCallGenBuffers,
    KCGLCallGenFramebuffers,
    KCGLCallGenRenderbuffers,
    KCGLCallGenTextures,
    KCGLCallGetError,
    KCGLCallGetIntegerv,
    KCGLCallGetProgramInfoLog,
    KCGLCallGetShaderInfoLog,
    KCGLCallGetShaderiv,
    KCGLCallGetProgramiv,
    KCGLCallDeleteShader,
    KCGLCallDeleteProgram,
    KCGLCallGetUniformLocation,
    KCGLCallLineWidth,
    KCGLCallLinkProgram,
    KCGLCallPixelStorei,
    KCGLCallRenderbufferStorage,
    KCGLCallScissor,
    KCGLCallShaderSource,
    KCGLCallStencilFunc,
    KCGLCallStencilOp,
    KCGLCallTexImage2D,
    KCGLCallTexSubImage2D,
    KCGLCallTexParameterf,
    KCGLCallTexParameteri,
    KCGLCallUniform4f,
    KCGLCallUniformMatrix4fv,
    KCGLCallUseProgram,
    KCGLCallVertexAttribPointer,
    KCGLCallViewport,
    // Not a call but the number of entries above, which sizes the counter array. It has to stay
    // last: an entry added after it would index past the end.
    KCGLCallKinds
};

// Plain counters: graphics calls are made on the main thread only.
extern u32 gKCGLCallCounts[KCGLCallKinds];

// Clears every slot at once, so two measurements cannot overlap: a reset inside another's span
// loses what that one had counted.
void kcglResetCallCounts();
u32 kcglCallCount(KCGLCall call);
// Every wrapped call since the last reset.
u32 kcglTotalCallCount();
// Groups that a frame's cost is usually read in.
u32 kcglDrawCallCount();
// Counts calls and not bytes: a whole texture page and a single uniform each add 1.
u32 kcglUploadCallCount();
// Every kcglUseProgram counts, even one that names the program already in use, so redundant
// switches show up here.
u32 kcglProgramSwitchCount();
// Selecting a texture unit counts as a bind, so binding one texture on a newly selected unit adds
// 2.
u32 kcglBindCallCount();

// Pastes the word onto the enum prefix: KCGL_COUNT(Clear) becomes
// ++gKCGLCallCounts[KCGLCallClear]. A wrapper without an enum entry therefore does not compile.
// The macro is undefined again at the end of the header. Counting comes before the call, so a call
// that OpenGL rejects is counted too.
#define KCGL_COUNT(call) (++gKCGLCallCounts[KCGLCall##call])

// Later texture binds, uploads and parameters act on the unit chosen here until another is chosen.
inline void kcglActiveTexture(GLenum unit) {
    KCGL_COUNT(ActiveTexture);
    glActiveTexture(unit);
}
inline void kcglAttachShader(GLuint program, GLuint shader) {
    KCGL_COUNT(AttachShader);
    glAttachShader(program, shader);
}
// Takes effect at the program's next link, so it must come before kcglLinkProgram; on a linked
// program it changes nothing until a relink.
inline void kcglBindAttribLocation(GLuint program, GLuint index, const GLchar* name) {
    KCGL_COUNT(BindAttribLocation);
    glBindAttribLocation(program, index, name);
}
inline void kcglBindBuffer(GLenum target, GLuint buffer) {
    KCGL_COUNT(BindBuffer);
    glBindBuffer(target, buffer);
}
inline void kcglBindFramebuffer(GLenum target, GLuint framebuffer) {
    KCGL_COUNT(BindFramebuffer);
    glBindFramebuffer(target, framebuffer);
}
inline void kcglBindRenderbuffer(GLenum target, GLuint renderbuffer) {
    KCGL_COUNT(BindRenderbuffer);
    glBindRenderbuffer(target, renderbuffer);
}
inline void kcglBindTexture(GLenum target, GLuint texture) {
    KCGL_COUNT(BindTexture);
    glBindTexture(target, texture);
}
inline void kcglBlendFunc(GLenum source, GLenum destination) {
    KCGL_COUNT(BlendFunc);
    glBlendFunc(source, destination);
}
// Replaces the buffer's whole storage; null data reserves the size and leaves the contents
// undefined.
inline void kcglBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    KCGL_COUNT(BufferData);
    glBufferData(target, size, data, usage);
}
// The range must lie within the storage that kcglBufferData made, as this call cannot enlarge it.
inline void kcglBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    KCGL_COUNT(BufferSubData);
    glBufferSubData(target, offset, size, data);
}
inline GLenum kcglCheckFramebufferStatus(GLenum target) {
    KCGL_COUNT(CheckFramebufferStatus);
    return glCheckFramebufferStatus(target);
}
// Obeys the scissor rectangle and the colour mask, so both must be open for a clear of the whole
// target.
inline void kcglClear(GLbitfield mask) {
    KCGL_COUNT(Clear);
    glClear(mask);
}
inline void kcglClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    KCGL_COUNT(ClearColor);
    glClearColor(r, g, b, a);
}
inline void kcglColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    KCGL_COUNT(ColorMask);
    glColorMask(r, g, b, a);
}
inline void kcglCompileShader(GLuint shader) {
    KCGL_COUNT(CompileShader);
    glCompileShader(shader);
}
inline GLuint kcglCreateProgram() {
    KCGL_COUNT(CreateProgram);
    return glCreateProgram();
}
inline GLuint kcglCreateShader(GLenum type) {
    KCGL_COUNT(CreateShader);
    return glCreateShader(type);
}
// One call adds 1 whatever n is: deleting three buffers together counts once, deleting them singly
// counts three times. The other delete and gen wrappers count the same way.
inline void kcglDeleteBuffers(GLsizei n, const GLuint* buffers) {
    KCGL_COUNT(DeleteBuffers);
    glDeleteBuffers(n, buffers);
}
inline void kcglDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
    KCGL_COUNT(DeleteFramebuffers);
    glDeleteFramebuffers(n, framebuffers);
}
inline void kcglDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
    KCGL_COUNT(DeleteRenderbuffers);
    glDeleteRenderbuffers(n, renderbuffers);
}
inline void kcglDeleteTextures(GLsizei n, const GLuint* textures) {
    KCGL_COUNT(DeleteTextures);
    glDeleteTextures(n, textures);
}
inline void kcglDepthFunc(GLenum function) {
    KCGL_COUNT(DepthFunc);
    glDepthFunc(function);
}
inline void kcglDisable(GLenum cap) {
    KCGL_COUNT(Disable);
    glDisable(cap);
}
inline void kcglDisableVertexAttribArray(GLuint index) {
    KCGL_COUNT(DisableVertexAttribArray);
    glDisableVertexAttribArray(index);
}
// Adds 1 for 6 vertices as for 600, which is why merging draws lowers the count.
inline void kcglDrawArrays(GLenum mode, GLint first, GLsizei count) {
    KCGL_COUNT(DrawArrays);
    glDrawArrays(mode, first, count);
}
inline void kcglEnable(GLenum cap) {
    KCGL_COUNT(Enable);
    glEnable(cap);
}
inline void kcglEnableVertexAttribArray(GLuint index) {
    KCGL_COUNT(EnableVertexAttribArray);
    glEnableVertexAttribArray(index);
}
inline void kcglFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                        GLuint renderbuffer) {
    KCGL_COUNT(FramebufferRenderbuffer);
    glFramebufferRenderbuffer(target, attachment, renderbufferTarget, renderbuffer);
}
inline void kcglFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                                     GLint level) {
    KCGL_COUNT(FramebufferTexture2D);
    glFramebufferTexture2D(target, attachment, textureTarget, texture, level);
}
// The array must have room for n names.
inline void kcglGenBuffers(GLsizei n, GLuint* buffers) {
    KCGL_COUNT(GenBuffers);
    glGenBuffers(n, buffers);
}
inline void kcglGenFramebuffers(GLsizei n, GLuint* framebuffers) {
    KCGL_COUNT(GenFramebuffers);
    glGenFramebuffers(n, framebuffers);
}
inline void kcglGenRenderbuffers(GLsizei n, GLuint* renderbuffers) {
    KCGL_COUNT(GenRenderbuffers);
    glGenRenderbuffers(n, renderbuffers);
}
inline void kcglGenTextures(GLsizei n, GLuint* textures) {
    KCGL_COUNT(GenTextures);
    glGenTextures(n, textures);
}
// Counts like any other call, so error checks after each call raise kcglTotalCallCount. Reading an
// error also clears it.
inline GLenum kcglGetError() {
    KCGL_COUNT(GetError);
    return glGetError();
}
// A failed query leaves the values as they were, so the caller should set them first;
// maximumTextureSize starts from 0 for this reason.
inline void kcglGetIntegerv(GLenum name, GLint* values) {
    KCGL_COUNT(GetIntegerv);
    glGetIntegerv(name, values);
}
inline void kcglGetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, GLchar* log) {
    KCGL_COUNT(GetProgramInfoLog);
    glGetProgramInfoLog(program, size, length, log);
}
inline void kcglGetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* log) {
    KCGL_COUNT(GetShaderInfoLog);
    glGetShaderInfoLog(shader, size, length, log);
}
inline void kcglGetShaderiv(GLuint shader, GLenum name, GLint* value) {
    KCGL_COUNT(GetShaderiv);
    glGetShaderiv(shader, name, value);
}
inline void kcglGetProgramiv(GLuint program, GLenum name, GLint* value) {
    KCGL_COUNT(GetProgramiv);
    glGetProgramiv(program, name, value);
}
// A shader still attached to a program is only marked, and goes once it is no longer attached.
inline void kcglDeleteShader(GLuint shader) {
    KCGL_COUNT(DeleteShader);
    glDeleteShader(shader);
}
inline void kcglDeleteProgram(GLuint program) {
    KCGL_COUNT(DeleteProgram);
    glDeleteProgram(program);
}
// Gives -1 for a name that is not an active uniform; uniform calls on location -1 do nothing,
// though they are still counted.
inline GLint kcglGetUniformLocation(GLuint program, const GLchar* name) {
    KCGL_COUNT(GetUniformLocation);
    return glGetUniformLocation(program, name);
}
inline void kcglLineWidth(GLfloat width) {
    KCGL_COUNT(LineWidth);
    glLineWidth(width);
}
inline void kcglLinkProgram(GLuint program) {
    KCGL_COUNT(LinkProgram);
    glLinkProgram(program);
}
// Global state that later pixel transfers obey. With the default unpack alignment of 4, a row of
// three one-byte pixels is read as 4 bytes, so tightly packed rows of that kind need an alignment
// of 1.
inline void kcglPixelStorei(GLenum name, GLint value) {
    KCGL_COUNT(PixelStorei);
    glPixelStorei(name, value);
}
inline void kcglRenderbufferStorage(GLenum target, GLenum format, GLsizei width, GLsizei height) {
    KCGL_COUNT(RenderbufferStorage);
    glRenderbufferStorage(target, format, width, height);
}
// Measured from the lower left corner: on a target 320 high, a box 50 high whose top is 10 below
// the upper edge has y = 320 - 10 - 50 = 260.
inline void kcglScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    KCGL_COUNT(Scissor);
    glScissor(x, y, width, height);
}
// With null lengths each string must end in a zero byte.
inline void kcglShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings,
                             const GLint* lengths) {
    KCGL_COUNT(ShaderSource);
    glShaderSource(shader, count, strings, lengths);
}
inline void kcglStencilFunc(GLenum function, GLint reference, GLuint mask) {
    KCGL_COUNT(StencilFunc);
    glStencilFunc(function, reference, mask);
}
inline void kcglStencilOp(GLenum fail, GLenum depthFail, GLenum pass) {
    KCGL_COUNT(StencilOp);
    glStencilOp(fail, depthFail, pass);
}
// Defines the level anew, size included; null pixels reserve it with undefined contents. OpenGL ES
// 2.0 wants internalFormat equal to format and a border of 0.
inline void kcglTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                           GLint border, GLenum format, GLenum type, const void* pixels) {
    KCGL_COUNT(TexImage2D);
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}
// The rectangle must lie inside the level that kcglTexImage2D defined. Core OpenGL ES 2.0 has no
// row length setting, so part of a wider picture has to be copied into rows of its own width
// first.
inline void kcglTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                              GLenum format, GLenum type, const void* pixels) {
    KCGL_COUNT(TexSubImage2D);
    glTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}
inline void kcglTexParameterf(GLenum target, GLenum name, GLfloat value) {
    KCGL_COUNT(TexParameterf);
    glTexParameterf(target, name, value);
}
inline void kcglTexParameteri(GLenum target, GLenum name, GLint value) {
    KCGL_COUNT(TexParameteri);
    glTexParameteri(target, name, value);
}
// Sets the value in the program in use, so kcglUseProgram has to come first.
inline void kcglUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    KCGL_COUNT(Uniform4f);
    glUniform4f(location, x, y, z, w);
}
// In OpenGL ES 2.0 transpose must be GL_FALSE, so matrices are handed over column by column. An
// array of matrices sent in one call counts once.
inline void kcglUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) {
    KCGL_COUNT(UniformMatrix4fv);
    glUniformMatrix4fv(location, count, transpose, value);
}
inline void kcglUseProgram(GLuint program) {
    KCGL_COUNT(UseProgram);
    glUseProgram(program);
}
// With a buffer bound to GL_ARRAY_BUFFER the pointer is a byte offset into it, otherwise an
// address in memory. The binding is taken at this call, so the buffer must be bound before it, and
// binding another afterwards does not move the attribute.
inline void kcglVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                    GLsizei stride, const void* pointer) {
    KCGL_COUNT(VertexAttribPointer);
    glVertexAttribPointer(index, size, type, normalized, stride, pointer);
}
inline void kcglViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    KCGL_COUNT(Viewport);
    glViewport(x, y, width, height);
}

#undef KCGL_COUNT
