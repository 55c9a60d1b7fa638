#include <gtest/gtest.h>

#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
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

} // namespace
