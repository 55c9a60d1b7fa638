#pragma once
// ListenerSet: the non-owning listeners of a registry (achievements, leaderboards,
// privileges). Null is ignored; each listener is told once per call, and a listener may add
// or remove listeners while it is told: the walk goes over a copy, a listener added meanwhile
// waits for the next call and one removed meanwhile (perhaps destroyed) is not told.
#include <set>
#include "foundation/KFTypes.h"

template <typename Listener> class ListenerSet {
public:
    void add(Listener* listener) {
        if (listener != nullptr) {
            mListeners.insert(listener);
        }
    }
    void remove(Listener* listener) { mListeners.erase(listener); }
    template <typename Call> void tell(Call call) const {
        std::set<Listener*> current = mListeners;
        for (Listener* listener : current) {
            if (mListeners.count(listener) != 0) {
                call(listener);
            }
        }
    }
    u32 count() const { return u32(mListeners.size()); }

private:
    std::set<Listener*> mListeners;
};
