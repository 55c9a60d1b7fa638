#include "foundation/KFXMLPropertyList.h"

#include <tinyxml.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFString.h"
#include "foundation/KFUnicode.h"

namespace {

const size_t kTextPadding = 8;

// --- Reading -----------------------------------------------------------------------

bool isBlankCharacter(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A character reference to a white-space character ("&#x0A;", "&#9;", the form tinyxml
// writes control characters in): its length, with the character it stands for; else 0.
size_t blankReference(const char* p, char* character) {
    if (p[0] != '&' || p[1] != '#') {
        return 0;
    }
    bool hex = p[2] == 'x';
    const char* q = p + (hex ? 3 : 2);
    const char* digits = q;
    unsigned value = 0;
    while (value < 256 && (hex ? isxdigit((unsigned char)*q) : isdigit((unsigned char)*q))) {
        value = value * (hex ? 16 : 10) + unsigned(isdigit((unsigned char)*q) ? *q - '0' : (*q | 0x20) - 'a' + 10);
        q++;
    }
    if (q == digits || *q != ';' || value >= 256 || !isBlankCharacter(char(value))) {
        return 0;
    }
    *character = char(value);
    return size_t(q + 1 - p);
}

// The end of the white space and white-space references from p on.
const char* skipBlankText(const char* p) {
    char character = 0;
    while (true) {
        if (isBlankCharacter(*p)) {
            p++;
        } else if (size_t length = blankReference(p, &character)) {
            p += length;
        } else {
            return p;
        }
    }
}

bool startTagNamed(const char* p, const char* close, const char* name) {
    size_t length = strlen(name);
    if (strncmp(p + 1, name, length) != 0) {
        return false;
    }
    for (const char* q = p + 1 + length; q < close; q++) {
        if (!isBlankCharacter(*q)) {
            return false;
        }
    }
    return true;
}

// One pass over the text before tinyxml parses it. tinyxml recurses once per nesting
// level while it parses, so a document nested deeper than the readers accept is refused
// before tinyxml sees it; the count over-counts rather than under-counts: anything that
// could open an element counts as one. tinyxml also drops text that is only white space,
// even with condensing off, so a "string" or "key" of spaces or line breaks would read as
// the null string; the scan finds such text, and the text tinyxml parses carries it as a
// CDATA section instead, which tinyxml keeps as it is.
class XMLTextScan {
public:
    struct Range {
        size_t start;
        size_t end;
    };

    XMLTextScan(const char* text, u32 depthLimit) : mText(text), mDepthLimit(depthLimit) { scan(); }

    u32 deepest() const { return mDeepest; }
    const std::vector<Range>& blankTexts() const { return mBlankTexts; }

private:
    void scan() {
        u32 depth = 0;
        const char* p = mText;
        while (*p) {
            if (*p != '<') {
                p++;
                continue;
            }
            const char* close = nullptr;
            if (strncmp(p, "<!--", 4) == 0) {
                close = strstr(p + 4, "-->");
                close = close ? close + 2 : nullptr;
            } else if (strncmp(p, "<![CDATA[", 9) == 0) {
                close = strstr(p + 9, "]]>");
                close = close ? close + 2 : nullptr;
            } else if (p[1] == '?' || p[1] == '!' || p[1] == '/') {
                if (p[1] == '/' && depth > 0) {
                    depth--;
                }
                close = strchr(p + 1, '>');
            } else {
                close = startTagEnd(p);
                bool selfClosing = *close == '>' && close[-1] == '/';
                if (!selfClosing && ++depth > mDeepest) {
                    mDeepest = depth;
                    if (mDeepest > mDepthLimit) {
                        return;
                    }
                }
                if (*close == '>' && !selfClosing) {
                    noteBlankText(p, close);
                }
                close = *close ? close : nullptr;
            }
            if (!close) {
                return;
            }
            p = close + 1;
        }
    }

    // The '>' that ends a start tag, or the terminating zero: quoted attribute values may
    // hold '>' and '/'.
    static const char* startTagEnd(const char* p) {
        const char* q = p + 1;
        char quote = 0;
        while (*q && (quote || *q != '>')) {
            if (quote) {
                quote = *q == quote ? 0 : quote;
            } else if (*q == '"' || *q == '\'') {
                quote = *q;
            }
            q++;
        }
        return q;
    }

    void noteBlankText(const char* tag, const char* close) {
        if (!startTagNamed(tag, close, "string") && !startTagNamed(tag, close, "key")) {
            return;
        }
        const char* end = skipBlankText(close + 1);
        if (end > close + 1 && end[0] == '<' && end[1] == '/') {
            mBlankTexts.push_back({size_t(close + 1 - mText), size_t(end - mText)});
        }
    }

    const char* mText;
    u32 mDepthLimit;
    u32 mDeepest = 0;
    std::vector<Range> mBlankTexts;
};

// The text with each blank element text replaced by a CDATA section of the characters it
// stands for. White space holds no "]]>", so the section always ends where it should.
std::string textKeepingBlankTexts(const std::string& text, const std::vector<XMLTextScan::Range>& blanks) {
    std::string kept;
    kept.reserve(text.size() + blanks.size() * 12);
    size_t copied = 0;
    for (const XMLTextScan::Range& blank : blanks) {
        kept.append(text, copied, blank.start - copied);
        kept += "<![CDATA[";
        for (size_t i = blank.start; i < blank.end;) {
            char character = text[i];
            size_t length = blankReference(text.c_str() + i, &character);
            kept += character;
            i += length ? length : 1;
        }
        kept += "]]>";
        copied = blank.end;
    }
    kept.append(text, copied, std::string::npos);
    return kept;
}

// Element text keeps its spaces and line breaks: condensing them would change strings
// (dialogue lines, file names) between writing and reading. tinyxml keeps this setting
// process-wide, so it is made once.
void keepWhiteSpace() {
    static const bool kept = [] {
        TiXmlBase::SetCondenseWhiteSpace(false);
        return true;
    }();
    (void)kept;
}

KFObject* objectWithXMLElement(const TiXmlElement* element, u32 depth);

KFObject* dictionaryWithXMLElement(const TiXmlElement* element, u32 depth) {
    KFDictionary* dictionary = new KFDictionary(16);
    const TiXmlElement* child = element->FirstChildElement();
    while (child) {
        if (strcmp(child->Value(), "key") != 0) {
            // A value without a key before it is ignored.
            child = child->NextSiblingElement();
            continue;
        }
        const char* keyText = child->GetText();
        const TiXmlElement* valueElement = child->NextSiblingElement();
        if (!valueElement) {
            break;
        }
        KFObject* value = objectWithXMLElement(valueElement, depth + 1);
        if (value) {
            KFString key(keyText ? keyText : "");
            dictionary->setObjectForKey(value, key);
            value->release();
        }
        child = valueElement->NextSiblingElement();
    }
    return dictionary;
}

KFObject* arrayWithXMLElement(const TiXmlElement* element, u32 depth) {
    KFArray* array = new KFArray(16);
    for (const TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        KFObject* value = objectWithXMLElement(child, depth + 1);
        if (value) {
            array->addObject(value);
            value->release();
        }
    }
    return array;
}

KFNumber* integerWithText(const char* text) {
    if (!text) {
        return new KFNumber(0LL);
    }
    errno = 0;
    long long value = strtoll(text, nullptr, 10);
    if (errno == ERANGE && value > 0) {
        // Unsigned 64-bit values above the signed range keep their value.
        errno = 0;
        unsigned long long unsignedValue = strtoull(text, nullptr, 10);
        return new KFNumber(unsignedValue);
    }
    return new KFNumber(value);
}

KFObject* objectWithXMLElement(const TiXmlElement* element, u32 depth) {
    if (depth > KFPropertyListMaximumDepth) {
        return nullptr;
    }
    const char* name = element->Value();
    const char* text = element->GetText();
    if (strcmp(name, "dict") == 0) {
        return dictionaryWithXMLElement(element, depth);
    }
    if (strcmp(name, "array") == 0) {
        return arrayWithXMLElement(element, depth);
    }
    if (strcmp(name, "string") == 0) {
        return text ? new KFString(text) : new KFString();
    }
    if (strcmp(name, "data") == 0) {
        return KFData::dataWithBase64String(KFString(text));
    }
    if (strcmp(name, "real") == 0) {
        // Always a real: a whole-valued real or an exponent form is still a real.
        return new KFNumber(text ? strtod(text, nullptr) : 0.0);
    }
    if (strcmp(name, "integer") == 0) {
        return integerWithText(text);
    }
    if (strcmp(name, "true") == 0) {
        return new KFNumber(true);
    }
    if (strcmp(name, "false") == 0) {
        return new KFNumber(false);
    }
    if (strcmp(name, "null") == 0) {
        KFNull* null = KFNull::null();
        null->retain();
        return null;
    }
    return nullptr;
}

// --- Writing -----------------------------------------------------------------------

void appendUTF8(std::string* out, u32 codePoint) {
    if (codePoint < 0x80) {
        *out += char(codePoint);
    } else if (codePoint < 0x800) {
        *out += char(0xC0 | (codePoint >> 6));
        *out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out += char(0xE0 | (codePoint >> 12));
        *out += char(0x80 | ((codePoint >> 6) & 0x3F));
        *out += char(0x80 | (codePoint & 0x3F));
    } else {
        *out += char(0xF0 | (codePoint >> 18));
        *out += char(0x80 | ((codePoint >> 12) & 0x3F));
        *out += char(0x80 | ((codePoint >> 6) & 0x3F));
        *out += char(0x80 | (codePoint & 0x3F));
    }
}

// The document declares no encoding, which XML readers take as UTF-8; bytes that are not
// UTF-8 (a string read from a legacy-encoded file) become U+FFFD so the document we write
// always reads back.
std::string utf8Text(const char* text, size_t length) {
    std::string result;
    if (!text) {
        return result;
    }
    const u8* bytes = reinterpret_cast<const u8*>(text);
    const u8* end = bytes + length;
    bool ascii = true;
    for (const u8* p = bytes; p < end && ascii; p++) {
        ascii = *p < 0x80;
    }
    if (ascii) {
        return std::string(text, length);
    }
    result.reserve(length);
    while (bytes < end) {
        u32 used = 0;
        u32 codePoint = decodeUTF8Character(bytes, end, &used);
        if (used == 0) {
            break;
        }
        appendUTF8(&result, codePoint);
        bytes += used;
    }
    return result;
}

TiXmlElement* elementWithText(const char* name, const char* text, size_t length) {
    TiXmlElement* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(utf8Text(text, length)));
    return element;
}

// The shortest text that reads back as exactly the same value.
std::string realText(const KFNumber* number) {
    char buffer[40];
    bool single = number->typeEncoding()[0] == 'f';
    if (single) {
        float value = number->floatValue();
        for (int precision = 6; precision <= 9; precision++) {
            snprintf(buffer, sizeof buffer, "%.*g", precision, double(value));
            if (strtof(buffer, nullptr) == value) {
                break;
            }
        }
    } else {
        double value = number->doubleValue();
        for (int precision = 15; precision <= 17; precision++) {
            snprintf(buffer, sizeof buffer, "%.*g", precision, value);
            if (strtod(buffer, nullptr) == value) {
                break;
            }
        }
    }
    return buffer;
}

TiXmlElement* numberElement(const KFNumber* number) {
    char code = number->typeEncoding()[0];
    char buffer[32];
    switch (code) {
    case 'b':
        return new TiXmlElement(number->boolValue() ? "true" : "false");
    case 'f':
    case 'd': {
        std::string text = realText(number);
        return elementWithText("real", text.c_str(), text.size());
    }
    case 'C':
    case 'S':
    case 'I':
    case 'L':
    case 'Q':
        snprintf(buffer, sizeof buffer, "%llu", (unsigned long long)number->unsignedLongLongValue());
        break;
    default:
        snprintf(buffer, sizeof buffer, "%lld", (long long)number->longLongValue());
        break;
    }
    return elementWithText("integer", buffer, strlen(buffer));
}

TiXmlElement* xmlElementWithObject(const KFObject* object);

TiXmlElement* dictionaryElement(const KFDictionary* dictionary) {
    TiXmlElement* element = new TiXmlElement("dict");
    KFArray keys = dictionary->allKeys().sortedArrayUsingFunction(compareObjectDescriptions);
    for (u32 i = 0; i < keys.count(); i++) {
        const KFString* key = dynamic_cast<const KFString*>(keys.objectAtIndex(i));
        if (!key) {
            continue;
        }
        TiXmlElement* value = xmlElementWithObject(dictionary->objectForKey(key));
        if (!value) {
            continue;
        }
        element->LinkEndChild(elementWithText("key", key->cString(), key->byteLength()));
        element->LinkEndChild(value);
    }
    return element;
}

TiXmlElement* arrayElement(const KFArray* array) {
    TiXmlElement* element = new TiXmlElement("array");
    u32 count = array->count();
    for (u32 i = 0; i < count; i++) {
        TiXmlElement* value = xmlElementWithObject(array->objectAtIndex(i));
        if (value) {
            element->LinkEndChild(value);
        }
    }
    return element;
}

TiXmlElement* xmlElementWithObject(const KFObject* object) {
    if (!object) {
        return nullptr;
    }
    if (const KFDictionary* dictionary = dynamic_cast<const KFDictionary*>(object)) {
        return dictionaryElement(dictionary);
    }
    if (const KFArray* array = dynamic_cast<const KFArray*>(object)) {
        return arrayElement(array);
    }
    if (const KFData* data = dynamic_cast<const KFData*>(object)) {
        KFString text = data->base64String();
        return elementWithText("data", text.cString(), text.byteLength());
    }
    if (const KFString* string = dynamic_cast<const KFString*>(object)) {
        return elementWithText("string", string->cString(), string->byteLength());
    }
    if (const KFNumber* number = dynamic_cast<const KFNumber*>(object)) {
        return numberElement(number);
    }
    if (dynamic_cast<const KFNull*>(object)) {
        return new TiXmlElement("null");
    }
    return nullptr;
}

void xmlDocumentWithPropertyList(TiXmlDocument* document, const KFObject* root) {
    document->LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* plist = new TiXmlElement("plist");
    plist->SetAttribute("version", "1.0");
    document->LinkEndChild(plist);
    TiXmlElement* element = xmlElementWithObject(root);
    if (element) {
        plist->LinkEndChild(element);
    }
}

} // namespace

KFObject* xmlPropertyListWithData(const KFData* data) {
    if (!data || !data->bytes()) {
        return nullptr;
    }
    keepWhiteSpace();
    // tinyxml steps over multi-byte UTF-8 sequences by the length their lead byte
    // announces, which can carry it past the terminating zero of a text cut short inside a
    // sequence; zeros behind the text stop it there instead of outside the buffer.
    std::string text;
    text.reserve(data->length() + kTextPadding);
    text.append(static_cast<const char*>(data->bytes()), data->length());
    text.append(kTextPadding, '\0');
    XMLTextScan scan(text.c_str(), KFPropertyListMaximumDepth);
    if (scan.deepest() > KFPropertyListMaximumDepth) {
        return nullptr;
    }
    if (!scan.blankTexts().empty()) {
        text = textKeepingBlankTexts(text, scan.blankTexts());
    }
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    // A document that does not parse is refused whole rather than read in part.
    if (document.Error()) {
        return nullptr;
    }
    const TiXmlElement* plist = document.FirstChildElement("plist");
    if (!plist) {
        return nullptr;
    }
    const TiXmlElement* root = plist->FirstChildElement();
    return root ? objectWithXMLElement(root, 1) : nullptr;
}

KFData* xmlDataWithPropertyList(const KFObject* root) {
    TiXmlDocument document;
    xmlDocumentWithPropertyList(&document, root);
    TiXmlPrinter printer;
    printer.SetIndent("\t");
    document.Accept(&printer);
    return new KFData(printer.CStr(), u32(printer.Size()));
}
