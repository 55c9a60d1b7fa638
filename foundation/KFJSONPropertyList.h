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
bool writeJSONPropertyList(const KFObject* root, const KFString& path, bool asynchronous,
                           KFFileSystemListener* listener);

// One cJSON value to a new object (or null), and one object to a new cJSON value (or null).
KFObject* objectWithJSONItem(const cJSON* item);
cJSON* jsonItemWithObject(const KFObject* object);
