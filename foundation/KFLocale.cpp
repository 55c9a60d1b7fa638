/*
 * Turns strings files into tables of texts and answers lookups from them through one process-wide
 * state. A lookup asks for the current locale, which is worked out once per language and then
 * remembered; that loads the table by language code, parsing its file line by line at the first
 * request. The key is tried in that table directly, then, taken as an English text, through a
 * reverse table built from the English file. Tables are held by the shared state and callers
 * borrow them, so unloading drops the remembered locale as well.
 */
#include "foundation/KFLocale.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNumber.h"

namespace {

// Marks, in the table of languages looked for, that the reverse table was built.
const char* const kReverseLookupMark = ".reverselookup";

// The state behind the static methods. With the default language the first lookup tries the table
// for "en-us" and, when there is none, the one for "en".
struct LocaleState {
    KFString language = "en-us";
    KFDictionary loaded;
    // Codes whose file was looked for, found or not, so that a missing file is not searched for at
    // each lookup.
    KFDictionary tried;
    // English text to the key it has in the English table.
    KFDictionary reverse;
    // Held by `loaded`; meaningful only while `resolved`.
    KFLocale* current = nullptr;
    bool resolved = false;
};

// Made on first use and kept for the life of the program.
LocaleState& state() {
    static LocaleState* shared = new LocaleState();
    return *shared;
}

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Shrinks [start, end) past blanks at both ends.
void trim(const char* text, u32* start, u32* end) {
    while (*start < *end && isBlank(text[*start])) {
        (*start)++;
    }
    while (*end > *start && isBlank(text[*end - 1])) {
        (*end)--;
    }
}

// A backslash before a quote or an apostrophe (and, in values, before n) is an escape;
// every other backslash is kept as written.
std::string unescaped(const char* text, u32 length, bool isValue) {
    std::string result;
    result.reserve(length);
    for (u32 i = 0; i < length; i++) {
        // The bound on i + 1 keeps a backslash that ends the text as a plain character instead of
        // reading past it.
        if (text[i] == '\\' && i + 1 < length) {
            char next = text[i + 1];
            if (next == '"' || next == '\'') {
                result += next;
                i++;
                continue;
            }
            if (isValue && next == 'n') {
                result += '\n';
                i++;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

KFString stringFrom(const std::string& text) {
    return KFString(text.data(), u32(text.size()), KFStringEncodingDetect);
}

// Whether the first "*/" at or after `from` closes the line exactly.
bool closesBlockComment(const char* line, u32 length, u32 from) {
    for (u32 i = from; i + 1 < length; i++) {
        if (line[i] == '*' && line[i + 1] == '/') {
            return i + 2 == length;
        }
    }
    return false;
}

bool beginsWith(const char* line, u32 length, const char* prefix) {
    u32 count = u32(strlen(prefix));
    return length >= count && memcmp(line, prefix, count) == 0;
}

// Codes become part of a file name; one that could name another folder is refused.
bool isUsableCode(const KFString& code) {
    if (code.byteLength() == 0) {
        return false;
    }
    const char* text = code.cString();
    return !strchr(text, '/') && !strchr(text, '\\');
}

} // namespace

KFLocale::KFLocale(const KFString& language) : mLanguage(language) {}

// ---------------------------------------------------------------------------------------
// The current language

void KFLocale::setLanguage(const KFString& code) {
    if (code.byteLength() == 0) {
        return;
    }
    KFString lower = code.lowercaseString();
    LocaleState& s = state();
    if (lower.isEqualToString(s.language)) {
        return;
    }
    s.language = lower;
    // The tables stay loaded, so going back to an earlier language needs no file; only the
    // remembered answer is dropped.
    s.current = nullptr;
    s.resolved = false;
}

KFString KFLocale::language() {
    return state().language;
}

void KFLocale::unloadAllTables() {
    LocaleState& s = state();
    s.loaded.removeAllObjects();
    s.tried.removeAllObjects();
    s.reverse.removeAllObjects();
    // The pointer was borrowed from the dictionary emptied above, so it has to go with it.
    s.current = nullptr;
    s.resolved = false;
}

KFLocale* KFLocale::currentLocale() {
    LocaleState& s = state();
    if (s.resolved) {
        return s.current;
    }
    KFLocale* locale = localeForLanguage(s.language);
    KFRange dash = s.language.rangeOfString("-");
    // The fallback applies only when the full code gave no table: "pt-br" goes on to "pt". A table
    // without entries still counts as found.
    if (!locale && dash.location != KFNotFound) {
        locale = localeForLanguage(s.language.substringToIndex(dash.location));
    }
    s.current = locale;
    s.resolved = true;
    return locale;
}

// ---------------------------------------------------------------------------------------
// Loading tables

KFLocale* KFLocale::localeForLanguage(const KFString& code) {
    if (!isUsableCode(code)) {
        return nullptr;
    }
    LocaleState& s = state();
    if (KFLocale* loaded = static_cast<KFLocale*>(s.loaded.objectForKey(code))) {
        return loaded;
    }
    if (s.tried.objectForKey(code)) {
        return nullptr;
    }
    KFString name = KFString::stringWithFormat("Localization-%s.strings", code.cString());
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(name);
    auto locale = KFRef<KFLocale>::adopt(parseStringsFile(path, code));
    if (locale) {
        // The table of loaded locales keeps it; the caller borrows it from there.
        s.loaded.setObjectForKey(locale, code);
    }
    s.tried.setBoolForKey(true, code);
    return locale;
}

KFLocale* KFLocale::parseStringsFile(const KFString& path, const KFString& code) {
    if (path.byteLength() == 0) {
        return nullptr;
    }
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    KFFileHandle* handle = fileSystem->openFile(path, true);
    if (!handle) {
        return nullptr;
    }
    u32 length = fileSystem->handleLength(handle);
    char* text = length > 0 ? static_cast<char*>(malloc(length)) : nullptr;
    // Only the bytes really read are parsed; with an empty file or a failed allocation this is 0
    // and the parser returns null.
    u32 read = text ? fileSystem->readHandle(handle, text, length) : 0;
    fileSystem->closeHandle(handle);
    KFLocale* locale = localeWithStringsText(text, read, code);
    free(text);
    return locale;
}

KFLocale* KFLocale::localeWithStringsText(const void* bytes, u32 length, const KFString& code) {
    if (!bytes || length == 0) {
        return nullptr;
    }
    const char* text = static_cast<const char*>(bytes);
    u32 position = 0;
    // Editors that save UTF-8 with a byte-order mark would otherwise glue it to the first key.
    if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        position = 3;
    }
    KFLocale* locale = new KFLocale(code);
    bool inBlockComment = false;
    while (position < length) {
        u32 start = position;
        while (position < length && !isLineBreak(text[position])) {
            position++;
        }
        u32 end = position;
        // A run of line breaks is taken in one go, which covers both CR LF pairs and empty lines.
        while (position < length && isLineBreak(text[position])) {
            position++;
        }
        trim(text, &start, &end);
        const char* line = text + start;
        u32 count = end - start;
        if (count == 0) {
            continue;
        }
        if (inBlockComment) {
            inBlockComment = !closesBlockComment(line, count, 0);
            continue;
        }
        if (beginsWith(line, count, "//")) {
            continue;
        }
        if (beginsWith(line, count, "/*")) {
            // The star of the opening mark cannot also close it ("/*/" opens a block).
            inBlockComment = !closesBlockComment(line, count, 2);
            continue;
        }
        KFString key;
        KFString value;
        // Malformed lines are skipped without ending the parse, so a file with no valid entry
        // gives an empty table, not null.
        if (readStringsLine(line, count, &key, &value)) {
            locale->mStrings.setStringForKey(value, key);
        }
    }
    return locale;
}

bool KFLocale::readStringsLine(const char* line, u32 length, KFString* key, KFString* value) {
    if (!line || length == 0) {
        return false;
    }
    u32 keyStart = 0;
    u32 keyEnd = 0;
    u32 restStart = 0;
    if (line[0] == '"') {
        keyStart = 1;
        keyEnd = 1;
        // A quote after a backslash belongs to the key. Starting at 1 keeps the look back at
        // keyEnd - 1 inside the line.
        while (keyEnd < length && !(line[keyEnd] == '"' && line[keyEnd - 1] != '\\')) {
            keyEnd++;
        }
        if (keyEnd == length) {
            return false;
        }
        restStart = keyEnd + 1;
    } else {
        while (keyEnd < length && !(line[keyEnd] == ' ' && keyEnd > 0 && line[keyEnd - 1] != '\\')) {
            keyEnd++;
        }
        if (keyEnd == length) {
            return false;
        }
        restStart = keyEnd;
    }
    u32 restEnd = length;
    trim(line, &restStart, &restEnd);
    const char* rest = line + restStart;
    u32 restLength = restEnd - restStart;
    // `= "` then the value then `";`, the closing pair not overlapping the opening one.
    if (restLength < 5 || memcmp(rest, "= \"", 3) != 0 || memcmp(rest + restLength - 2, "\";", 2) != 0) {
        return false;
    }
    // For "OK" = "Fine"; the key spans 1 to 3, the rest is 9 bytes long, and taking off 3 in front
    // and 2 behind leaves the 4 bytes of Fine.
    std::string keyText = unescaped(line + keyStart, keyEnd - keyStart, false);
    std::string valueText = unescaped(rest + 3, restLength - 5, true);
    // Empty keys and empty texts are refused, and the outputs are written only past this point.
    if (keyText.empty() || valueText.empty()) {
        return false;
    }
    *key = stringFrom(keyText);
    *value = stringFrom(valueText);
    return true;
}

// ---------------------------------------------------------------------------------------
// Lookup

KFString KFLocale::lookUpString(KFLocale* locale, const KFString& key) {
    LocaleState& s = state();
    // Built once, before the first lookup is answered, and marked as done even without an English
    // file. The mark sits in tried, so unloadAllTables clears it together with the table it stands
    // for.
    if (!s.tried.objectForKey(kReverseLookupMark)) {
        if (KFLocale* english = localeForLanguage("en")) {
            KFArray keys = english->mStrings.allKeys();
            for (u32 i = 0; i < keys.count(); i++) {
                KFObject* englishKey = keys.objectAtIndex(i);
                s.reverse.setObjectForKey(englishKey, english->mStrings.objectForKey(englishKey));
            }
        }
        s.tried.setBoolForKey(true, KFString(kReverseLookupMark));
    }
    if (!locale) {
        return key;
    }
    // The cast holds because the parser stores only strings in mStrings.
    KFString* text = static_cast<KFString*>(locale->mStrings.objectForKey(key));
    if (!text) {
        // If English has PLAY = "Play", the key "Play" misses above, the reverse table turns it
        // into PLAY, and the locale's text for PLAY is returned.
        if (KFObject* englishKey = s.reverse.objectForKey(key)) {
            text = static_cast<KFString*>(locale->mStrings.objectForKey(englishKey));
        }
    }
    return text ? *text : key;
}

KFLocale::~KFLocale() {}

KFString localizedString(const KFString& key) {
    KFLocale* locale = KFLocale::currentLocale();
    return locale ? KFLocale::lookUpString(locale, key) : key;
}
