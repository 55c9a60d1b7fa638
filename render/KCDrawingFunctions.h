#pragma once
// The flat set of drawing functions through which the engine and the game draw: each one
// reaches the shared render device, its render state, or the object it is given. Main
// thread only.
#include "foundation/KFTypes.h"

class KCRenderTarget;
class KCTexture;
class KCVertexBuffer;

void initializeRenderer();
void setRenderWidth(u32 width);
void setRenderHeight(u32 height);
u32 renderWidth();
u32 renderHeight();

void setClearColor(float r, float g, float b, float a);
// Flags: 1 colour, 2 depth, 4 stencil.
void clearBuffers(u32 flags);

void beginStencilMask();
void endStencilMask();
void setStencilTestEnabled(bool enabled);
void setDepthTest(bool enabled, u32 functionIndex);
void setBlendFunction(u32 sourceIndex, u32 destinationIndex);
u32 blendSourceFactor();
u32 blendDestinationFactor();
// Colours are premultiplied by alpha.
void setPrimaryColor(float r, float g, float b, float a);
void setPrimaryColorBytes(u8 r, u8 g, u8 b, u8 a);
void setScissorRect(bool enabled, s32 x, s32 y, s32 width, s32 height);

void pushWorldMatrix();
void popWorldMatrix();
void translateWorldMatrix(float x, float y, float z);
void multiplyWorldMatrix(const float* matrix);
void setWorldMatrix(const float* matrix);
void setViewMatrix(const float* matrix);
void setProjectionMatrix(const float* matrix);
void getProjectionMatrix(float* matrix);

KCTexture* createTexture();
void setTextureImage(KCTexture* texture, u32 width, u32 height, u32 format, const void* pixels);
void setTextureWrap(KCTexture* texture, bool repeatHorizontally, bool repeatVertically);
void setTextureFilter(KCTexture* texture, u32 filter);
void bindTexture(KCTexture* texture, u32 unit);
void readTexturePixels(KCTexture* texture, void* buffer, u32 width, u32 height, u32 format);
// The longest side a texture may have on this device (GL_MAX_TEXTURE_SIZE), asked once; 0 while
// there is no graphics context to ask.
u32 maximumTextureSize();

KCRenderTarget* createRenderTarget(u32 width, u32 height, u32 format);
void setRenderTarget(KCRenderTarget* target);
KCRenderTarget* currentRenderTarget();

KCVertexBuffer* createVertexBuffer(s32 vertexCount, u32 format);
void lockVertexBuffer(KCVertexBuffer* buffer);
void unlockVertexBuffer(KCVertexBuffer* buffer);
void setVertexBufferData(KCVertexBuffer* buffer, s32 attribute, const void* data, s32 count);
void setVertexAttribute(KCVertexBuffer* buffer, s32 vertexIndex, s32 attribute, float a, float b, float c,
                        float d);
// Flat triangles may be held back to be merged with the next draws of their material: they
// are made at the latest before a clear, a target switch, a state change they depend on, or
// finishPendingDraws, which whatever reads, shows or hands on the framebuffer calls first.
void drawVertexBuffer(KCVertexBuffer* buffer, u32 primitive, s32 first, s32 count);
void finishPendingDraws();

void suspendRenderer();
void resumeRenderer();
