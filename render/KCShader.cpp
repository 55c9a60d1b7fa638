#include "render/KCShader.h"

#include <cstring>
#include <cstdio>

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "render/KCGL.h"
#include "render/KCShaderBuiltInSources.h"
#include "render/KCShader_OpenGLES2.h"

static KCShader::FactoryHook sShaderFactoryHook = nullptr;

// Every vertex-format mask fits in nine bits; formats are looked up per draw, so this table
// spares the draw from formatting a name and hashing it.
static const u32 KCShaderFormatSlots = 0x200;
static KCShader* sShadersByFormat[KCShaderFormatSlots];

// The shader cache holds the only reference to each shader. It lives for the whole run:
// programs belong to the one graphics context, which outlives every shader.
static KFDictionary* shaderCache() {
    static KFDictionary* cache = new KFDictionary();
    return cache;
}

// The whole text of a resource file, or the null string when it cannot be read. A shader no
// folder holds is no failure: the engine builds its own source of it, so it is not read.
static KFString readResourceText(const KFString& fileName) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(fileName);
    if (path.isNull() || KFEnvironment::sharedEnvironment()->wasLookedUpAndMissing(path))
        return KFString();
    auto text = KFRef<KFString>::adopt(KFString::stringWithContentsOfFile(path));
    if (!text)
        return KFString();
    return *text;
}

// Generation 0 is never current, so a new shader knows nothing of its uniforms.
static u32 sPushedGeneration = 1;

KCShader::KCShader(u32 format) : mFormat(format), mProgram(0), mPushedValues(), mPushedGeneration() {
    for (s32& location : mUniformLocations)
        location = KCShaderLocationUnknown;
}

bool KCShader::needsUniformValue(KCShaderUniform uniform, const float* values, u32 count) {
    if (uniform >= KCShaderUniformCount || count > 16)
        return true;
    float* pushed = mPushedValues[uniform];
    if (mPushedGeneration[uniform] == sPushedGeneration && memcmp(pushed, values, count * sizeof(float)) == 0)
        return false;
    memcpy(pushed, values, count * sizeof(float));
    mPushedGeneration[uniform] = sPushedGeneration;
    return true;
}

void KCShader::forgetPushedUniforms() {
    sPushedGeneration++;
    if (sPushedGeneration == 0)
        sPushedGeneration = 1;
}

s32 KCShader::uniformLocation(KCShaderUniform uniform) const {
    if (uniform >= KCShaderUniformCount)
        return -1;
    s32 location = mUniformLocations[uniform];
    if (location == KCShaderLocationUnknown)
        location = kcglGetUniformLocation(mProgram, uniformName(uniform));
    return location;
}

const char* KCShader::uniformName(KCShaderUniform uniform) {
    static const char* const names[KCShaderUniformCount] = {"kvxPrimaryColor", "kvxWorldMatrix",
                                                            "kvxViewMatrix", "kvxProjMatrix"};
    return uniform < KCShaderUniformCount ? names[uniform] : nullptr;
}

KFString KCShader::nameForFormat(u32 format) {
    return KFString::stringWithFormat("kvx_%04x", format);
}

KCShader* KCShader::shaderForFormat(u32 format) {
    if (format < KCShaderFormatSlots && sShadersByFormat[format])
        return sShadersByFormat[format];
    KFString name = nameForFormat(format);
    KCShader* shader = (KCShader*)shaderCache()->objectForKey(name);
    if (!shader)
        shader = createNamed(name, format);
    if (shader && format < KCShaderFormatSlots)
        sShadersByFormat[format] = shader;
    return shader;
}

KCShader* KCShader::createNamed(const KFString& name, u32 format) {
    auto shader = KFRef<KCShader>::adopt(sShaderFactoryHook ? sShaderFactoryHook(name, format) : loadShader(name, format));
    if (!shader)
        return nullptr;
    // The cache keeps the only reference; the caller borrows it.
    shaderCache()->setObjectForKey(shader, name);
    return shader;
}

KCShader* KCShader::shaderNamed(const KFString& name, u32 format) {
    KCShader* shader = (KCShader*)shaderCache()->objectForKey(name);
    return shader ? shader : createNamed(name, format);
}

// The file's source, else the engine's own source of it (null for a shader it does not ship).
static KFString sourceOrBuiltIn(const KFString& fileName) {
    KFString text = readResourceText(fileName);
    if (!text.isNull())
        return text;
    const char* builtIn = KCShaderBuiltInSources::sourceNamed(fileName);
    return builtIn ? KFString(builtIn) : KFString();
}

// Tells whoever started the game and the file system's listeners (the application names it to
// the player) that a shader file does not build, with the compiler's words.
static void reportUnbuiltFile(const KFString& fileName, const KFString& log) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(fileName);
    fprintf(stderr, "kolvex: the shader file \"%s\" does not compile or link; the engine's own is used: %s\n",
            fileName.cString(), log.isNull() ? "" : log.cString());
    KFFileSystem::sharedFileSystem()->reportFailure(path, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
}

KCShader* KCShader::buildShader(u32 format, const char* vertexSource, const char* fragmentSource) {
    return new KCShader_OpenGLES2(format, vertexSource, fragmentSource);
}

KCShader* KCShader::loadShader(const KFString& name, u32 format) {
    KFString vertexFile = KFString::stringWithFormat("%s_v.shader", name.cString());
    KFString fragmentFile = KFString::stringWithFormat("%s_f.shader", name.cString());
    KFString vertexSource = sourceOrBuiltIn(vertexFile);
    KFString fragmentSource = sourceOrBuiltIn(fragmentFile);
    if (vertexSource.isNull() || fragmentSource.isNull())
        return nullptr;
    auto shader = KFRef<KCShader>::adopt(buildShader(format, vertexSource.cString(), fragmentSource.cString()));
    u32 failures = shader->buildFailures();
    if (failures == 0)
        return shader.take();
    // A link failure may lie in either file: both are named.
    bool link = (failures & KCShaderBuildFailureLink) != 0;
    if (link || (failures & KCShaderBuildFailureVertex))
        reportUnbuiltFile(vertexFile, shader->buildLog());
    if (link || (failures & KCShaderBuildFailureFragment))
        reportUnbuiltFile(fragmentFile, shader->buildLog());
    const char* builtInVertex = KCShaderBuiltInSources::sourceNamed(vertexFile);
    const char* builtInFragment = KCShaderBuiltInSources::sourceNamed(fragmentFile);
    if (!builtInVertex || !builtInFragment)
        return shader.take();
    shader.reset();
    return buildShader(format, builtInVertex, builtInFragment);
}

void KCShader::setFactoryHook(FactoryHook hook) {
    sShaderFactoryHook = hook;
}

KCShader::~KCShader() {}
