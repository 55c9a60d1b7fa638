/*
 * Holds one grid of tile ids and moves it between memory, a TMX element and a state dictionary. A
 * reader sizes the grid before filling it: setSize gives zeroed cells, so data that is short or
 * not understood leaves 0 in the cells it does not reach. Loops over the grid run to mWidth times
 * mHeight, so these must agree with the allocation behind mTiles. Only setTileAt tells the
 * delegate of a change; after bulk loading or renumbering the caller has to drop copies of the
 * cells itself.
 */
#include "game/world/TileLayer.h"

#include <tinyxml.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "game/world/TileLayerDelegate.h"

namespace {

u32 readLittleEndian(const u8* bytes, u32 size) {
    // The lowest byte comes first: 0x34, 0x12 gives 0x1234. The size must not pass 4, since a
    // shift of 32 bits or more is undefined; the callers pass 1, 2 or 4.
    u32 value = 0;
    for (u32 i = 0; i < size; i++)
        value |= u32(bytes[i]) << (8 * i);
    return value;
}

// Inflates a zlib (or, with gzip set, a gzip) stream into at most `capacity` bytes and
// answers how many came out: a stream that ends early or breaks gives what it gave so far.
u32 inflateInto(const KFData* input, bool gzip, u8* output, u32 capacity) {
    z_stream stream;
    // Null allocator fields make zlib use its default allocator, and inflateInit2 reads them, so
    // the clearing must come first. Adding 16 to the window bits makes zlib expect a gzip header
    // in place of a zlib one.
    memset(&stream, 0, sizeof(stream));
    if (inflateInit2(&stream, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK)
        return 0;
    stream.next_in = static_cast<Bytef*>(input->bytes());
    stream.avail_in = input->length();
    stream.next_out = output;
    stream.avail_out = capacity;
    // Ends when the output is full or at any result but Z_OK, which covers the end of the stream,
    // input that has run out and broken data alike.
    while (stream.avail_out > 0) {
        int result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK)
            break;
    }
    u32 produced = u32(stream.total_out);
    inflateEnd(&stream);
    return produced;
}

// The cells of a base64 text, plain or compressed: each is a 32-bit little-endian id of
// which the low 16 bits are kept (the high bits are the editors' flip flags). Cells the
// bytes do not reach stay as they are (0).
void decodeBase64Cells(const char* text, const char* compression, u16* cells, u32 count) {
    auto bytes = KFRef<KFData>::adopt(KFData::dataWithBase64String(KFString(text)));
    if (!bytes)
        return;
    const u8* source = static_cast<const u8*>(bytes->bytes());
    u32 length = bytes->length();
    u8* inflated = nullptr;
    bool zlib = strcmp(compression, "zlib") == 0;
    if (zlib || strcmp(compression, "gzip") == 0) {
        // Never more than the layer can hold: a small bomb cannot make a large buffer.
        inflated = static_cast<u8*>(malloc(size_t(count) * 4 + 1));
        // If the allocation failed the length is 0, so the null source is never read.
        length = inflated ? inflateInto(bytes, !zlib, inflated, count * 4) : 0;
        source = inflated;
    } else if (compression[0] != '\0') {
        // Bytes in an unknown compression are not ids, so none are taken.
        length = 0;
    }
    // A trailing part of a cell is dropped and surplus cells are ignored: for 4 cells, 10 bytes
    // give 10 / 4 = 2 ids and 40 bytes give 4.
    u32 available = length / 4 < count ? length / 4 : count;
    for (u32 i = 0; i < available; i++)
        cells[i] = u16(readLittleEndian(source + 4 * i, 4));
    free(inflated);
}

// Comma-separated decimal ids; white space around them is allowed. Each keeps its low 16
// bits, computed without overflow however long the digits run.
void decodeCSVCells(const char* text, u16* cells, u32 count) {
    u32 index = 0;
    const char* p = text;
    while (*p && index < count) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            p++;
        // A field without digits counts as 0 and still takes a cell, which keeps the later ids in
        // place: 5,,7 fills 5, 0, 7.
        u32 value = 0;
        // Masking at each digit gives the same low 16 bits as masking the whole number: 65537 goes
        // 6, 65, 655, 6553 and then 65537 & 0xFFFF = 1.
        while (*p >= '0' && *p <= '9')
            value = (value * 10u + u32(*p++ - '0')) & 0xFFFFu;
        cells[index++] = u16(value);
        // Whatever else follows the digits is skipped up to the comma, so 12x,3 reads as 12 and 3.
        while (*p && *p != ',')
            p++;
        if (*p == ',')
            p++;
    }
}

} // namespace

