#pragma once
// KFPasteboard: the stand-in for the platform's pasteboards, which Linux lacks: the
// general pasteboard and pasteboards by name, each holding one platform value per type,
// inside this process. The general pasteboard's plain text can be tied to the system
// clipboard through a pair of handlers that the application installs (SDL's clipboard).
#include <map>
#include <string>

#include "foundation/KFString.h"
#include "foundation/platform/KFPlatformValue.h"

// The one type whose value the system clipboard can carry.
static const char* const KFPasteboardTypePlainText = "public.utf8-plain-text";

// Puts text on the system clipboard.
typedef void (*KFPasteboardSetSystemTextFunction)(const char* text, void* context);
// The system clipboard's text; false when it holds none.
typedef bool (*KFPasteboardGetSystemTextFunction)(std::string* text, void* context);

class KFPasteboard : public KFObject {
public:
    KFPasteboard();
    KFPasteboard(const KFPasteboard&) = delete;
    KFPasteboard& operator=(const KFPasteboard&) = delete;

    // Made on first use; lives for the whole run.
    static KFPasteboard* generalPasteboard();
    // The named pasteboard (not owned by the caller), made when missing and asked to; null
    // otherwise. Named pasteboards live until removed.
    static KFPasteboard* pasteboardWithName(const KFString& name, bool create);
    static void removePasteboardWithName(const KFString& name);
    // Both handlers, or neither (nulls disconnect the system clipboard).
    static void setSystemTextHandlers(KFPasteboardSetSystemTextFunction setText,
                                      KFPasteboardGetSystemTextFunction getText, void* context);

    // A nil value removes the type.
    virtual void setValueForPasteboardType(const KFPlatformValue& value, const KFString& type);
    // The value stored under the type, or nil.
    virtual KFPlatformValue valueForPasteboardType(const KFString& type);

    ~KFPasteboard() override;

private:
    static std::string keyOf(const KFString& text);
    bool usesSystemClipboard(const KFString& type) const;
    // Whether the system clipboard changed since this pasteboard last wrote to it, which
    // means another program copied something the player now expects to paste.
    bool systemTextChangedSinceWrite(std::string* text) const;

    bool mGeneral;
    std::map<std::string, KFPlatformValue> mValues;
    // What the system clipboard held right after the last plain-text write.
    bool mSystemHadText;
    std::string mSystemTextAfterWrite;
};
