/*
 * Asks KGMaterial for materials by texture and blend modes, or by a state dictionary, and compares
 * the pointers, keys, textures and modes that come back. Both factories share one cache, so equal
 * requests must give the same object. Materials from the factories are not released here, while
 * those made with new belong to the test and are. Named textures are shared as well, so a test can
 * ask for a name again and expect the same pointer.
 */
#include <gtest/gtest.h>

#include "foundation/KFDictionary.h"
#include "graphics/KGMaterial.h"
#include "graphics/KGTexture.h"

// Textures here name images that do not exist: a material needs only the texture's name,
// and a texture that cannot load stays cached without pixels.

TEST(KGMaterial, KeyJoinsTextureNameAndBothBlendModeNames) {
    // The key is the texture's name, the source mode's name and the destination mode's name joined
    // by underscores. The two modes are looked up in separate tables: 4 is sAlphaSaturation as a
    // source but sAlpha as a destination. The source names end at 8 and the destination names at
    // 7, so 9 and 8 are the first indexes that appear as plain numbers.
    struct Case {
        const char* textureName; // null: no texture
        u32 source, destination;
        const char* key;
    } cases[] = {
        {"spark.png", 5, 5, "spark.png_sAlpha_oneMinusSAlpha"},
        {nullptr, 1, 5, "NULL_one_oneMinusSAlpha"},
        {"smoke.png", 2, 0, "smoke.png_dColor_zero"},
        {"smoke.png", 4, 4, "smoke.png_sAlphaSaturation_sAlpha"},
        {"smoke.png", 8, 7, "smoke.png_oneMinusDAlpha_oneMinusDAlpha"},
        // Past the ends of the tables the index itself stands in.
        {"smoke.png", 9, 8, "smoke.png_9_8"},
    };
    for (const Case& c : cases) {
        KGTexture* texture = c.textureName ? KGTexture::textureNamed(c.textureName) : nullptr;
        KGMaterial* material = KGMaterial::materialWithBlendModes(texture, c.source, c.destination);
        EXPECT_TRUE(material->key().isEqualToCString(c.key)) << material->key().cString();
        EXPECT_EQ(material->texture(), texture);
        EXPECT_EQ(material->sourceBlendMode(), c.source);
        EXPECT_EQ(material->destinationBlendMode(), c.destination);
        // Asking again with the same arguments must find the cached object, not make a second one
        // with an equal key.
        EXPECT_EQ(KGMaterial::materialWithBlendModes(texture, c.source, c.destination), material);
    }
}

// Textures made from pixels or from a render target have no name; each is still a texture
// of its own and must not take over, or be handed, the material without a texture.
TEST(KGMaterial, UnnamedTexturesAreKeyedByIdentityApartFromTheTexturelessMaterial) {
    KGTexture* first = new KGTexture();
    KGTexture* second = KGTexture::textureWithDeviceTexture(nullptr);
    KGMaterial* ofFirst = KGMaterial::materialWithBlendModes(first, 1, 5);
    // Asked for between the two unnamed textures, so a clash shows in either direction: a texture
    // keyed NULL before it would be handed back here, and one keyed NULL after it would get this
    // material.
    KGMaterial* textureless = KGMaterial::materialWithBlendModes(nullptr, 1, 5);
    KGMaterial* ofSecond = KGMaterial::materialWithBlendModes(second, 1, 5);
    EXPECT_EQ(textureless->texture(), nullptr);
    EXPECT_TRUE(textureless->key().isEqualToCString("NULL_one_oneMinusSAlpha"));
    EXPECT_EQ(ofFirst->texture(), first);
    EXPECT_EQ(ofSecond->texture(), second);
    EXPECT_NE(ofFirst, textureless);
    EXPECT_NE(ofSecond, textureless);
    EXPECT_NE(ofFirst, ofSecond);
    EXPECT_FALSE(ofFirst->isEqual(ofSecond));
    EXPECT_FALSE(ofFirst->key().hasPrefix(KFString("NULL"))) << ofFirst->key().cString();
    EXPECT_TRUE(ofFirst->key().hasSuffix(KFString("_one_oneMinusSAlpha"))) << ofFirst->key().cString();

    EXPECT_EQ(KGMaterial::materialWithBlendModes(first, 1, 5), ofFirst);
    KGMaterial* additive = KGMaterial::materialWithBlendModes(first, 1, 1);
    EXPECT_NE(additive, ofFirst);
    EXPECT_EQ(additive->texture(), first);
    // The cache keeps the textures alive, so their addresses stay theirs.
    EXPECT_EQ(first->retainCount(), 3);
    // Gives up the test's reference; of the three counted above, the other two belong to ofFirst
    // and additive.
    first->release();
    second->release();
}

TEST(KGMaterial, OtherBlendModesGetTheirOwnMaterialFromEitherFactory) {
    KGTexture* texture = KGTexture::textureNamed("flame.png");
    KGMaterial* additive = KGMaterial::materialWithBlendModes(texture, 1, 1);
    KGMaterial* blended = KGMaterial::materialWithBlendModes(texture, 1, 5);
    EXPECT_NE(additive, blended);

    KFDictionary first;
    first.setStringForKey("flame.png", "textureName");
    first.setStringForKey("one", "sourceBlendMode");
    first.setStringForKey("one", "destinationBlendMode");
    KFDictionary second;
    second.setStringForKey("flame.png", "textureName");
    second.setStringForKey("sAlpha", "sourceBlendMode");
    // As a source sAlpha is 5, and as a destination oneMinusSAlpha is 5 too, so this request
    // differs from the first only by its modes.
    second.setStringForKey("oneMinusSAlpha", "destinationBlendMode");
    KGMaterial* fromFirst = KGMaterial::materialForDictionary(&first);
    KGMaterial* fromSecond = KGMaterial::materialForDictionary(&second);
    EXPECT_EQ(fromFirst, additive);
    EXPECT_NE(fromSecond, fromFirst);
    EXPECT_EQ(fromSecond->sourceBlendMode(), 5u);
    EXPECT_EQ(fromSecond->destinationBlendMode(), 5u);
    EXPECT_TRUE(fromSecond->texture()->name().isEqualToCString("flame.png"));
    EXPECT_EQ(KGMaterial::materialForDictionary(&second), fromSecond);
}