// The delegate is a plain pointer that the layer does not own; TileMap sets it back to null before
// it lets go of its layers.
TileLayer::TileLayer()
    : mName("Untitled"), mVisible(true), mOpacity(1.0f), mTiles(nullptr), mWidth(0), mHeight(0),
      mDelegate(nullptr) {}

// The cast is there because restoreState takes a non-const dictionary, though it only looks up
// keys in it.
TileLayer::TileLayer(const KFDictionary& state) : TileLayer() {
    restoreState(const_cast<KFDictionary*>(&state));
}

TileLayer::TileLayer(TiXmlElement* element) : TileLayer() {
    if (!element)
        return;
    if (const char* name = element->Attribute("name"))
        mName = name;
    // TinyXML leaves the variable alone when the attribute is missing, so a layer without a width
    // or height gets no cells.
    int width = 0;
    int height = 0;
    element->QueryIntAttribute("width", &width);
    element->QueryIntAttribute("height", &height);
    setSize(width, height);
    int visible = 1;
    if (element->QueryIntAttribute("visible", &visible) == TIXML_SUCCESS)
        mVisible = visible != 0;
    float opacity = 1.0f;
    if (element->QueryFloatAttribute("opacity", &opacity) == TIXML_SUCCESS)
        mOpacity = opacity;
    // Must follow setSize, which allocates the cells filled here and fixes their count.
    readTMXData(element->FirstChildElement("data"));
}

void TileLayer::readTMXData(TiXmlElement* data) {
    u32 count = u32(mWidth) * u32(mHeight);
    if (!data || count == 0)
        return;
    const char* text = data->GetText();
    const char* encoding = data->Attribute("encoding");
    const char* compression = data->Attribute("compression");
    if (!text)
        return;
    // A missing encoding is read as base64. CSV marked as compressed, or any other encoding,
    // leaves the cells at 0.
    if (!encoding || strcmp(encoding, "base64") == 0) {
        decodeBase64Cells(text, compression ? compression : "", mTiles, count);
    } else if (strcmp(encoding, "csv") == 0 && !compression) {
        decodeCSVCells(text, mTiles, count);
    }
}

KFString TileLayer::name() const {
    return mName;
}

void TileLayer::setName(const KFString& name) {
    mName = name;
}

bool TileLayer::isCollisionLayer() const {
    return mName.lowercaseString().hasPrefix("collision");
}

bool TileLayer::setSize(s64 width, s64 height) {
    free(mTiles);
    mTiles = nullptr;
    mWidth = 0;
    mHeight = 0;
    // Each side is checked before the product, so the multiplication sees at most 2^20 * 2^20 =
    // 2^40 and cannot overflow. The old cells are already gone, so a refused size leaves an empty
    // layer.
    if (width < 0 || height < 0 || width > s64(kMaximumCells) || height > s64(kMaximumCells) ||
        width * height > s64(kMaximumCells))
        return false;
    // A size such as 5 by 0 is accepted with mTiles null; the cell count is then 0 and no loop
    // touches the pointer.
    if (width * height > 0) {
        mTiles = static_cast<u16*>(calloc(size_t(width * height), sizeof(u16)));
        if (!mTiles)
            return false;
    }
    // Set only once the cells exist, so a failed allocation leaves 0 by 0.
    mWidth = s32(width);
    mHeight = s32(height);
    return true;
}

