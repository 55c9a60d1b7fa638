#pragma once
// KFString: the engine's text. Bytes are ASCII or UTF-8 in a shared, zero-terminated
// byte buffer; a UTF-16 copy is built on first need for character-based work. Copies
// share both buffers, so strings are cheap to pass and return by value. Lengths,
// indexes and ranges count bytes for ASCII text and UTF-16 units for UTF-8 text.
#include <cstdarg>
#include <cwchar>

#include "foundation/KFObject.h"
#include "foundation/KFRange.h"
#include "foundation/KFRef.h"

class KFMutableData;

// Encoding codes. ASCII and UTF-8 are what a string stores; Detect and UTF-16 are only
// constructor arguments.
enum KFStringEncoding : u32 {
    KFStringEncodingDetect = 0,
    KFStringEncodingASCII = 1,
    KFStringEncodingUTF8 = 2,
    KFStringEncodingUTF16 = 3,
};

// Option bits of the searches.
enum KFStringSearchOptions : u32 {
    KFStringSearchBackwards = 4,
    // Passes over a match whose preceding unit is a backslash.
    KFStringSearchSkipEscaped = 0x10000000,
};

class KFString : public KFObject {
public:
    // The null string: no bytes, C string null, length 0.
    KFString();
    KFString(const char* cString);
    KFString(const wchar_t* wideString);
    KFString(const void* bytes, u32 length, u32 encoding);
    // Adopts the caller's buffer (which must have room for the zero byte at `length`).
    KFString(char* buffer, u32 length, u32 encoding, bool freeWhenDone);
    KFString(const KFString& other);
    KFString& operator=(const KFString& other);

    static KFString stringWithFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    // The same formatting over an argument list, for other variadic formatters.
    static KFString stringWithFormatArguments(const char* format, va_list arguments);

    u32 length() const;
    u16 characterAtIndex(u32 index) const;
    const char* cString() const;
    // Bytes of text, without the terminating zero; 0 for the null string.
    u32 byteLength() const;
    u32 encoding() const;
    bool isNull() const;
    // The UTF-16 units (zero-terminated), built on first use; null for the null string.
    const u16* utf16Units() const;

    s32 compare(const KFString& other) const;
    KFRange rangeOfStringWithOptions(const KFString& other, u32 options, KFRange range) const;
    KFRange rangeOfString(const KFString& other) const;
    bool containsString(const KFString& other) const;
    bool hasPrefix(const KFString& other) const;
    bool hasSuffix(const KFString& other) const;
    KFRange rangeOfCharacterFromString(const KFString& set, u32 options, KFRange range) const;

    KFString substringWithRange(KFRange range) const;
    KFString substringFromIndex(u32 index) const;
    KFString substringToIndex(u32 count) const;
    KFString stringByAppendingString(const KFString& other) const;
    KFString stringByReplacingOccurrencesOfString(const KFString& target, const KFString& replacement) const;
    KFArray componentsSeparatedByString(const KFString& separator) const;
    KFString stringByTrimmingWhitespace() const;
    KFString lowercaseString() const;
    KFString uppercaseString() const;

    // Path helpers: backslashes count as slashes (except where noted in the source).
    bool isAbsolutePath(const KFString& separator = "/") const;
    KFString firstComponentSeparatedByString(const KFString& separator) const;
    KFString lastComponentSeparatedByString(const KFString& separator) const;
    KFString pathExtension(const KFString& separator = ".") const;
    KFString stringByAppendingPathComponent(const KFString& component, const KFString& separator = "/") const;
    KFString stringByAppendingPathExtension(const KFString& extension, const KFString& separator = ".") const;
    KFString stringByDeletingFirstComponent(const KFString& separator = "/") const;
    KFString stringByDeletingLastPathComponent(const KFString& separator = "/") const;
    KFString stringByDeletingPathExtension(const KFString& pathSeparator = "/",
                                           const KFString& extensionSeparator = ".") const;

    KFString description() const override;
    u32 hash() const override;
    bool boolValue() const override;
    s8 charValue() const override;
    s16 shortValue() const override;
    s32 intValue() const override;
    s64 longValue() const override;
    s64 longLongValue() const override;
    u8 unsignedCharValue() const override;
    u16 unsignedShortValue() const override;
    u32 unsignedIntValue() const override;
    u64 unsignedLongValue() const override;
    u64 unsignedLongLongValue() const override;
    float floatValue() const override;
    double doubleValue() const override;
    u32 objectType() const override;
    KFObject* copy() const override;
    bool isEqual(const KFObject* other) const override;
    KFString className() const override;

    // A new heap string (caller owns) with the file's text up to its first zero byte and
    // the encoding detected; null when the file cannot be read.
    static KFString* stringWithContentsOfFile(const KFString& path, bool useCache = false);
    // The bytes without the terminating zero, written through the file system; false for
    // the null string.
    virtual bool writeToFile(const KFString& path) const;
    virtual bool isEqualToString(const KFString& other) const;
    virtual bool isEqualToCString(const char* cString) const;

    ~KFString() override;

protected:
    // Builds the UTF-16 cache when it is missing.
    void buildUTF16Cache() const;
    void releaseBuffers();
    // Keeps `units` (up to a zero unit) as the UTF-16 cache and their UTF-8 form as the bytes.
    void adoptUTF16(const u16* units, u32 count);
    KFString mapCase(bool upper) const;

    // The encoding comes first so that it fills the space the object's reference count
    // leaves before the pointers: a string is 32 bytes instead of 40.
    u32 mEncoding;
    mutable KFRef<KFMutableData> mUTF16;
    KFRef<KFMutableData> mBytes;
};

// h = h * 31 + byte over the C string and its terminating zero; equals KFString::hash.
u32 hashCString(const char* cString);
// Orders two objects by the byte order of their descriptions. Both must be non-null.
s32 compareObjectDescriptions(KFObject* a, KFObject* b);

// Besides a leading separator, a path is absolute when it starts with the resource path or
// the library path. Those belong to the environment, which installs this provider; until
// then (or when it answers null strings) only the separator rule applies.
typedef void (*KFAbsolutePathRootsFunction)(KFString* resourcePath, KFString* libraryPath);
// Returns the provider it replaces, so a caller can put it back.
KFAbsolutePathRootsFunction setAbsolutePathRootsFunction(KFAbsolutePathRootsFunction function);
