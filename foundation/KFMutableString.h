#pragma once
// KFMutableString: a string that grows by appending. Its buffer is always its own.
#include "foundation/KFString.h"

class KFMutableString : public KFString {
public:
    KFMutableString();
    explicit KFMutableString(u32 capacity);
    KFMutableString(const KFString& other);
    KFMutableString(const KFMutableString& other);

    void appendString(const KFString& other);
    void appendFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    KFString className() const override;

    ~KFMutableString() override;
};
