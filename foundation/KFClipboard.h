#pragma once
// KFClipboard: named clipboards with typed values. Plain text goes to the platform's
// pasteboard (the general one for the clipboard "default", a pasteboard of the same name
// otherwise) so it can leave the program; the engine's own "com.kolvex" types stay in the
// process, a property list travelling as JSON. Text fields and the debug export use it.
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KFPasteboard;

static const char* const KFClipboardTypePlainText = "public.utf8-plain-text";
static const char* const KFClipboardTypePropertyList = "com.kolvex.plist";
static const char* const KFClipboardGeneralName = "default";

class KFClipboard : public KFObject {
public:
    KFClipboard();
    KFClipboard(const KFClipboard&) = delete;
    KFClipboard& operator=(const KFClipboard&) = delete;

    // Registered clipboards live for the whole run.
    static KFClipboard* generalClipboard();
    static KFClipboard* clipboardWithName(const KFString& name);

    // A null object removes the type's value. A property list that has no JSON form is
    // not stored (an earlier value stays).
    virtual void setObjectForType(KFObject* object, const KFString& type);
    virtual void setStringForType(const KFString& text, const KFString& type);
    // Not owned by the caller: a property list stays valid until the next property-list
    // read of this clipboard, pasteboard text until the next pasteboard read of any.
    virtual KFObject* objectForType(const KFString& type);
    // Empties the values kept in the process; a named clipboard also drops its pasteboard.
    // The system clipboard's text is left alone.
    virtual void clear();

    const KFString& clipboardName() const { return mName; }

    ~KFClipboard() override;

private:
    enum Storage { StoredAsJSON, StoredAsObject, StoredOnPasteboard };

    static Storage storageForType(const KFString& type);
    KFPasteboard* pasteboard() const;
    KFObject* readPropertyList(const KFString& type);
    KFObject* readPasteboard(const KFString& type);

    KFRef<KFObject> mLastObject;
    KFString mName;
    KFDictionary mValues;
};
