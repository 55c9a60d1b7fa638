/*
 * Keeps one tile set of a map: its range of map-wide ids, its image cut into a grid, a record per
 * tile, and the tiles' properties. It is read from a TMX element, from a saved state or from an
 * external file that either of them names, and can be written back to both forms. Reading runs in
 * a fixed order: first id, tile size, grid, id range, image with its tile records, the property
 * list named after the image, then the merged properties. Properties from the map and from the
 * property list are kept apart under keys holding map-wide ids, so those keys must be renamed when
 * the first id moves. Just the map's own are written back.
 */
#include "game/world/TileSet.h"

#include <cstdlib>
#include <cstring>

#include "foundation/KFData.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFXMLPropertyList.h"
#include "game/world/DataTable.h"
#include "game/world/Tile.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"

namespace {

const char* kTilePrefix = "tile-";

KFString tileKey(s64 number) {
    return KFString::stringWithFormat("tile-%lld", static_cast<long long>(number));
}

// The number of a "tile-<n>" key; false for any other key.
bool tileNumber(KFObject* key, s64* number) {
    // The 5 below is the length of "tile-", so "tile-12" gives 12. The number is left untouched
    // when the result is false.
    KFString text = key->description();
    if (!text.hasPrefix(kTilePrefix))
        return false;
    *number = text.substringFromIndex(5).intValue();
    return true;
}

// The limits are symmetric, −2147483647 to 2147483647; anything beyond them becomes the nearer
// one.
s32 clampedInt(s64 value) {
    return value < -0x7fffffff ? -0x7fffffff : value > 0x7fffffff ? 0x7fffffff : s32(value);
}

// TMX keeps every tile property as text, and readers take it for a decimal number: a yes/no
// is written as 1 or 0, so that a wall stays a wall when the map is read back.
KFString tmxValueText(const KFObject* value) {
    const KFValue* number = dynamic_cast<const KFValue*>(value);
    const char* code = number ? number->typeEncoding() : nullptr;
    if (value->objectType() == KFObjectTypeNumber && code && code[0] == 'b')
        return value->boolValue() ? "1" : "0";
    return value->description();
}

// Tiled writes yes/no properties as "true" and "false"; any other text is a decimal number,
// 0 when it is none.
double tmxValueNumber(const char* text) {
    // A property without a value counts as 0 and is still stored under its name. The words must
    // match exactly: "True" reaches strtod and gives 0, while "12px" gives 12.
    if (!text || strcmp(text, "false") == 0)
        return 0.0;
    if (strcmp(text, "true") == 0)
        return 1.0;
    return strtod(text, nullptr);
}

// `into` receives every entry of `from`, dictionaries merging key by key. A deep copy goes
// in, so that later merges never change a dictionary that another holder shares.
void mergeDeepCopy(KFDictionary* into, const KFDictionary* from) {
    into->addEntriesFromDictionary(KFRef<KFDictionary>::adopt(from->deepCopy()), true);
}

// The entries under "tile-<g>" for g in [oldFirst, oldLast] renamed to g − oldFirst + newFirst,
// all at once, so that no entry replaces one that has yet to move.
KFRef<KFDictionary> movedTileKeys(const KFDictionary& properties, s64 oldFirst, s64 oldLast, s64 newFirst) {
    auto moved = KFRef<KFDictionary>::adopt(new KFDictionary(properties.count() + 1));
    KFArray keys = properties.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* key = keys.objectAtIndex(i);
        s64 gid = 0;
        // A moved entry wins over one that stays, whichever comes first: it overwrites here, and
        // the branch below leaves a taken key alone. Moving ids 1 to 4 up to 6 turns "tile-4" into
        // "tile-9", and an old "tile-9" from outside the range is dropped.
        if (tileNumber(key, &gid) && gid >= oldFirst && gid <= oldLast) {
            moved->setObjectForKey(properties.objectForKey(key), tileKey(gid - oldFirst + newFirst));
        } else if (!moved->objectForKey(key)) {
            moved->setObjectForKey(properties.objectForKey(key), key);
        }
    }
    return moved;
}

} // namespace

