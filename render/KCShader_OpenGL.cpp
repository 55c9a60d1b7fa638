#include "render/KCShader_OpenGL.h"

#include "render/KCGL.h"

// Bits 3 and 8 count in the vertex layout but no shader reads them.
static const char* const KCShaderAttributeNames[9] = {"kvxPosition",  "kvxNormal",    "kvxColor",
                                                      nullptr,        "kvxTexCoord0", "kvxTexCoord1",
                                                      "kvxTexCoord2", "kvxTexCoord3", nullptr};

// A driver's diagnostics are kept when a stage fails, so that whoever starts the game learns
// which shader file and why; a program that built keeps none.
static const GLsizei KCShaderLogSize = 1024;

KCShader_OpenGL::KCShader_OpenGL(u32 format, const char* vertexSource, const char* fragmentSource)
    : KCShader(format), mFailure(0) {
    u32 vertexShader = compile(GL_VERTEX_SHADER, vertexSource, &mLog);
    u32 fragmentShader = compile(GL_FRAGMENT_SHADER, fragmentSource, &mLog);
    if (vertexShader == 0 || fragmentShader == 0) {
        // No program: the one this shader stands for is built from other sources instead.
        mFailure = (vertexShader == 0 ? KCShaderBuildFailureVertex : 0u) |
                   (fragmentShader == 0 ? KCShaderBuildFailureFragment : 0u);
        if (vertexShader != 0)
            kcglDeleteShader(vertexShader);
        if (fragmentShader != 0)
            kcglDeleteShader(fragmentShader);
        return;
    }
    mProgram = kcglCreateProgram();
    if (mProgram == 0) {
        mFailure = KCShaderBuildFailureLink;
        return;
    }
    kcglAttachShader(mProgram, vertexShader);
    kcglAttachShader(mProgram, fragmentShader);
    for (u32 bit = 0; bit < 9; bit++) {
        if ((format & (1u << bit)) && KCShaderAttributeNames[bit])
            kcglBindAttribLocation(mProgram, bit, KCShaderAttributeNames[bit]);
    }
    kcglLinkProgram(mProgram);
    GLint linked = GL_FALSE;
    kcglGetProgramiv(mProgram, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        mFailure = KCShaderBuildFailureLink;
        mLog = mLog.stringByAppendingString(infoLog(mProgram, true));
    }
    // Looked up once here rather than at every upload: a linked program's locations never change.
    for (u32 uniform = 0; uniform < KCShaderUniformCount; uniform++)
        mUniformLocations[uniform] = kcglGetUniformLocation(mProgram, uniformName((KCShaderUniform)uniform));
}

const char* KCShader_OpenGL::attributeName(u32 bit) {
    return bit < 9 ? KCShaderAttributeNames[bit] : nullptr;
}

KFString KCShader_OpenGL::infoLog(u32 object, bool program) {
    char log[KCShaderLogSize];
    log[0] = 0;
    GLsizei length = 0;
    if (program)
        kcglGetProgramInfoLog(object, KCShaderLogSize, &length, log);
    else
        kcglGetShaderInfoLog(object, KCShaderLogSize, &length, log);
    log[length > 0 && length < KCShaderLogSize ? length : 0] = 0;
    return KFString(log);
}

// The compiled stage, or 0 with the compiler's log added to the log when it does not compile.
u32 KCShader_OpenGL::compile(u32 type, const char* source, KFString* log) {
    u32 shader = kcglCreateShader(type);
    kcglShaderSource(shader, 1, &source, nullptr);
    kcglCompileShader(shader);
    GLint compiled = GL_FALSE;
    kcglGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return shader;
    *log = log->stringByAppendingString(infoLog(shader, false));
    kcglDeleteShader(shader);
    return 0;
}

KCShader_OpenGL::~KCShader_OpenGL() {}
