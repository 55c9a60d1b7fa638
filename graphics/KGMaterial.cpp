#include "graphics/KGMaterial.h"

#include "foundation/KFDictionary.h"
#include "graphics/KGTexture.h"

namespace {

// Indices into the render state's source and destination factor tables.
const char* const kSourceNames[] = {
    "zero",           "one",    "dColor",        "oneMinusDColor", "sAlphaSaturation", "sAlpha",
    "oneMinusSAlpha", "dAlpha", "oneMinusDAlpha"};
const char* const kDestinationNames[] = {
    "zero", "one", "sColor", "oneMinusSColor", "sAlpha", "oneMinusSAlpha", "dAlpha", "oneMinusDAlpha"};
const u32 kSourceCount = sizeof(kSourceNames) / sizeof(kSourceNames[0]);
const u32 kDestinationCount = sizeof(kDestinationNames) / sizeof(kDestinationNames[0]);

const u32 kDefaultSource = 1;      // one
const u32 kDefaultDestination = 5; // one minus source alpha: premultiplied blending

KFDictionary* materialCache() {
    static KFDictionary* cache = new KFDictionary();
    return cache;
}

KFString modeName(const char* const* names, u32 count, u32 mode) {
    if (mode < count)
        return KFString(names[mode]);
    return KFString::stringWithFormat("%u", mode);
}

// An unknown name leaves the mode as it was.
void findMode(KFDictionary* dictionary, const char* key, const char* const* names, u32 count, u32* mode) {
    KFObject* value = dictionary->objectForKey(key);
    if (!value)
        return;
    KFString name = value->description();
    for (u32 i = 0; i < count; i++) {
        if (name.isEqualToCString(names[i])) {
            *mode = i;
            return;
        }
    }
}

KFString textureNameIn(KFDictionary* dictionary) {
    KFObject* value = dictionary ? dictionary->objectForKey("textureName") : nullptr;
    return value ? value->description() : KFString();
}

KGMaterial* cachedOrAdded(KGMaterial* made) {
    // The cache keeps the only reference; the caller borrows it.
    auto held = KFRef<KGMaterial>::adopt(made);
    materialCache()->setObjectForKey(held, KFRef<KFString>::adopt(new KFString(made->key())));
    return made;
}

} // namespace

KGMaterial::KGMaterial()
    : mSourceBlendMode(kDefaultSource), mDestinationBlendMode(kDefaultDestination),
      mKey("") {}

KFString KGMaterial::keyFor(const KFString& textureName, u32 sourceMode, u32 destinationMode) {
    KFString name = (textureName.isNull() || textureName.length() == 0) ? KFString("NULL") : textureName;
    return KFString::stringWithFormat("%s_%s_%s", name.cString(), sourceBlendModeName(sourceMode).cString(),
                                      destinationBlendModeName(destinationMode).cString());
}

KFString KGMaterial::sourceBlendModeName(u32 mode) {
    return modeName(kSourceNames, kSourceCount, mode);
}

KFString KGMaterial::destinationBlendModeName(u32 mode) {
    return modeName(kDestinationNames, kDestinationCount, mode);
}

// A texture made from pixels has no name, yet it is not the absence of a texture: keyed as
// "NULL" it would take over the textureless material (or be handed that one). Its address
// tells it apart; the cached material retains it, so the address is not reused while the key
// lives. The angle brackets keep the key apart from any file name a texture is loaded by.
KFString KGMaterial::textureKeyName(KGTexture* texture) {
    if (!texture)
        return KFString();
    KFString name = texture->name();
    if (!name.isNull() && name.length() > 0)
        return name;
    return KFString::stringWithFormat("<unnamed %p>", (void*)texture);
}

KGMaterial* KGMaterial::materialWithBlendModes(KGTexture* texture, u32 sourceMode, u32 destinationMode) {
    KFString key = keyFor(textureKeyName(texture), sourceMode, destinationMode);
    KGMaterial* material = static_cast<KGMaterial*>(materialCache()->objectForKey(key));
    if (material)
        return material;

    material = new KGMaterial();
    material->setTexture(texture);
    material->setSourceBlendMode(sourceMode);
    material->setDestinationBlendMode(destinationMode);
    material->mKey = key;
    return cachedOrAdded(material);
}

// The key is worked out from the dictionary before anything is built, so that a cached
// material does not cost a texture load.
KGMaterial* KGMaterial::materialForDictionary(KFDictionary* dictionary) {
    u32 source = kDefaultSource;
    u32 destination = kDefaultDestination;
    if (dictionary) {
        findMode(dictionary, "sourceBlendMode", kSourceNames, kSourceCount, &source);
        findMode(dictionary, "destinationBlendMode", kDestinationNames, kDestinationCount, &destination);
    }
    KFString key = keyFor(textureNameIn(dictionary), source, destination);
    KGMaterial* material = static_cast<KGMaterial*>(materialCache()->objectForKey(key));
    if (material)
        return material;

    material = new KGMaterial();
    if (dictionary)
        material->restoreState(dictionary);
    material->mKey = key;
    return cachedOrAdded(material);
}

u32 KGMaterial::hash() const {
    return mKey.hash();
}

bool KGMaterial::isEqual(const KFObject* other) const {
    const KGMaterial* material = dynamic_cast<const KGMaterial*>(other);
    return material && material->mKey.isEqualToString(mKey);
}

void KGMaterial::restoreState(KFDictionary* state) {
    if (!state)
        return;
    KFString name = textureNameIn(state);
    if (!name.isNull() && name.length() > 0)
        setTexture(KGTexture::textureNamed(name));
    findMode(state, "sourceBlendMode", kSourceNames, kSourceCount, &mSourceBlendMode);
    findMode(state, "destinationBlendMode", kDestinationNames, kDestinationCount, &mDestinationBlendMode);
}

KFDictionary KGMaterial::stateDictionary() const {
    KFDictionary state = KFObject::stateDictionary();
    if (mTexture)
        state.setStringForKey(mTexture->name(), "textureName");
    state.setStringForKey(sourceBlendModeName(mSourceBlendMode), "sourceBlendMode");
    state.setStringForKey(destinationBlendModeName(mDestinationBlendMode), "destinationBlendMode");
    return state;
}

KFString KGMaterial::className() const {
    return KFString("KGMaterial");
}

void KGMaterial::setTexture(KGTexture* texture) {
    mTexture = texture;
}

void KGMaterial::setSourceBlendMode(u32 mode) {
    mSourceBlendMode = mode;
}

void KGMaterial::setDestinationBlendMode(u32 mode) {
    mDestinationBlendMode = mode;
}

KGTexture* KGMaterial::texture() const {
    return mTexture;
}

u32 KGMaterial::sourceBlendMode() const {
    return mSourceBlendMode;
}

u32 KGMaterial::destinationBlendMode() const {
    return mDestinationBlendMode;
}

KGMaterial::~KGMaterial() {}
