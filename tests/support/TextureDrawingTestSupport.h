#pragma once
// Draws a whole texture as views do, onto the screen the test reads back: bound, its quad filled
// by the texture itself (so the texture's own placement and coordinates are what is checked),
// drawn once as a strip.
#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCVertexBuffer.h"

inline void drawTextureQuad(KGTexture* texture, float x, float y, float width, float height) {
    texture->bind();
    float positions[4 * 3];
    float coordinates[4 * 2];
    KFSize size = texture->size();
    texture->fillVertexPositions(positions, false, x, y, width, height);
    texture->fillTextureCoordinates(coordinates, false, 0, 0, size.width, size.height);
    KCVertexBuffer* quad = createVertexBuffer(4, KCVertexFormatPosition | KCVertexFormatTexCoord0);
    lockVertexBuffer(quad);
    setVertexBufferData(quad, 0, positions, 4);
    setVertexBufferData(quad, 4, coordinates, 4);
    unlockVertexBuffer(quad);
    drawVertexBuffer(quad, KCPrimitiveTriangleStrip, 0, 4);
    quad->release();
}

// The graphics fixtures' pictures found by their plain names, as the game's resources are: their
// folder is added to the search paths once.
inline void listFixtureImagesAmongSearchPaths() {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFString images((std::string(KVX_FIXTURE_DIR) + "/graphics/images").c_str());
    KFArray paths = environment->searchPaths();
    bool listed = false;
    for (u32 i = 0; i < paths.count(); i++) {
        listed = listed || static_cast<KFString*>(paths.objectAtIndex(i))->isEqualToString(images);
    }
    if (!listed) {
        environment->addSearchPath(images);
    }
}
