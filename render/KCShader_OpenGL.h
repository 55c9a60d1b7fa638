#pragma once
// KCShader_OpenGL: compiles the two sources of a vertex format and links them into a
// program, binding each attribute of the format to the location of its bit.
#include "render/KCShader.h"

class KCShader_OpenGL : public KCShader {
public:
    KCShader_OpenGL(u32 format, const char* vertexSource, const char* fragmentSource);

    // The attribute name of a vertex-format bit, or null for a bit without one.
    static const char* attributeName(u32 bit);

    u32 buildFailures() const override { return mFailure; }
    KFString buildLog() const override { return mLog; }

    // Programs and shader objects live until the context ends.
    ~KCShader_OpenGL() override;

private:
    static u32 compile(u32 type, const char* source, KFString* log);
    static KFString infoLog(u32 object, bool program);

    u32 mFailure;
    KFString mLog;
};
