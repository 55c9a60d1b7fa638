#pragma once
// The binary property-list form ("bplist00"). The writer lays out its own files (root
// last, a 26-byte trailer whose root field is a byte offset); the reader takes those and
// files of the published layout whose root is object 0, and in index mode turns each
// data object into the place of its bytes, which is how resource bundles are indexed.
#include "foundation/KFObject.h"

class KFData;
class KFFileSystemListener;
class KFInputStream;
class KFString;

// True when the first 8 bytes are "bplist00".
bool isBinaryPropertyListData(const KFData* data);
// An owned tree, or null for data that is too short or does not hold a readable tree.
KFObject* binaryPropertyListWithData(const KFData* data);
// Reads a file through the shared file system, extensions first.
KFObject* binaryPropertyListWithFile(const KFString& path, bool indexMode);
KFObject* binaryPropertyListWithStream(KFInputStream* stream, bool indexMode);
// An owned data object, or null when the tree holds an object the form cannot carry.
KFData* binaryDataWithPropertyList(const KFObject* root);
bool writeBinaryPropertyList(const KFObject* root, const KFString& path, bool asynchronous,
                             KFFileSystemListener* listener);