TileSet::TileSet()
    : mImage(""), mStatedImageWidth(0), mStatedImageHeight(0), mName("Untitled"), mFirstGid(1), mLastGid(1),
      mTileWidth(16), mTileHeight(16), mColumns(0), mRows(0), mTiles(nullptr), mScrolls(false),
      mVerticalScrollSpeed(0.0f), mHorizontalScrollSpeed(0.0f) {}

TileSet::TileSet(const KFDictionary& state, const KFString& path) : TileSet() {
    // The path has to be set before restoreState, which may load an external file relative to it.
    // The cast is there because the lookups take a non-const dictionary; restoreState puts nothing
    // into it.
    mMapPath = path;
    restoreState(const_cast<KFDictionary*>(&state));
}

TileSet::TileSet(TiXmlElement* element, const KFString& path) : TileSet() {
    mMapPath = path;
    if (!element)
        return;
    const char* name = element->Attribute("name");
    mName = name ? name : "";
    int firstGid = 0;
    element->QueryIntAttribute("firstgid", &firstGid);
    // A missing "firstgid" leaves 0, which setRange raises to 1. The range starts empty and grows
    // when readTMX knows the grid.
    setRange(firstGid, 0);
    const char* source = element->Attribute("source");
    mSource = source ? source : "";
    if (mSource.length() == 0) {
        readTMX(element);
        return;
    }
    if (mName.length() == 0)
        mName = mSource.stringByDeletingPathExtension();
    // The first id and the name come from the map's element; readTMX takes neither from the
    // external file, so one file can serve maps that give it different ids.
    readExternalTileSet();
}

KFString TileSet::name() const {
    return mName;
}

u32 TileSet::gidCount() const {
    // An empty range has its last id one below the first, which gives 0 here; ids 1 to 4 give 4.
    return mLastGid >= mFirstGid ? u32(mLastGid) - mFirstGid + 1 : 0;
}

bool TileSet::containsGid(u32 gid) const {
    return gid >= mFirstGid && gid <= mLastGid;
}

Tile* TileSet::tileForGid(u32 gid) const {
    if (!containsGid(gid) || !mTiles)
        return nullptr;
    return static_cast<Tile*>(mTiles->objectAtIndex(gid - mFirstGid));
}

KGTexture* TileSet::texture() const {
    // Tile maps address the picture as a whole texture and may repeat it.
    return KGTexture::textureNamedAlone(mImage);
}

KFSize TileSet::textureSize() const {
    KGTexture* image = texture();
    return image ? image->size() : KFMakeSize(0, 0);
}

// An image that cannot be loaded measures 0 × 0.
KFSize TileSet::imageSize() const {
    KFSize size = textureSize();
    // A loaded image outranks the size a file claims: if the map says 256 × 256 and the picture is
    // 128 × 128, the result is 128 × 128. The claimed size is used when no picture can be
    // measured.
    if (size.width > 0.0f && size.height > 0.0f)
        return size;
    return KFMakeSize(float(mStatedImageWidth), float(mStatedImageHeight));
}

// Within 2^30, so that the size in points turns back into a 32-bit int wherever it is used.
void TileSet::setStatedImageSize(s64 width, s64 height) {
    const s64 largest = s64(1) << 30;
    mStatedImageWidth = s32(width < 0 ? 0 : width > largest ? largest : width);
    mStatedImageHeight = s32(height < 0 ? 0 : height > largest ? largest : height);
}

KFDictionary TileSet::tileProperties() const {
    return mTileProperties;
}

// The first id is kept within 1 to 65535 and the last within the first − 1 (an empty
// range) to 65535, computed in 64 bits so that no grid wraps it.
void TileSet::setRange(s64 firstGid, s64 tileCount) {
    // First id 100 with 8 tiles covers 100 to 107. First id 65530 with 20 tiles stops at 65535 and
    // keeps 6 ids. A count of 0 with first id 1 gives a last id of 0, which still fits the
    // unsigned type.
    s64 first = firstGid < 1 ? 1 : firstGid > s64(kMaximumGid) ? s64(kMaximumGid) : firstGid;
    s64 last = first + (tileCount > 0 ? tileCount : 0) - 1;
    mFirstGid = u16(first);
    mLastGid = u16(last > s64(kMaximumGid) ? s64(kMaximumGid) : last);
}

