#pragma once
// ItemLibrary: every item of the game, made once from "ItemLibrary.plist" and shared by
// reference; saves, scripts and other data name items by key.
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class Item;

class ItemLibrary : public KFObject {
public:
    // Reads the file at the path; a missing or refused file gives an empty library.
    explicit ItemLibrary(const KFString& path);
    ItemLibrary(const ItemLibrary&) = delete;
    ItemLibrary& operator=(const ItemLibrary&) = delete;

    // The library of the resource "ItemLibrary.plist", made on first use.
    static ItemLibrary* sharedLibrary();
    // The shared library if it was made or set, else null (nothing is made).
    static ItemLibrary* existingSharedLibrary();
    // Puts another library in place of the shared one (retained; the old one released);
    // null makes the resource's library again on the next use.
    static void setSharedLibrary(ItemLibrary* library);

    // The item under the key, or null.
    Item* itemForKey(const KFString& key) const;
    u32 count() const;
    // Whether the file was read as a table of its kind (a missing one is an empty table): a
    // refused one (damaged, another kind of table in its place) must not decide what the
    // player keeps, so no save is written while it is.
    bool isLoaded() const { return mLoaded; }

    ~ItemLibrary() override;

private:
    KFRef<KFDictionary> mItems;
    bool mLoaded;
};
