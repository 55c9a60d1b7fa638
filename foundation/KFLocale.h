#pragma once
// KFLocale: one language's table of player-facing texts, read from a
// "Localization-<code>.strings" file found through the resource search paths, and the
// process-wide lookup (localizedString) that swaps English text for the current
// language's. Tables load on first use and stay; main thread only.
#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

// The message name for a change of language, for observers that redraw their text.
static const char* const KFLocaleChanged = "KFLocaleChanged";

class KFLocale : public KFObject {
public:
    explicit KFLocale(const KFString& language);
    KFLocale(const KFLocale&) = delete;
    KFLocale& operator=(const KFLocale&) = delete;

    // Codes are kept in lower case; a new code takes effect at the next lookup.
    static void setLanguage(const KFString& code);
    static KFString language();
    // Forgets every table, every language looked for and the reverse table, so files that
    // appeared since (a newly mounted bundle) are read again. The language stays.
    static void unloadAllTables();

    // The table for the current language, or for the part of its code before the first
    // "-"; remembered, even when there is none, until the language changes.
    static KFLocale* currentLocale();
    // A loaded table; otherwise its file is looked for once in the life of the program.
    static KFLocale* localeForLanguage(const KFString& code);
    // A new table (caller owns), or null when the file cannot be opened or is empty.
    static KFLocale* parseStringsFile(const KFString& path, const KFString& code);
    // A new table (caller owns) from the text of a strings file; null for no bytes.
    static KFLocale* localeWithStringsText(const void* bytes, u32 length, const KFString& code);
    // The locale's text for the key, or for the key that the English table gives the text
    // `key`; the key itself when neither is found.
    static KFString lookUpString(KFLocale* locale, const KFString& key);
    // One trimmed line of an entry: false when it is not a well-formed entry (nothing is
    // read outside the `length` bytes); the key and value come back unescaped.
    static bool readStringsLine(const char* line, u32 length, KFString* key, KFString* value);

    const KFString& languageCode() const { return mLanguage; }
    const KFDictionary& strings() const { return mStrings; }

    ~KFLocale() override;

private:
    KFString mLanguage;
    KFDictionary mStrings;
};

// The current language's text for a key or an English text; the key itself without one.
KFString localizedString(const KFString& key);
