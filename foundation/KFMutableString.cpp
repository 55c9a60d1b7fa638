#include "foundation/KFMutableString.h"

#include <cstring>

#include "foundation/KFMutableData.h"
#include "foundation/KFScratchBytes.h"

KFMutableString::KFMutableString() {}

KFMutableString::KFMutableString(u32 capacity) {
    u32 room = capacity < 0xFFFFFFFFu ? capacity + 1 : capacity;
    mBytes.resetAdopting(new KFMutableData(room));
    if (!mBytes->bytes() || !mBytes->setLength(1)) {
        mBytes.reset();
    }
}

KFMutableString::KFMutableString(const KFString& other) : KFString() {
    if (!other.isNull()) {
        mBytes.resetAdopting(new KFMutableData(other.cString(), other.byteLength() + 1));
        if (!mBytes->bytes()) {
            mBytes.reset();
            return;
        }
        mEncoding = other.encoding();
    }
}

KFMutableString::KFMutableString(const KFMutableString& other)
    : KFMutableString(static_cast<const KFString&>(other)) {}

void KFMutableString::appendString(const KFString& other) {
    mUTF16.reset();
    if (other.isNull()) {
        return;
    }
    u32 count = other.byteLength();
    bool utf8 = mEncoding == KFStringEncodingUTF8 || other.encoding() == KFStringEncodingUTF8;
    // Plain copies and assignments share the buffer; appending into a shared one would
    // change the other strings' text, so the first append after sharing takes a copy.
    if (mBytes && mBytes->retainCount() > 1) {
        mBytes.resetAdopting(new KFMutableData(*mBytes));
    }
    if (!mBytes || !mBytes->bytes()) {
        mBytes.resetAdopting(new KFMutableData(other.cString(), count + 1));
        if (!mBytes->bytes()) {
            mBytes.reset();
            return;
        }
        mEncoding = utf8 ? KFStringEncodingUTF8 : KFStringEncodingASCII;
        return;
    }
    if (count == 0) {
        return;
    }
    u32 oldLength = mBytes->length();
    // The zero byte goes and the other text arrives with its own; when the other string
    // is this one, growing would move the source, so the bytes travel through a copy.
    bool itself = other.cString() == cString();
    KFScratchBytes snapshot = KFScratchBytesCopy(itself ? other.cString() : nullptr, itself ? count + 1 : 0);
    const void* source = snapshot ? static_cast<const void*>(snapshot.get()) : other.cString();
    mBytes->setLength(oldLength - 1);
    mBytes->appendBytes(source, 0, count + 1);
    if (mBytes->length() != oldLength + count) {
        mBytes->setLength(oldLength);
        static_cast<u8*>(mBytes->bytes())[oldLength - 1] = 0;
        return;
    }
    mEncoding = utf8 ? KFStringEncodingUTF8 : KFStringEncodingASCII;
}

void KFMutableString::appendFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    KFString text = KFString::stringWithFormatArguments(format, arguments);
    va_end(arguments);
    appendString(text);
}

KFString KFMutableString::className() const {
    return "KFMutableString";
}

KFMutableString::~KFMutableString() {}
