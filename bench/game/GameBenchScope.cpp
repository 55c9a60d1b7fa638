#include "game/GameBenchScope.h"

#include <cstdlib>

#include "app/audio/AudioEngine.h"
#include "foundation/BundleFileSystem.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFSettings.h"
#include "game/GameBenchSupport.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/SecondaryViewController.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/world/MovableObject.h"
#include "game/world/Sprite.h"
#include "graphics/KGGlyphAtlas.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "ui/KUControl.h"
#include "ui/KUInputActions.h"
#include "ui/KUResponder.h"
#include "ui/KUScreen.h"
#include "ui/KUView.h"

GameBenchScope::GameBenchScope()
    : mTextureMemoryLimit(KGTexture::memoryLimit()), mTextureFiltering(KGTexture::isFilteringEnabled()),
      mSpriteReflections(spriteReflectionsEnabled()), mFocusHighlights(KUControl::highlightsFocusedControls()),
      mContext(makeGameBenchContext()) {
    // A copy with storage of its own: the environment's array shares its buffer.
    mSearchPaths.addObjectsFromArray(KFEnvironment::sharedEnvironment()->searchPaths(), false);
    KFSettings* settings = KFSettings::sharedSettings();
    settings->setAutoSave(false);
    KFDictionary values = settings->stateDictionary();
    mSettings.addEntriesFromDictionary(&values, false);
    clearSharedState();
    setRenderWidth(480);
    setRenderHeight(320);
    // The game draws every scene after its splashes with smoothing off (labels then draw from
    // their fonts' glyph atlases): so do its frames here.
    KGTexture::setFilteringEnabled(false);
}

GameBenchScope::~GameBenchScope() {
    clearSharedState();
    KFSettings::sharedSettings()->restoreState(&mSettings);
    KGTexture::setMemoryLimit(mTextureMemoryLimit);
    KGTexture::setFilteringEnabled(mTextureFiltering);
    setSpriteReflectionsEnabled(mSpriteReflections);
    KUControl::setHighlightsFocusedControls(mFocusHighlights);
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    environment->removeAllSearchPaths();
    for (u32 i = 0; i < mSearchPaths.count(); i++)
        environment->addSearchPath(*static_cast<KFString*>(mSearchPaths.objectAtIndex(i)));
}

void GameBenchScope::unmountBundles() {
    KFFileSystem* files = KFFileSystem::sharedFileSystem();
    KFArray extensions = files->extensions();
    for (u32 i = 0; i < extensions.count(); i++) {
        if (auto* bundle = dynamic_cast<BundleFileSystem*>(extensions.objectAtIndex(i)))
            files->removeExtension(bundle);
    }
}

void GameBenchScope::clearSharedState() {
    // The slot owns the shared second screen: its release ends it and empties the slot.
    if (SecondaryViewController* second = SecondaryViewController::sharedController(false)) {
        second->dismissAllViewControllers(false);
        if (second->isViewLoaded())
            second->view()->removeFromSuperview();
        second->release();
    }
    Party::setSharedParty(nullptr);
    // The game's chances and the paths' steps draw from generators of their own that only the
    // main loop's start seeds: put them back at one start, or a benchmark walks characters and rolls
    // encounters after however many draws the ones before it made.
    RandomSource::sharedSource()->setSeed(1);
    MovableObject::setRandomSeed(1);
    // The C library's generator too: the main loop's start seeds the two above from it, and the
    // title screen rolls its rare logo with it (another picture, other binds).
    std::srand(1);
    ScriptHandler::closeLuaState();
    makeFirstResponder(nullptr);
    removeAllScreens();
    resetInputState();
    AudioEngine::sharedEngine()->stopMusic();
    unmountBundles();
    KGTexture::unloadAllTextures();
    KGTexture::removeUnusedTexturesFromCache();
    // Glyphs an earlier benchmark drew would sit on the fonts' pages already, so a text could
    // find its glyphs spread over pages another order never fills.
    KGGlyphAtlas::forgetSharedAtlases();
}
