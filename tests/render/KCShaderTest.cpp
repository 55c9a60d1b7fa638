#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemListener.h"
#include "support/FileTestSupport.h"

#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCShaderBuiltInSources.h"
#include "render/KCShader_OpenGL.h"
#include "render/KCVertexBuffer.h"
#include "support/GLTestContext.h"

namespace {

struct NameCase {
    u32 format;
    const char* name;
};

TEST(Shader, NameIsFourLowerCaseHexDigitsOfTheFormat) {
    const NameCase cases[] = {
        {0x11, "kvx_0011"}, {0x15, "kvx_0015"}, {0x01, "kvx_0001"}, {0x1ff, "kvx_01ff"}};
    for (const NameCase& row : cases)
        EXPECT_STREQ(row.name, KCShader::nameForFormat(row.format).cString());
}

struct ProgramCase {
    u32 format;
    // Location of each attribute bit, −1 for the ones the program must not have.
    GLint locations[8];
};

// Each shader pair of the resources compiles as GLSL ES 1.00, links, binds its attributes to
// their bits and exposes the uniforms the device sets. Loaded directly so that the shader
// cache stays untouched for the other tests.
TEST_F(GLTest, EveryResourceShaderLinksWithItsAttributesAtTheirBits) {
    const ProgramCase cases[] = {
        {0x01, {0, -1, -1, -1, -1, -1, -1, -1}},
        {0x05, {0, -1, 2, -1, -1, -1, -1, -1}},
        {0x11, {0, -1, -1, -1, 4, -1, -1, -1}},
        {0x15, {0, -1, 2, -1, 4, -1, -1, -1}},
    };
    for (const ProgramCase& row : cases) {
        KCShader* shader = KCShader::loadShader(KCShader::nameForFormat(row.format), row.format);
        ASSERT_NE(nullptr, shader) << std::hex << row.format;
        u32 program = shader->programName();
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(GL_TRUE, linked) << std::hex << row.format;
        for (u32 bit = 0; bit < 8; bit++) {
            const char* name = KCShader_OpenGL::attributeName(bit);
            if (!name)
                continue;
            EXPECT_EQ(row.locations[bit], glGetAttribLocation(program, name))
                << std::hex << row.format << " " << name;
        }
        for (u32 uniform = 0; uniform < KCShaderUniformCount; uniform++) {
            const char* name = KCShader::uniformName((KCShaderUniform)uniform);
            GLint location = glGetUniformLocation(program, name);
            EXPECT_LE(0, location) << std::hex << row.format << " " << name;
            EXPECT_EQ(location, shader->uniformLocation((KCShaderUniform)uniform));
        }
        EXPECT_EQ(row.format, shader->vertexFormat());
        shader->release();
    }
}

TEST_F(GLTest, LoadingAShaderWithoutFilesGivesNull) {
    EXPECT_EQ(nullptr, KCShader::loadShader("kvx_0013", 0x13));
    EXPECT_EQ(nullptr, KCShader::loadShader("no_such_shader", 0x11));
}

class ShaderCache : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        creations = 0;
        // A format's own program is loaded at its first draw only when draws are not merged.
        drawEachAlone();
        KCShader::setFactoryHook(countingLoader);
    }
    void TearDown() override { KCShader::setFactoryHook(nullptr); }
    static KCShader* countingLoader(const KFString& name, u32 format) {
        creations++;
        return KCShader::loadShader(name, format);
    }
    static int creations;
};
int ShaderCache::creations = 0;