// No tile size below 1 divides an image: such a set has no grid.
void TileSet::setGrid(s64 imageWidth, s64 imageHeight) {
    bool divisible = mTileWidth >= 1 && mTileHeight >= 1 && imageWidth > 0 && imageHeight > 0;
    // Whole tiles only: an image 100 wide with tiles of 16 has 6 columns, and the last 4 pixels
    // are unused. Each side is capped separately, so columns × rows can still pass 32 bits, and
    // callers multiply in 64.
    s64 columns = divisible ? imageWidth / mTileWidth : 0;
    s64 rows = divisible ? imageHeight / mTileHeight : 0;
    mColumns = s32(columns > s64(kMaximumGid) ? s64(kMaximumGid) : columns);
    mRows = s32(rows > s64(kMaximumGid) ? s64(kMaximumGid) : rows);
}

bool TileSet::setFirstGid(u16 newFirst) {
    KFSize size = imageSize();
    s32 oldColumns = mColumns;
    s32 oldRows = mRows;
    // The grid is taken anew from the image, so an image whose measured size no longer fits the
    // old grid causes a rebuild even when the first id stays the same.
    setGrid(s64(size.width), s64(size.height));
    s32 columns = mColumns;
    s32 rows = mRows;
    if (mFirstGid == newFirst && columns == oldColumns && rows == oldRows)
        return false;
    // The property keys still carry the old ids, so the old range must be saved before setRange
    // replaces it.
    s64 oldFirst = mFirstGid;
    s64 oldLast = mLastGid;
    mTiles.reset();
    setRange(newFirst, s64(columns) * rows);
    // The new first id is read from mFirstGid, not from newFirst, because setRange may have
    // adjusted it: 0 becomes 1.
    mStoredTileProperties = *movedTileKeys(mStoredTileProperties, oldFirst, oldLast, mFirstGid);
    mPlistTileProperties = *movedTileKeys(mPlistTileProperties, oldFirst, oldLast, mFirstGid);
    rebuildTileProperties();
    // Passing the current name keeps the stated image size and builds new tile records for the new
    // grid.
    setImage(mImage);
    return true;
}

bool TileSet::readXMLDocument(const KFString& path, TiXmlDocument* document) {
    if (path.isNull() || path.length() == 0)
        return false;
    auto bytes = KFRef<KFData>::adopt(KFData::dataWithContentsOfFile(path));
    return bytes && parseXMLDocument(bytes, document);
}

// An external set owns no ids until its file's image gives it some: a file that is missing or
// unreadable leaves it empty, whether a TMX map or a ".ktilemap" names it.
void TileSet::readExternalTileSet() {
    setRange(mFirstGid, 0);
    TiXmlDocument external = loadExternalDocument(mSource);
    readTMX(external.FirstChildElement("tileset"));
}

TiXmlDocument TileSet::loadExternalDocument(const KFString& source) {
    KFString path;
    // With a map path the source is taken relative to the map's folder: "maps/town.tmx" and
    // "sets/grass.tsx" give "maps/sets/grass.tsx". Without one it is looked up as a resource.
    if (mMapPath.length() == 0) {
        path = KFEnvironment::sharedEnvironment()->pathForResource(source);
    } else {
        path = mMapPath.stringByDeletingLastPathComponent().stringByAppendingPathComponent(source);
    }
    TiXmlDocument document;
    // A new, empty document is returned on failure, so nothing of a half-parsed one gets out.
    // readExternalTileSet then finds no "tileset" element, and readTMX returns at once for null.
    if (!readXMLDocument(path, &document))
        return TiXmlDocument();
    return document;
}

