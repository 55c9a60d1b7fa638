#pragma once
// The XML property-list form: the default form every settings, array and dictionary file
// is written in, and the one most resource property lists are read in. tinyxml parses the
// text; this maps the "plist" element vocabulary to objects and back.
#include "foundation/KFObject.h"

class KFData;
class KFFileSystemListener;
class KFString;
class TiXmlDocument;

// An owned tree, or null when the text does not parse, has no "plist" element, or holds a
// "data" element whose text is not base64 (anything but its alphabet and white space).
KFObject* xmlPropertyListWithData(const KFData* data);
// The same tree, with the children of every "plist", "dict" and "array" element longer
// than pieceLimit bytes (the white space between elements not counted) parsed in runs of
// about pieceLimit bytes, one run at a time, so that tinyxml never holds the whole document
// (reading uses 64 KB); pieceCount receives the number of children parsed in runs, 0 when
// the document was parsed at once. For tests and fuzzers, which pass small limits.
KFObject* xmlPropertyListWithDataInPieces(const KFData* data, u32 pieceLimit, u32* pieceCount);
// The same, with each container inside those runs that lies a multiple of pieceDepth
// elements deep in the document parsed as a piece of its own, so that no piece tinyxml
// parses is more than pieceDepth levels deep: tinyxml's time for an element grows with its
// depth in the text it parses. Reading uses 16; 0 makes no such pieces. deepPieceCount
// receives the number of them parsed.
KFObject* xmlPropertyListWithDataInShallowPieces(const KFData* data, u32 pieceLimit, u32 pieceDepth, u32* pieceCount,
                                                 u32* deepPieceCount);
// An owned data object holding the printed document (never null).
KFData* xmlDataWithPropertyList(const KFObject* root);
// Receives a printed document a few kilobytes at a time, in order; false stops the printing.
typedef bool (*KFPropertyListSink)(const void* bytes, size_t length, void* context);
// Prints the same bytes as xmlDataWithPropertyList into the sink as it goes, so that a
// large document is never held whole. False when the sink refused bytes or memory ran out.
bool printXMLPropertyList(const KFObject* root, KFPropertyListSink sink, void* context);
bool writeXMLPropertyList(const KFObject* root, const KFString& path, bool asynchronous,
                          KFFileSystemListener* listener);
// Parses XML bytes from outside into the document with the same guards as the property-list
// reader: text nested deeper than KFPropertyListMaximumDepth is refused before tinyxml
// recurses into it, and a text cut short inside a UTF-8 sequence stops at its end. False
// when the text is refused or does not parse.
bool parseXMLDocument(const KFData* data, TiXmlDocument* document);
