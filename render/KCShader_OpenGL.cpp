#include "render/KCShader_OpenGL.h"

#include "render/KCGL.h"

// Bits 3 and 8 count in the vertex layout but no shader reads them.
static const char* const KCShaderAttributeNames[9] = {"kvxPosition",  "kvxNormal",    "kvxColor",
                                                      nullptr,        "kvxTexCoord0", "kvxTexCoord1",
                                                      "kvxTexCoord2", "kvxTexCoord3", nullptr};

// Compile and link logs are read so that a driver's diagnostics are drained, and dropped: a
// program that fails still draws, and simply produces nothing.
static const GLsizei KCShaderLogSize = 1024;

KCShader_OpenGL::KCShader_OpenGL(u32 format, const char* vertexSource, const char* fragmentSource)
    : KCShader(format) {
    u32 vertexShader = compile(GL_VERTEX_SHADER, vertexSource);
    u32 fragmentShader = compile(GL_FRAGMENT_SHADER, fragmentSource);
    mProgram = kcglCreateProgram();
    if (mProgram == 0)
        return;
    kcglAttachShader(mProgram, vertexShader);
    kcglAttachShader(mProgram, fragmentShader);
    for (u32 bit = 0; bit < 9; bit++) {
        if ((format & (1u << bit)) && KCShaderAttributeNames[bit])
            kcglBindAttribLocation(mProgram, bit, KCShaderAttributeNames[bit]);
    }
    kcglLinkProgram(mProgram);
    char log[KCShaderLogSize];
    kcglGetProgramInfoLog(mProgram, KCShaderLogSize, nullptr, log);
    // Looked up once here rather than at every upload: a linked program's locations never change.
    for (u32 uniform = 0; uniform < KCShaderUniformCount; uniform++)
        mUniformLocations[uniform] = kcglGetUniformLocation(mProgram, uniformName((KCShaderUniform)uniform));
}

const char* KCShader_OpenGL::attributeName(u32 bit) {
    return bit < 9 ? KCShaderAttributeNames[bit] : nullptr;
}

u32 KCShader_OpenGL::compile(u32 type, const char* source) {
    u32 shader = kcglCreateShader(type);
    kcglShaderSource(shader, 1, &source, nullptr);
    kcglCompileShader(shader);
    char log[KCShaderLogSize];
    kcglGetShaderInfoLog(shader, KCShaderLogSize, nullptr, log);
    return shader;
}

KCShader_OpenGL::~KCShader_OpenGL() {}