void TileSet::readTMX(TiXmlElement* element) {
    if (!element)
        return;
    // A missing attribute leaves the member as it was, so a set that states no tile size keeps the
    // 16 × 16 of the constructor.
    element->QueryIntAttribute("tilewidth", &mTileWidth);
    element->QueryIntAttribute("tileheight", &mTileHeight);
    for (TiXmlElement* tile = element->FirstChildElement("tile"); tile; tile = tile->NextSiblingElement("tile")) {
        int id = -1;
        tile->QueryIntAttribute("id", &id);
        TiXmlElement* properties = tile->FirstChildElement("properties");
        if (!properties)
            continue;
        auto values = KFRef<KFDictionary>::adopt(new KFDictionary(4));
        for (TiXmlElement* property = properties->FirstChildElement("property"); property;
             property = property->NextSiblingElement("property")) {
            const char* name = property->Attribute("name");
            const char* text = property->Attribute("value");
            if (!name)
                continue;
            values->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(tmxValueNumber(text))),
                                    KFString(name));
        }
        // TMX counts a set's tiles from 0: id 3 in a set whose first id is 10 is stored under
        // "tile-13". A later element with the same id replaces the earlier entry.
        mStoredTileProperties.setObjectForKey(values, tileKey(s64(mFirstGid) + id));
    }
    TiXmlElement* image = element->FirstChildElement("image");
    int width = 0;
    int height = 0;
    const char* source = nullptr;
    if (image) {
        image->QueryIntAttribute("width", &width);
        image->QueryIntAttribute("height", &height);
        source = image->Attribute("source");
    }
    // The order matters from here on. setImage needs the grid and the range to decide how many
    // records to make, and it clears the stated size when the image changes, so that size is set
    // after it.
    setGrid(width, height);
    setRange(mFirstGid, s64(mColumns) * mRows);
    setImage(source ? source : "");
    setStatedImageSize(width, height);
    if (source && source[0])
        loadTileSetPlist(source);
    rebuildTileProperties();
}

void TileSet::setImage(const KFString& name) {
    // The stated size belongs to the former image. Callers that know the new one set it after this
    // call.
    if (!name.isEqualToString(mImage))
        setStatedImageSize(0, 0);
    mImage = name;
    KGTexture* image = texture();
    KFSize size = image ? image->size() : KFMakeSize(0, 0);
    mTiles.reset();
    // Returning here also protects the divisions by the tile size further down.
    if (mTileWidth < 1 || mTileHeight < 1) {
        mColumns = 0;
        mRows = 0;
        setRange(mFirstGid, 0);
        return;
    }
    // A grid stated by the file is kept. Only when there is none is it worked out from the loaded
    // image, and the id range with it.
    if (s64(mColumns) * mRows <= 0) {
        setGrid(s64(size.width), s64(size.height));
        setRange(mFirstGid, s64(mColumns) * mRows);
    }
    // Never more records than ids, than the grid has places, or than the image really
    // holds: a grid claimed by a file for an image that is smaller, or missing, must not
    // make thousands of records for nothing.
    s64 held = s64(size.width) / mTileWidth * (s64(size.height) / mTileHeight);
    // With tiles of 16, a 64 × 32 image holds 4 × 2 = 8. If the file claims a 10 × 10 grid, 8
    // records are made while the range keeps its 100 ids, so the array can be shorter than
    // gidCount.
    s64 gridTiles = mColumns > 0 && mRows > 0 ? s64(mColumns) * mRows : 0;
    s64 records = s64(gidCount()) < gridTiles ? s64(gidCount()) : gridTiles;
    records = held < records ? held : records;
    if (records <= 0)
        return;
    mTiles = KFRef<KFArray>::adopt(new KFArray(u32(records)));
    for (s64 i = 0; i < records; i++) {
        // Tiles run along the rows: with 4 columns and tiles of 16, tile 5 is in column 1, row 1,
        // at (16, 16). The column count is above 0 here, since without a grid there are no records
        // to make.
        s32 column = s32(i % mColumns);
        s32 row = s32(i / mColumns);
        auto tile = KFRef<Tile>::adopt(new Tile());
        tile->setLayout(s32(i), mImage, clampedInt(s64(column) * mTileWidth), clampedInt(s64(row) * mTileHeight),
                        mTileWidth, mTileHeight, image);
        mTiles->addObject(tile);
    }
}

bool TileSet::isTileSetTable(const KFDictionary* plist) {
    return DataTable::isOfKind(plist, DataTable::KindTileSet, 0);
}

