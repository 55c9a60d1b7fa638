/*
 * Stores values by type for each pasteboard and links the general one's plain text to the system
 * clipboard through installed handlers. A plain-text write goes into the local map, then out to
 * the system if it is a string, and the system's text is then read back as a snapshot. A later
 * read compares the system's current text with that snapshot: a difference means the system's text
 * wins, otherwise the local value is returned. The handlers are shared state for the whole
 * process.
 */
#include "foundation/platform/KFPasteboard.h"

namespace {

// setSystemTextHandlers fills both function pointers or neither, which is why testing getText
// alone is enough before calling setText.
struct SystemClipboard {
    KFPasteboardSetSystemTextFunction setText = nullptr;
    KFPasteboardGetSystemTextFunction getText = nullptr;
    void* context = nullptr;
};

SystemClipboard gSystemClipboard;

// The table is allocated once and never destroyed, so named pasteboards are not torn down by
// static destructors at exit.
std::map<std::string, KFRef<KFPasteboard>>& namedPasteboards() {
    static auto* shared = new std::map<std::string, KFRef<KFPasteboard>>();
    return *shared;
}

bool readSystemText(std::string* text) {
    // Cleared first, so that without a handler the caller gets empty text and not leftovers from
    // an earlier read.
    text->clear();
    return gSystemClipboard.getText && gSystemClipboard.getText(text, gSystemClipboard.context);
}

} // namespace

KFPasteboard::KFPasteboard() : mGeneral(false), mSystemHadText(false) {}

KFPasteboard* KFPasteboard::generalPasteboard() {
    static KFPasteboard* general = [] {
        KFPasteboard* pasteboard = new KFPasteboard();
        pasteboard->mGeneral = true;
        return pasteboard;
    }();
    return general;
}

KFPasteboard* KFPasteboard::pasteboardWithName(const KFString& name, bool create) {
    std::map<std::string, KFRef<KFPasteboard>>& named = namedPasteboards();
    std::string key = keyOf(name);
    // Uses find and not the index operator, because a miss without create must not leave an empty
    // entry in the table.
    auto found = named.find(key);
    if (found != named.end()) {
        return found->second;
    }
    if (!create) {
        return nullptr;
    }
    KFRef<KFPasteboard>& held = named[key];
    held.resetAdopting(new KFPasteboard());
    return held;
}

void KFPasteboard::removePasteboardWithName(const KFString& name) {
    std::map<std::string, KFRef<KFPasteboard>>& named = namedPasteboards();
    auto found = named.find(keyOf(name));
    if (found == named.end()) {
        return;
    }
    // Out of the table before it goes: its end must not find itself still named.
    KFRef<KFPasteboard> pasteboard = std::move(found->second);
    named.erase(found);
}

void KFPasteboard::setSystemTextHandlers(KFPasteboardSetSystemTextFunction setText,
                                         KFPasteboardGetSystemTextFunction getText, void* context) {
    bool connect = setText && getText;
    gSystemClipboard.setText = connect ? setText : nullptr;
    gSystemClipboard.getText = connect ? getText : nullptr;
    gSystemClipboard.context = connect ? context : nullptr;
    // Whatever the system clipboard already holds was copied elsewhere, so it is what a
    // paste gives until this program copies something itself.
    KFPasteboard* general = generalPasteboard();
    // With this flag false, systemTextChangedSinceWrite reports a change for any text the system
    // holds, whatever the snapshot says.
    general->mSystemHadText = false;
    general->mSystemTextAfterWrite.clear();
}

void KFPasteboard::setValueForPasteboardType(const KFPlatformValue& value, const KFString& type) {
    std::string key = keyOf(type);
    if (value.isNil()) {
        mValues.erase(key);
    } else {
        mValues[key] = value;
    }
    if (!usesSystemClipboard(type)) {
        return;
    }
    // Only text can leave the program; anything else stays here, and the system text that
    // stands beside it is remembered so that a later copy elsewhere is still noticed.
    if (value.kind() == KFPlatformValue::KindString) {
        gSystemClipboard.setText(value.text().c_str(), gSystemClipboard.context);
    }
    // Reads the text back instead of keeping what was sent, so a system that alters text on the
    // way does not look like a copy made elsewhere. If a number is stored while the system holds
    // "old", reads give the number until that text becomes something else, such as "new".
    mSystemHadText = readSystemText(&mSystemTextAfterWrite);
}

KFPlatformValue KFPasteboard::valueForPasteboardType(const KFString& type) {
    std::string systemText;
    if (usesSystemClipboard(type) && systemTextChangedSinceWrite(&systemText)) {
        return KFPlatformValue::stringValue(systemText);
    }
    auto found = mValues.find(keyOf(type));
    return found != mValues.end() ? found->second : KFPlatformValue();
}

std::string KFPasteboard::keyOf(const KFString& text) {
    return text.cString() ? std::string(text.cString(), text.byteLength()) : std::string();
}

bool KFPasteboard::usesSystemClipboard(const KFString& type) const {
    return mGeneral && gSystemClipboard.getText && type.isEqualToCString(KFPasteboardTypePlainText);
}

bool KFPasteboard::systemTextChangedSinceWrite(std::string* text) const {
    bool hasText = readSystemText(text);
    // An empty system clipboard does not count as a change, so the local value is still offered.
    if (!hasText) {
        return false;
    }
    return !mSystemHadText || *text != mSystemTextAfterWrite;
}

KFPasteboard::~KFPasteboard() {}
