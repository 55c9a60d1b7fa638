#pragma once
// KGMaterial: a texture with the pair of blend factors it is drawn with. Particle effects
// name their material in their files and the particle manager draws each material's
// particles in one batch. Materials are shared through a process-wide cache; two are equal
// when their cache keys are.
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KGTexture;

class KGMaterial : public KFObject {
public:
    KGMaterial();

    // The cached material for the texture and both blend modes, made on first request; the
    // result belongs to the cache.
    static KGMaterial* materialWithBlendModes(KGTexture* texture, u32 sourceMode, u32 destinationMode);
    // The same from an archive dictionary ("textureName", "sourceBlendMode",
    // "destinationBlendMode"); the key counts both modes, so another pair of modes gets its
    // own material.
    static KGMaterial* materialForDictionary(KFDictionary* dictionary);
    // "%s_%s_%s" of the texture's name (or "NULL") and the two blend-mode names.
    static KFString keyFor(const KFString& textureName, u32 sourceMode, u32 destinationMode);
    // What stands for the texture in a key: its name, for a texture without one a name made
    // from its identity, and empty without a texture.
    static KFString textureKeyName(KGTexture* texture);
    // The names archives and keys use; an index outside the table gets its number.
    static KFString sourceBlendModeName(u32 mode);
    static KFString destinationBlendModeName(u32 mode);

    u32 hash() const override;
    bool isEqual(const KFObject* other) const override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    virtual void setTexture(KGTexture* texture);
    virtual void setSourceBlendMode(u32 mode);
    virtual void setDestinationBlendMode(u32 mode);
    virtual KGTexture* texture() const;
    virtual u32 sourceBlendMode() const;
    virtual u32 destinationBlendMode() const;

    KFString key() const { return mKey; }

    ~KGMaterial() override;

private:
    KFRef<KGTexture> mTexture;
    u32 mSourceBlendMode;
    u32 mDestinationBlendMode;
    KFString mKey;
};