namespace {

// Names what a tile-set table holds that the engine does not read, so that a designer's typo
// ("tileProperty", a speed in words) is heard rather than read as nothing without a word.
void tellUnreadEntries(const DataTable& table, const KFDictionary* plist) {
    KFArray keys = plist->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFString key = keys.objectAtIndex(i)->description();
        KFObject* value = plist->objectForKey(keys.objectAtIndex(i));
        // These names must match what loadTileSetPlist reads. A key added there has to be added
        // here too, or it will be reported as never read.
        bool speed = key.isEqualToString("verticalScrollSpeed") || key.isEqualToString("horizontalScrollSpeed");
        if (speed && value->objectType() != KFObjectTypeNumber) {
            table.tell(key, "is no number of points a second: the tiles do not scroll that way");
        } else if (key.isEqualToString("tileProperties") && value->objectType() != KFObjectTypeDictionary) {
            table.tell(key, "is no dictionary of tiles: the set has no properties from it");
        } else if (!speed && !key.isEqualToString("tileProperties")) {
            table.tell(key, "is never read: a tile set's table holds \"tileProperties\", \"verticalScrollSpeed\" "
                            "and \"horizontalScrollSpeed\"");
        }
    }
}

} // namespace

void TileSet::loadTileSetPlist(const KFString& imageName) {
    // The table is named after the image, "grass.png" giving "grass.plist", and is looked up as a
    // resource, not relative to the map. Having no such file is normal and leaves the set without
    // these extras.
    KFString file = imageName.stringByDeletingPathExtension().stringByAppendingPathExtension("plist");
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(file);
    if (path.isNull())
        return;
    DataTable table(path, DataTable::KindTileSet);
    if (!table.isPresent())
        return;
    // A table that is there but is no tile-set table (cut, another file's bytes, another kind
    // of table) would open the map with no walls, doors or battle ground: the set keeps the
    // file's path, the map is not opened, and the file is named once. A table of its kind with
    // nothing the engine reads is a set with no properties.
    if (table.isRefused() || table.refuseIfOfAnotherKind(0)) {
        mDamagedTable = path;
        return;
    }
    // A table that was accepted clears the path an earlier refused one may have left.
    mDamagedTable = KFString();
    KFDictionary* plist = table.root();
    tellUnreadEntries(table, plist);
    KFObject* vertical = valueOfTypeForKey(plist, "verticalScrollSpeed", KFObjectTypeNumber);
    KFObject* horizontal = valueOfTypeForKey(plist, "horizontalScrollSpeed", KFObjectTypeNumber);
    mVerticalScrollSpeed = vertical ? vertical->floatValue() : 0.0f;
    mHorizontalScrollSpeed = horizontal ? horizontal->floatValue() : 0.0f;
    mScrolls = mVerticalScrollSpeed != 0.0f || mHorizontalScrollSpeed != 0.0f;
    // A sliding picture is read past its edge, so it has to repeat there. This is set for any set
    // with an accepted table, whether or not it scrolls.
    KGTexture* image = texture();
    if (image)
        image->setWrap(true, true);

    KFObject* entries = valueOfTypeForKey(plist, "tileProperties", KFObjectTypeDictionary);
    KFDictionary* list = static_cast<KFDictionary*>(entries);
    KFArray keys = list ? list->allKeys() : KFArray();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* key = keys.objectAtIndex(i);
        KFObject* value = list->objectForKey(key);
        s64 number = 0;
        bool tile = tileNumber(key, &number);
        if (!value || value->objectType() != KFObjectTypeDictionary) {
            table.leaveOut(key->description(), "a tile's properties are a dictionary");
            continue;
        }
        // Tiles are counted from 1 within the set: a lower number would land on another set's.
        if (tile && number < 1) {
            table.leaveOut(key->description(), "tiles are numbered from 1 along the rows (\"tile-1\")");
            continue;
        }
        // The table counts from 1, unlike TMX, so "tile-1" in a set whose first id is 10 becomes
        // "tile-10". Keys that are not tile keys are kept as they are.
        KFString stored = tile ? tileKey(number + mFirstGid - 1) : key->description();
        // A copy is stored because earlier entries may be merged into it, which must not change
        // the table's own dictionary.
        auto entry = KFRef<KFDictionary>::adopt(static_cast<KFDictionary*>(value)->deepCopy());
        // An entry can already be there from a table loaded before, or from another key with the
        // same number; the two are then joined instead of the new one simply replacing the old.
        KFObject* earlier = valueOfTypeForKey(&mPlistTileProperties, stored.cString(), KFObjectTypeDictionary);
        if (earlier)
            entry->addEntriesFromDictionary(static_cast<KFDictionary*>(earlier), false);
        mPlistTileProperties.setObjectForKey(entry, stored);
    }
}

