#pragma once
// KCShader: one linked program that draws vertices of one vertex format. Callers never pick
// one: a draw asks shaderForFormat, which loads "kvx_%04x_v.shader" and "kvx_%04x_f.shader"
// from the resources on first use and keeps the program for the rest of the run.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

// The uniforms that the device sets, in the order of their cached locations.
enum KCShaderUniform : u32 {
    KCShaderUniformPrimaryColor = 0,
    KCShaderUniformWorldMatrix = 1,
    KCShaderUniformViewMatrix = 2,
    KCShaderUniformProjectionMatrix = 3,
    KCShaderUniformCount = 4,
};

// Which part of a program did not build, as bits.
enum KCShaderBuildFailure : u32 {
    KCShaderBuildFailureVertex = 1,
    KCShaderBuildFailureFragment = 2,
    KCShaderBuildFailureLink = 4,
};

class KCShader : public KFObject {
public:
    // A platform may build shaders of its own; null means none for that name.
    typedef KCShader* (*FactoryHook)(const KFString& name, u32 format);

    explicit KCShader(u32 format);

    u32 vertexFormat() const { return mFormat; }
    u32 programName() const { return mProgram; }
    // The uniform's location in the program: cached when the program was linked, otherwise
    // looked up by name each time.
    s32 uniformLocation(KCShaderUniform uniform) const;
    static const char* uniformName(KCShaderUniform uniform);
    // Whether the program lacks these values of the uniform (`count` floats: 4 for the
    // colour, 16 for a matrix), which it then counts as given: a program holds its uniforms
    // while others draw, so one switched back to is sent only what changed meanwhile.
    bool needsUniformValue(KCShaderUniform uniform, const float* values, u32 count);
    // What every program was given is no longer known (another context, GL driven directly).
    static void forgetPushedUniforms();
    // KCShaderBuildFailure bits, 0 for a program that compiled and linked, and the compiler's
    // and linker's log of what failed.
    virtual u32 buildFailures() const { return 0; }
    virtual KFString buildLog() const { return KFString(); }

    // The cached shader of the format, made on first use; null when its files cannot be read
    // (they are looked for again at the next request).
    static KCShader* shaderForFormat(u32 format);
    // Through the factory hook when set, else loadShader; a result is cached under the name.
    static KCShader* createNamed(const KFString& name, u32 format);
    // The shader cached under the name, else createNamed: a view's own program, made once.
    static KCShader* shaderNamed(const KFString& name, u32 format);
    // Reads both source files and builds the program. A shipped shader whose file is missing or
    // unreadable is built from the engine's own source of it; one whose file does not compile or
    // link is named with the compiler's log (on standard error and to the file system's
    // listeners) and built from the engine's source. Null when neither gives a program.
    static KCShader* loadShader(const KFString& name, u32 format);
    // Builds the program from the two sources; the platform's shader class.
    static KCShader* buildShader(u32 format, const char* vertexSource, const char* fragmentSource);
    static void setFactoryHook(FactoryHook hook);
    // "kvx_%04x" of the format mask.
    static KFString nameForFormat(u32 format);

    ~KCShader() override;

protected:
    // Marks a location as not looked up yet.
    static const s32 KCShaderLocationUnknown = -2;

    u32 mFormat;
    u32 mProgram;
    s32 mUniformLocations[KCShaderUniformCount];
    // The values last sent, valid while their generation is the current one.
    float mPushedValues[KCShaderUniformCount][16];
    u32 mPushedGeneration[KCShaderUniformCount];
};