// Position and colour: no other test draws this format, so its first draw here is the process's
// first; the shader stays cached for the process, so a repeat of the test loads it no more.
TEST_F(ShaderCache, AFormatsShaderIsLoadedAtItsFirstDrawOnly) {
    static bool drawnBefore = false;
    const int loads = drawnBefore ? 0 : 1;
    drawnBefore = true;
    const u8 colours[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const float positions[12] = {0, 0, 0, 8, 0, 0, 0, 8, 0, 8, 8, 0};
    KCVertexBuffer* buffer = createVertexBuffer(4, KCVertexFormatPosition | KCVertexFormatColor);
    lockVertexBuffer(buffer);
    setVertexBufferData(buffer, 0, positions, 4);
    setVertexBufferData(buffer, 2, colours, 4);
    unlockVertexBuffer(buffer);
    for (int draw = 0; draw < 3; draw++)
        drawQuad(buffer);
    EXPECT_EQ(loads, creations);
    EXPECT_EQ(3u, kcglCallCount(KCGLCallDrawArrays));
    EXPECT_EQ(u32(loads), kcglCallCount(KCGLCallLinkProgram));
    EXPECT_TRUE(rectIs(0, 0, 8, 8, Rgba{255, 255, 255, 255}));
    EXPECT_EQ(KCShader::shaderForFormat(0x05), KCShader::shaderForFormat(0x05));
    EXPECT_EQ(loads, creations);
    buffer->release();
}

TEST_F(ShaderCache, AFormatWithoutShaderFilesIsLookedForAtEveryDrawAndDrawsNothing) {
    KCVertexBuffer* buffer = createVertexBuffer(4, KCVertexFormatPosition | KCVertexFormatNormal);
    const float vertices[24] = {};
    setVertexBufferData(buffer, -1, vertices, 4);
    KCRenderState* state = KCRenderDevice::sharedDevice()->renderState();
    setPrimaryColor(0.5f, 0.5f, 0.5f, 1);
    setBlendFunction(5, 6);
    u32 dirty = state->dirtyBits();
    kcglResetCallCounts();
    for (int draw = 0; draw < 3; draw++)
        drawVertexBuffer(buffer, KCPrimitiveTriangleStrip, 0, 4);
    EXPECT_EQ(3, creations);
    EXPECT_EQ(0u, kcglTotalCallCount());
    EXPECT_EQ(dirty, state->dirtyBits());
    buffer->release();
}

// The engine's copy of each shader is the shipped file itself, byte for byte, and every shipped
// shader has one: an edited shader cannot leave the program with an old copy.
TEST(ShaderBuiltIns, EveryShippedShaderIsBuiltInByteForByte) {
    std::vector<std::string> shipped;
    for (const std::string& path : filesUnder(std::string(KVX_SOURCE_DIR) + "/resources")) {
        std::string name = path.substr(path.rfind('/') + 1);
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ".shader") == 0) {
            shipped.push_back(name);
            const char* builtIn = KCShaderBuiltInSources::sourceNamed(KFString(name.c_str()));
            ASSERT_NE(builtIn, nullptr) << name;
            EXPECT_EQ(std::string(builtIn), readWholeFile(path)) << name;
        }
    }
    EXPECT_GE(shipped.size(), 8u);
    EXPECT_EQ(KCShaderBuiltInSources::count(), shipped.size());
    EXPECT_EQ(KCShaderBuiltInSources::sourceNamed("kvx_0013_v.shader"), nullptr);
    EXPECT_EQ(KCShaderBuiltInSources::nameAtIndex(KCShaderBuiltInSources::count()), nullptr);
}

// Hears the failures the file system's listeners hear, by path.
class FailedPaths : public KFFileSystemListener {
public:
    void fileSystemDidWrite(KFFileSystem*, const KFString&) override {}
    void fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) override {}
    void fileSystemError(KFFileSystem*, const KFString& path, u32, bool, KFDictionary*) override {
        paths.push_back(path.cString() ? path.cString() : "");
    }
    std::vector<std::string> paths;
};

// The search paths with the folder first, or without it when empty.
void searchFirst(const std::vector<std::string>& base, const std::string& folder) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    environment->removeAllSearchPaths();
    if (!folder.empty())
        environment->addSearchPath(KFString(folder.c_str()));
    for (const std::string& path : base)
        environment->addSearchPath(KFString(path.c_str()));
}

struct DamagedShaderRow {
    const char* damage;
    // The damaged file's bytes from the shipped ones; null makes a damage that is not bytes.
    std::function<std::string(const std::string& bytes)> bytes;
    std::function<void(const std::string& path)> make;
    // The compiler's log is on standard error: the file was read, and did not build.
    bool compilerSpeaks;
};