// tileProperties returns the result built here, so this must run after any change to either
// source. The merged dictionary is built from deep copies and shares no nested dictionary with the
// two it came from.
void TileSet::rebuildTileProperties() {
    auto merged = KFRef<KFDictionary>::adopt(
        new KFDictionary(mStoredTileProperties.count() + mPlistTileProperties.count() + 1));
    mergeDeepCopy(merged, &mStoredTileProperties);
    mergeDeepCopy(merged, &mPlistTileProperties);
    mTileProperties = *merged;
}

void TileSet::writeTMX(TiXmlElement* mapElement) const {
    TiXmlElement tileset("tileset");
    tileset.SetAttribute("firstgid", mFirstGid);
    // An external set is written as a reference alone; its tile size, image and properties stay in
    // its own file.
    if (mSource.length() > 0) {
        tileset.SetAttribute("source", mSource.cString());
        mapElement->InsertEndChild(tileset);
        return;
    }
    tileset.SetAttribute("name", mName.cString() ? mName.cString() : "");
    tileset.SetAttribute("tilewidth", mTileWidth);
    tileset.SetAttribute("tileheight", mTileHeight);
    // Just the map's own properties are written. Those of the property list are read from it again
    // at the next load, and writing the merged ones would copy them into the map.
    KFArray keys = mStoredTileProperties.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        s64 gid = 0;
        KFObject* values = mStoredTileProperties.objectForKey(keys.objectAtIndex(i));
        if (!tileNumber(keys.objectAtIndex(i), &gid) || values->objectType() != KFObjectTypeDictionary)
            continue;
        TiXmlElement tile("tile");
        // This reverses readTMX: "tile-13" in a set whose first id is 10 is written as id 3.
        tile.SetAttribute("id", clampedInt(gid - mFirstGid));
        TiXmlElement properties("properties");
        KFDictionary* dictionary = static_cast<KFDictionary*>(values);
        KFArray names = dictionary->allKeys();
        for (u32 k = 0; k < names.count(); k++) {
            TiXmlElement property("property");
            property.SetAttribute("name", names.objectAtIndex(k)->description().cString());
            property.SetAttribute("value", tmxValueText(dictionary->objectForKey(names.objectAtIndex(k))).cString());
            properties.InsertEndChild(property);
        }
        // InsertEndChild stores a copy, so each element must be complete before it is inserted,
        // and these local ones may then go out of scope.
        tile.InsertEndChild(properties);
        tileset.InsertEndChild(tile);
    }
    KFSize size = imageSize();
    TiXmlElement image("image");
    image.SetAttribute("source", mImage.cString() ? mImage.cString() : "");
    image.SetAttribute("width", int(size.width));
    image.SetAttribute("height", int(size.height));
    tileset.InsertEndChild(image);
    mapElement->InsertEndChild(tileset);
}