void TileLayer::setTileData(const void* bytes, u32 count) {
    u32 cells = u32(mWidth) * u32(mHeight);
    if (cells == 0 || !bytes || count % cells != 0)
        return;
    // With 4 cells, 8 bytes mean 2 per cell. A count of 0 passes the remainder test but gives 0
    // per cell and is refused below.
    u32 bytesPerCell = count / cells;
    if (bytesPerCell != 1 && bytesPerCell != 2 && bytesPerCell != 4)
        return;
    const u8* source = static_cast<const u8*>(bytes);
    for (u32 i = 0; i < cells; i++)
        mTiles[i] = u16(readLittleEndian(source + i * bytesPerCell, bytesPerCell));
}

void TileLayer::remapTiles(u16 newFirst, u16 newLast, u16 newColumns, u16 oldFirst, u16 oldLast,
                           u16 oldColumns) {
    u32 cells = u32(mWidth) * u32(mHeight);
    for (u32 i = 0; i < cells; i++)
        mTiles[i] = remappedGid(mTiles[i], newFirst, newLast, newColumns, oldFirst, oldLast, oldColumns);
}

u16 TileLayer::remappedGid(u16 v, u16 newFirst, u16 newLast, u16 newColumns, u16 oldFirst, u16 oldLast,
                           u16 oldColumns) {
    // The difference may wrap, and the sum wraps back: if the last id moves from 6 to 4, 7 becomes
    // 7 + 65534 = 5 in 16 bits.
    if (v > oldLast)
        return u16(v + u16(newLast - oldLast));
    if (v < oldFirst)
        return v;
    // Keeps the tile's row and column in the picture. With ids 1 to 4 in 2 columns becoming 1 to 6
    // in 3 columns, id 4 has local 3, row 1, column 1, and becomes 1 + 1 * 3 + 1 = 5.
    u16 local = u16(v - oldFirst);
    u16 row = oldColumns ? u16(local / oldColumns) : 0;
    u16 column = u16(local - row * oldColumns);
    return u16(newFirst + row * newColumns + column);
}

void TileLayer::replaceTiles(const std::vector<u16>& table) {
    u32 cells = u32(mWidth) * u32(mHeight);
    // A table of 65536 entries has a place for every 16-bit id, so cells need no check of their
    // own; a shorter table changes nothing.
    for (u32 i = 0; table.size() > 0xFFFF && i < cells; i++)
        mTiles[i] = table[mTiles[i]];
}

void TileLayer::markTiles(std::vector<bool>* present) const {
    u32 cells = u32(mWidth) * u32(mHeight);
    for (u32 i = 0; present->size() > 0xFFFF && i < cells; i++)
        (*present)[mTiles[i]] = true;
}

void TileLayer::setTileAt(u16 gid, int x, int y) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    mTiles[x + y * mWidth] = gid;
    // Told after the cell is stored, so a delegate that reads the layer again sees the new id.
    if (mDelegate)
        mDelegate->tileChanged(this, x, y);
}

u16 TileLayer::tileAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    return mTiles[x + y * mWidth];
}

void TileLayer::writeTMX(TiXmlElement* mapElement) const {
    TiXmlElement layer("layer");
    layer.SetAttribute("name", mName.cString() ? mName.cString() : "");
    layer.SetAttribute("visible", mVisible ? 1 : 0);
    // Left out at 1, which is what the constructor assumes when the attribute is missing.
    if (mOpacity != 1.0f)
        layer.SetDoubleAttribute("opacity", mOpacity);
    layer.SetAttribute("width", mWidth);
    layer.SetAttribute("height", mHeight);

    u32 cells = u32(mWidth) * u32(mHeight);
    // The extra byte keeps the request above 0 for a layer without cells, so null can only mean
    // failure.
    u8* bytes = static_cast<u8*>(malloc(size_t(cells) * 4 + 1));
    for (u32 i = 0; bytes && i < cells; i++) {
        u16 gid = mTiles[i];
        bytes[4 * i] = u8(gid);
        bytes[4 * i + 1] = u8(gid >> 8);
        bytes[4 * i + 2] = 0;
        bytes[4 * i + 3] = 0;
    }
    auto data = KFRef<KFData>::adopt(new KFData(bytes, bytes ? cells * 4 : 0, true));
    TiXmlElement dataElement("data");
    dataElement.SetAttribute("encoding", "base64");
    dataElement.InsertEndChild(TiXmlText("   "));
    KFString text = data->base64String();
    dataElement.InsertEndChild(TiXmlText(text.cString() ? text.cString() : ""));
    // InsertEndChild adds a copy, so each element must be complete before it goes into its parent.
    layer.InsertEndChild(dataElement);
    mapElement->InsertEndChild(layer);
}

