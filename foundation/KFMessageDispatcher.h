#pragma once
// KFMessageDispatcher: the hub for named messages. Observers register for a name from one
// sender or from any sender, with a tag, and hear posts through handleMessage, at once, on the
// posting thread: that sender's observers first, then the any-sender ones. A name posted again
// while it is being delivered is dropped. Observers and named senders are retained until their
// registrations are removed. Main thread only.
#include <memory>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KFMessageDispatcher : public KFObject {
public:
    KFMessageDispatcher();
    KFMessageDispatcher(const KFMessageDispatcher&) = delete;
    KFMessageDispatcher& operator=(const KFMessageDispatcher&) = delete;

    // Made on first use; lives until the process ends.
    static KFMessageDispatcher* sharedDispatcher();

    // "KFMessageDispatcher(address)".
    KFString description() const override;

    // A null sender registers for any sender. A null observer is ignored; the same
    // registration twice is kept once.
    virtual void addObserver(KFObject* observer, s32 tag, KFObject* sender, const KFString& name);
    // Removes that one registration; one that does not exist is ignored.
    virtual void removeObserver(KFObject* observer, s32 tag, KFObject* sender, const KFString& name);
    // Removes every registration of the observer.
    virtual void removeObserver(KFObject* observer);
    virtual void removeAllObservers();
    virtual void postMessage(const KFString& name, KFObject* sender);

    // Registrations of the observer for any sender and any name (counting tags).
    u32 registrationCount(KFObject* observer) const;

    ~KFMessageDispatcher() override;

private:
    // The observers and tags of one delivery, copied before any handler runs. Kept between
    // posts, one per nesting depth, so a post reuses its storage instead of allocating.
    struct Delivery {
        std::vector<KFRef<KFObject>> observers;
        std::vector<s32> tags;
    };

    void deliver(KFObject* key, const KFString& name, KFObject* sender);
    bool isDelivering(const KFString& name) const;
    KFDictionary* nameTable(KFObject* key, KFObject* observer) const;

    // sender (or this dispatcher, for any sender) -> observer -> name -> set of tag numbers.
    KFDictionary mObserversBySender;
    // observer -> set of the sender keys it has registrations under.
    KFDictionary mSendersByObserver;
    // The names being delivered now; they point at the posters' strings, alive for the post.
    std::vector<const KFString*> mDeliveringNames;
    std::vector<std::unique_ptr<Delivery>> mDeliveries;
    u32 mDepth;
};