void TileSet::restoreState(KFDictionary* state) {
    if (!state)
        return;
    if (KFObject* name = valueOfTypeForKey(state, "name", KFObjectTypeString))
        mName = *static_cast<KFString*>(name);
    if (KFObject* first = valueOfTypeForKey(state, "firstGID", KFObjectTypeNumber)) {
        // The first id is restored early because the property keys below and an external file's
        // tiles are numbered from it.
        s64 gid = first->longLongValue();
        mFirstGid = u16(gid < 1 ? 1 : gid > s64(kMaximumGid) ? s64(kMaximumGid) : gid);
    }
    // For an external set nothing else in the state is read: the tile size, image and properties
    // come from the file.
    if (KFObject* source = valueOfTypeForKey(state, "source", KFObjectTypeString)) {
        mSource = *static_cast<KFString*>(source);
        readExternalTileSet();
        return;
    }
    if (KFObject* width = valueOfTypeForKey(state, "tileWidth", KFObjectTypeNumber))
        mTileWidth = clampedInt(width->longLongValue()) < 1 ? 1 : clampedInt(width->longLongValue());
    if (KFObject* height = valueOfTypeForKey(state, "tileHeight", KFObjectTypeNumber))
        mTileHeight = clampedInt(height->longLongValue()) < 1 ? 1 : clampedInt(height->longLongValue());
    if (KFObject* tiles = valueOfTypeForKey(state, "tiles", KFObjectTypeDictionary)) {
        mStoredTileProperties.removeAllObjects();
        KFDictionary* list = static_cast<KFDictionary*>(tiles);
        KFArray keys = list->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            KFObject* key = keys.objectAtIndex(i);
            // Keys in a saved state count from 0 within the set: "tile-3" with first id 10 becomes
            // "tile-13". The 5 skips "tile-".
            s64 number = key->description().substringFromIndex(5).intValue();
            mStoredTileProperties.setObjectForKey(list->objectForKey(key), tileKey(s64(mFirstGid) + number));
        }
    }
    if (KFObject* image = valueOfTypeForKey(state, "image", KFObjectTypeDictionary)) {
        KFDictionary* description = static_cast<KFDictionary*>(image);
        KFObject* width = valueOfTypeForKey(description, "width", KFObjectTypeNumber);
        KFObject* height = valueOfTypeForKey(description, "height", KFObjectTypeNumber);
        s64 imageWidth = width ? width->longLongValue() : 0;
        s64 imageHeight = height ? height->longLongValue() : 0;
        // The same order as in readTMX: grid and range before setImage, and the stated size after
        // it, since a change of image clears it.
        setGrid(imageWidth, imageHeight);
        setRange(mFirstGid, s64(mColumns) * mRows);
        if (KFObject* source = valueOfTypeForKey(description, "source", KFObjectTypeString)) {
            setImage(*static_cast<KFString*>(source));
            loadTileSetPlist(*static_cast<KFString*>(source));
        }
        setStatedImageSize(imageWidth, imageHeight);
    }
    rebuildTileProperties();
}

KFDictionary TileSet::stateDictionary() const {
    KFDictionary state = KFObject::stateDictionary();
    state.setStringForKey(mName, KFString("name"));
    state.setIntForKey(mFirstGid, KFString("firstGID"));
    // restoreState reads no more than this for an external set, so nothing else is saved.
    if (mSource.length() > 0) {
        state.setStringForKey(mSource, KFString("source"));
        return state;
    }
    state.setIntForKey(mTileWidth, KFString("tileWidth"));
    state.setIntForKey(mTileHeight, KFString("tileHeight"));
    auto tiles = KFRef<KFDictionary>::adopt(new KFDictionary(mStoredTileProperties.count() + 1));
    KFArray keys = mStoredTileProperties.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        s64 gid = 0;
        // Ids are saved relative to the first one, "tile-13" with first id 10 as "tile-3", the
        // form restoreState expects. Keys that name no tile are left out, and so are the property
        // list's entries, which are loaded again with the image.
        if (tileNumber(keys.objectAtIndex(i), &gid))
            tiles->setObjectForKey(mStoredTileProperties.objectForKey(keys.objectAtIndex(i)), tileKey(gid - mFirstGid));
    }
    state.setObjectForKey(tiles, KFString("tiles"));
    KFSize size = imageSize();
    auto image = KFRef<KFDictionary>::adopt(new KFDictionary(4));
    image->setStringForKey(mImage, KFString("source"));
    image->setIntForKey(int(size.width), KFString("width"));
    image->setIntForKey(int(size.height), KFString("height"));
    state.setObjectForKey(image, KFString("image"));
    return state;
}

KFString TileSet::className() const {
    return "TileSet";
}

TileSet::~TileSet() {}