// A shipped shader file damaged on the player's disk (cut, another file's bytes, emptied, a
// folder in its place, a link to itself) is named once, with the compiler's log when it was read
// and did not compile, and the program is built from the engine's own source: it links with
// every attribute and uniform, and the screens still draw.
TEST_F(GLTest, ADamagedShaderFileIsNamedAndTheEnginesOwnSourceIsUsed) {
    const DamagedShaderRow rows[] = {
        {"cut to a tenth", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 10); }, nullptr, true},
        {"cut to nine tenths", [](const std::string& bytes) { return bytes.substr(0, bytes.size() * 9 / 10); }, nullptr,
         true},
        // Whole lines, but not the shader they were: read, and refused by the compiler.
        {"cut at a line", [](const std::string& bytes) { return bytes.substr(0, bytes.find('{') + 1) + "\n"; }, nullptr,
         true},
        {"another file's bytes", [](const std::string&) { return std::string("<?xml version=\"1.0\"?>\n<plist/>\n"); },
         nullptr, true},
        // A picture's bytes hold zeros: refused as no text before it is compiled.
        {"a picture's bytes", [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16); },
         nullptr, false},
        // Refused as empty before it is compiled.
        {"emptied", [](const std::string&) { return std::string(); }, nullptr, false},
        {"a folder", nullptr, [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }, false},
        {"a link to itself", nullptr,
         [](const std::string& path) { ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0); }, false},
    };
    const char* const files[] = {"kvx_0011_f.shader", "kvx_0015_v.shader"};
    std::vector<std::string> base;
    KFArray paths = KFEnvironment::sharedEnvironment()->searchPaths();
    for (u32 i = 0; i < paths.count(); i++)
        base.push_back(static_cast<KFString*>(paths.objectAtIndex(i))->cString());
    for (const char* file : files) {
        std::string shipped = readWholeFile(std::string(KVX_SOURCE_DIR) + "/resources/engine/" + file);
        ASSERT_NE(shipped, "<missing>");
        std::string name(file);
        u32 format = u32(std::stoul(name.substr(4, 4), nullptr, 16));
        for (const DamagedShaderRow& row : rows) {
            SCOPED_TRACE(name + " " + row.damage);
            TemporaryFolder folder;
            std::string path = folder.file(file);
            if (row.bytes)
                folder.write(file, row.bytes(shipped));
            else
                row.make(path);
            searchFirst(base, folder.path());
            FailedPaths failed;
            KFFileSystem::sharedFileSystem()->addListener(&failed);
            testing::internal::CaptureStderr();
            KCShader* shader = KCShader::loadShader(KCShader::nameForFormat(format), format);
            KCShader* again = KCShader::loadShader(KCShader::nameForFormat(format), format);
            std::string said = testing::internal::GetCapturedStderr();
            KFFileSystem::sharedFileSystem()->removeListener(&failed);
            searchFirst(base, "");
            ASSERT_NE(shader, nullptr);
            ASSERT_NE(again, nullptr);
            GLint linked = GL_FALSE;
            glGetProgramiv(shader->programName(), GL_LINK_STATUS, &linked);
            EXPECT_EQ(linked, GL_TRUE) << "the engine's own source is used";
            EXPECT_EQ(shader->buildFailures(), 0u);
            for (u32 uniform = 0; uniform < KCShaderUniformCount; uniform++)
                EXPECT_LE(0, shader->uniformLocation((KCShaderUniform)uniform));
            ASSERT_EQ(failed.paths.size(), 1u) << "named once, not at every load";
            EXPECT_EQ(failed.paths[0], path);
            if (row.compilerSpeaks) {
                EXPECT_NE(said.find(file), std::string::npos) << said;
                EXPECT_NE(said.find("error"), std::string::npos) << "the compiler's log: " << said;
            }
            shader->release();
            again->release();
        }
    }
}

} // namespace
