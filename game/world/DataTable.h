#pragma once
// DataTable: one of the game's data tables as a designer writes it (the items, the spells, the
// recipes, the levels, a tile set's properties): a property list whose root is a dictionary.
// Every reader of such a table reads it through here, so that all of them keep one rule: a
// table is refused whole only when it is no table of its kind at all (bytes that are no
// dictionary, or the records of another kind of table in its place), named once; a record that
// cannot be used is left out by its reader and named here with its key, once, and the rest of
// the table is used.
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class DataTable : public KFObject {
public:
    // The kinds of table; each is told from the others by the keys only its records use.
    enum Kind : u32 { KindItems, KindSpells, KindRecipes, KindLevels, KindTileSet, KindCount };

    // Reads the file at the path through the property-list cache and judges it. A file that
    // is there but is no dictionary is refused and named at once; the kind of its records is
    // judged by refuseIfOfAnotherKind, once the reader has counted its own records.
    DataTable(const KFString& path, u32 kind);
    DataTable(const DataTable&) = delete;
    DataTable& operator=(const DataTable&) = delete;

    // Whether a file (or a folder) is at the path.
    bool isPresent() const { return mPresent; }
    // The table's root while it is not refused; null for a missing or refused file.
    KFDictionary* root() const { return mRoot; }
    // The file is there and is no table of its kind: it was named once to the file system's
    // listeners, which tell the player, and nothing of it may be used.
    bool isRefused() const { return mRefused; }
    // The file's name as the designer knows it ("ItemLibrary.plist").
    KFString fileName() const;

    // Refuses the table when its records are those of another kind of table: none of them is
    // of its own kind (by the keys only its kind uses, or `ownRecords` the reader recognised
    // itself, such as a record whose type names one of its types), and some are of another.
    // A table whose records use no key of any kind is a table of its own (a designer's first
    // records, an empty table). True when it refused.
    bool refuseIfOfAnotherKind(u32 ownRecords);
    // Refuses the table: it is there, and nothing in it is of its kind.
    void refuse();

    // Names one thing of the table to the designer, a line on standard error, once a run for
    // each file, key and text: `File: "key" words`.
    void tell(const KFString& key, const KFString& words) const;
    // The same line for a record left out: `File: "key" is left out: why`.
    void leaveOut(const KFString& key, const char* why) const;

    // How many records of the root are of the kind, by the keys only that kind uses.
    static u32 recordsOfKind(const KFDictionary* root, u32 kind);
    // Whether a root is a table of the kind: some of its records are (by the keys only its kind
    // uses, or `ownRecords` its reader recognised), or none is of any kind.
    static bool isOfKind(const KFDictionary* root, u32 kind, u32 ownRecords);
    // The kind of table most of the root's records are of; KindCount when none is.
    static u32 kindOfRecords(const KFDictionary* root);
    // The name of a kind in a designer's words ("an item table").
    static const char* nameOfKind(u32 kind);
    // Forgets the lines told, so that a test hears them again.
    static void forgetToldLines();

    KFString className() const override;

    ~DataTable() override;

private:
    KFString mPath;
    u32 mKind;
    bool mPresent;
    bool mRefused;
    KFRef<KFDictionary> mRoot;
};