TEST(KGMaterial, DictionaryModesMustNameTheirOwnSide) {
    // Each side falls back on its own: an unknown source ends as 1 and an unknown destination as
    // 5. So sColor with dColor gives 1 and 5, while the same names swapped give 2 and 2, and
    // nonsense with zero gives 1 but keeps the valid 0.
    struct Case {
        const char* source;
        const char* destination;
        u32 sourceMode, destinationMode;
    } cases[] = {
        // "sColor" is only a destination name, "dColor" only a source name.
        {"sColor", "dColor", 1, 5},
        {"dColor", "sColor", 2, 2},
        {"sAlphaSaturation", "dAlpha", 4, 6},
        {"nonsense", "zero", 1, 0},
    };
    for (const Case& c : cases) {
        KFDictionary state;
        state.setStringForKey(c.source, "sourceBlendMode");
        state.setStringForKey(c.destination, "destinationBlendMode");
        KGMaterial* material = new KGMaterial();
        material->restoreState(&state);
        EXPECT_EQ(material->sourceBlendMode(), c.sourceMode) << c.source;
        EXPECT_EQ(material->destinationBlendMode(), c.destinationMode) << c.destination;
        EXPECT_EQ(material->texture(), nullptr);
        material->release();
    }
}

TEST(KGMaterial, DictionaryWithoutTextureNameIsKeyedNull) {
    KFDictionary state;
    state.setStringForKey("zero", "destinationBlendMode");
    KGMaterial* material = KGMaterial::materialForDictionary(&state);
    EXPECT_TRUE(material->key().isEqualToCString("NULL_one_zero"));
    EXPECT_EQ(material->texture(), nullptr);
    EXPECT_EQ(KGMaterial::materialWithBlendModes(nullptr, 1, 0), material);
}

TEST(KGMaterial, EqualExactlyWhenKeysAreEqualWhateverTheTextures) {
    KGMaterial* a = new KGMaterial();
    KGMaterial* b = new KGMaterial();
    // Materials made with new do not get a key from their texture: after different textures are
    // set the two still compare equal, and must therefore have equal hashes.
    a->setTexture(KGTexture::textureNamed("one.png"));
    b->setTexture(KGTexture::textureNamed("two.png"));
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_EQ(a->hash(), b->hash());

    KGMaterial* cachedA = KGMaterial::materialWithBlendModes(KGTexture::textureNamed("one.png"), 1, 5);
    KGMaterial* cachedB = KGMaterial::materialWithBlendModes(KGTexture::textureNamed("two.png"), 1, 5);
    EXPECT_FALSE(cachedA->isEqual(cachedB));
    EXPECT_TRUE(cachedA->isEqual(cachedA));
    // Both have the same texture, yet the cached one has a key built from it and a does not.
    EXPECT_FALSE(cachedA->isEqual(a));
    EXPECT_EQ(cachedA->hash(), cachedA->key().hash());
    // The text equals cachedA's key, so only a check of the other object's class can tell them
    // apart.
    KFString notAMaterial("one.png_one_oneMinusSAlpha");
    EXPECT_FALSE(cachedA->isEqual(&notAMaterial));
    a->release();
    b->release();
}

TEST(KGMaterial, StateDictionaryRestoresTheSameMaterial) {
    KGMaterial* original = KGMaterial::materialWithBlendModes(KGTexture::textureNamed("glow.png"), 7, 3);
    KFDictionary state = original->stateDictionary();
    EXPECT_TRUE(static_cast<KFString*>(state.objectForKey("textureName"))->isEqualToCString("glow.png"));
    EXPECT_TRUE(static_cast<KFString*>(state.objectForKey("sourceBlendMode"))->isEqualToCString("dAlpha"));
    EXPECT_TRUE(static_cast<KFString*>(state.objectForKey("destinationBlendMode"))
                    ->isEqualToCString("oneMinusSColor"));
    EXPECT_EQ(KGMaterial::materialForDictionary(&state), original);

    KGMaterial* restored = new KGMaterial();
    restored->restoreState(&state);
    EXPECT_EQ(restored->sourceBlendMode(), 7u);
    EXPECT_EQ(restored->destinationBlendMode(), 3u);
    EXPECT_EQ(restored->texture(), original->texture());
    EXPECT_TRUE(restored->className().isEqualToCString("KGMaterial"));
    restored->release();
}

TEST(KGMaterial, SetTextureRetainsTheNewBeforeReleasingTheOld) {
    KGTexture* texture = new KGTexture();
    KGMaterial* material = new KGMaterial();
    material->setTexture(texture);
    EXPECT_EQ(texture->retainCount(), 2);
    // Setting the texture that is already there must balance out: one reference for the test and
    // one for the material, 2 as before. Releasing first would destroy a texture whose only owner
    // is the material.
    material->setTexture(texture);
    EXPECT_EQ(texture->retainCount(), 2);
    material->setTexture(nullptr);
    EXPECT_EQ(texture->retainCount(), 1);
    material->release();
    texture->release();
}
