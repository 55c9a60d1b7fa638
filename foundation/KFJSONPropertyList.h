#pragma once
// The JSON property-list form, parsed and printed by cJSON. The clipboard payload and the
// undo snapshots travel in it. Numbers come back as reals (booleans stay booleans) and
// data is written as its base64 text, so it comes back as a string.
#include "foundation/KFObject.h"

class KFData;
class KFFileSystemListener;
class KFString;
struct cJSON;

// True when the first byte is "{" or "[".
bool isJSONPropertyListData(const KFData* data);
// An owned tree, or null when cJSON rejects the text.
KFObject* jsonPropertyListWithData(const KFData* data);
// An owned data object holding the printed text and a terminating zero byte, or null when
// the root has no JSON form.
KFData* jsonDataWithPropertyList(const KFObject* root);
// Whether the JSON form writes the object and reads it back equal: dictionaries whose keys are
// texts, lists, booleans, null, finite numbers and texts, no text (key or value) holding a zero
// byte. The printer leaves out keys that are no text, cuts a text at its first zero byte and
// writes a number that is not finite as null; data comes back as its base64 text.
bool isKeptByJSONPropertyList(const KFObject* object);
// At least the bytes jsonDataWithPropertyList prints for the object when it lies `depth` levels
// below the root (escapes and indentation included), so that parts measured apart add up to a
// bound of the whole.
u64 jsonPrintedBytesBound(const KFObject* object, u32 depth);
bool writeJSONPropertyList(const KFObject* root, const KFString& path, bool asynchronous,
                           KFFileSystemListener* listener);

// One cJSON value to a new object (or null), and one object to a new cJSON value (or null).
KFObject* objectWithJSONItem(const cJSON* item);
cJSON* jsonItemWithObject(const KFObject* object);
