#pragma once
// What the parts of KUView (KUView.cpp and the KUView<Part>.cpp files beside it) share and no
// other class sees: the subview snapshot of a walk, the quad buffers' format and filling, and
// the reading of dictionaries from an archive. The names sit in a namespace of their own, so
// that they meet no other file's private names when sources are compiled in batches.
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/KFDictionary.h"
#include "render/KCVertexBuffer.h"
#include "ui/KUView.h"

namespace KUViewPrivate {
// The vertex format of an image quad: positions and texture coordinates.
const u32 kImageVertexFormat = 0x11;
const s32 kQuadVertexCount = 4;

inline bool isDictionary(const KFObject* object) {
    return object && object->objectType() == KFObjectTypeDictionary;
}

// The quad over W × H as a triangle strip: top left, bottom left, top right, bottom right.
inline void fillQuad(float* out, float width, float height) {
    const float quad[12] = {0, 0, 0, 0, height, 0, width, 0, 0, width, height, 0};
    std::memcpy(out, quad, sizeof(quad));
}

inline void writeVertices(KCVertexBuffer* buffer, const float* positions, const float* coordinates, s32 count) {
    buffer->lock();
    buffer->setData(0, positions, count);
    if (coordinates) {
        buffer->setData(4, coordinates, count);
    }
    buffer->unlock();
}

// Where one view's coordinates land in its window base's content when nothing on the way turns
// or mirrors: a scale and an offset per axis, as the drawing rounds the origins, and what the
// clipping views on the way leave of it (in the window base's coordinates).
struct Placement {
    float scaleX = 1.0f, scaleY = 1.0f, x = 0.0f, y = 0.0f;
    KFRect clip = KFMakeRect(-1.0e30f, -1.0e30f, 2.0e30f, 2.0e30f);

    KFRect map(const KFRect& r) const {
        return KFMakeRect(scaleX * r.origin.x + x, scaleY * r.origin.y + y, scaleX * r.size.width,
                          scaleY * r.size.height);
    }
    KFRect unmap(const KFRect& r) const {
        return KFMakeRect((r.origin.x - x) / scaleX, (r.origin.y - y) / scaleY, r.size.width / scaleX,
                          r.size.height / scaleY);
    }
    // First `inner` (a × p + b per axis), then this.
    Placement after(float aX, float aY, float bX, float bY) const {
        Placement p = *this;
        p.scaleX = scaleX * aX;
        p.scaleY = scaleY * aY;
        p.x = scaleX * bX + x;
        p.y = scaleY * bY + y;
        return p;
    }
};
} // namespace KUViewPrivate

// The subviews as they were when a walk began, each retained until the walk ends, so that a
// callee may add, remove or release views without the walk losing its place. The pointer
// lists come from a per-thread pool and keep their storage, so a walk in steady state makes
// no allocation.
class KUView::SubviewSnapshot {
public:
    explicit SubviewSnapshot(const KFArray* subviews) : mViews(acquire()) {
        u32 n = subviews->count();
        for (u32 i = 0; i < n; i++) {
            mViews->emplace_back(static_cast<KUView*>(subviews->objectAtIndex(i)));
        }
    }
    SubviewSnapshot(const SubviewSnapshot&) = delete;
    SubviewSnapshot& operator=(const SubviewSnapshot&) = delete;

    u32 count() const { return u32(mViews->size()); }
    KUView* at(u32 index) const { return (*mViews)[index].get(); }

    ~SubviewSnapshot() {
        mViews->clear();
        pool().push_back(mViews);
    }

private:
    typedef std::vector<KFRef<KUView>> List;
    static std::vector<List*>& pool() {
        thread_local std::vector<std::unique_ptr<List>> owned;
        thread_local std::vector<List*> free;
        if (free.empty()) {
            owned.push_back(std::unique_ptr<List>(new List()));
            free.push_back(owned.back().get());
        }
        return free;
    }
    static List* acquire() {
        std::vector<List*>& free = pool();
        List* list = free.back();
        free.pop_back();
        return list;
    }
    List* mViews;
};