void TileLayer::restoreState(KFDictionary* state) {
    if (!state)
        return;
    KFObject* value = state->objectForKey("name");
    if (value && value->objectType() == KFObjectTypeString)
        mName = *static_cast<KFString*>(value);
    value = state->objectForKey("isVisible");
    if (value && value->objectType() == KFObjectTypeNumber)
        mVisible = value->boolValue();
    value = state->objectForKey("opacity");
    if (value && value->objectType() == KFObjectTypeNumber)
        mOpacity = value->floatValue();
    // A size of another type counts as missing: the other side keeps the layer's own.
    KFObject* width = state->objectForKey("width");
    KFObject* height = state->objectForKey("height");
    width = width && width->objectType() == KFObjectTypeNumber ? width : nullptr;
    height = height && height->objectType() == KFObjectTypeNumber ? height : nullptr;
    // Resizing clears the cells, so it is done only if the state names a side; the side not named
    // keeps its present value.
    if (width || height)
        setSize(width ? width->longLongValue() : mWidth, height ? height->longLongValue() : mHeight);
    // Read after the size, because setTileData works out the bytes per cell from the number of
    // cells.
    value = state->objectForKey("data");
    if (value && value->objectType() == KFObjectTypeData) {
        KFData* data = static_cast<KFData*>(value);
        setTileData(data->bytes(), data->length());
    } else if (value && value->objectType() == KFObjectTypeString) {
        auto data = KFRef<KFData>::adopt(KFData::dataWithBase64String(*static_cast<KFString*>(value)));
        if (data)
            setTileData(data->bytes(), data->length());
    }
}

KFDictionary TileLayer::stateDictionary() const {
    KFDictionary state = KFObject::stateDictionary();
    state.setStringForKey(mName, KFString("name"));
    state.setBoolForKey(mVisible, KFString("isVisible"));
    state.setFloatForKey(mOpacity, KFString("opacity"));
    state.setIntForKey(mWidth, KFString("width"));
    state.setIntForKey(mHeight, KFString("height"));

    u32 cells = u32(mWidth) * u32(mHeight);
    u16 largest = 0;
    for (u32 i = 0; i < cells; i++)
        largest = mTiles[i] > largest ? mTiles[i] : largest;
    // No width is stored, as setTileData finds it from the length: 10 cells with largest id 255
    // take 10 bytes, and with 256 they take 20.
    u32 bytesPerCell = largest < 256 ? 1 : 2;
    u8* bytes = static_cast<u8*>(malloc(size_t(cells) * bytesPerCell + 1));
    for (u32 i = 0; bytes && i < cells; i++) {
        bytes[i * bytesPerCell] = u8(mTiles[i]);
        if (bytesPerCell == 2)
            bytes[i * bytesPerCell + 1] = u8(mTiles[i] >> 8);
    }
    state.setObjectForKey(KFRef<KFData>::adopt(new KFData(bytes, bytes ? cells * bytesPerCell : 0, true)),
                          KFString("data"));
    return state;
}

KFString TileLayer::className() const {
    return "TileLayer";
}

TileLayer::~TileLayer() {
    free(mTiles);
}
