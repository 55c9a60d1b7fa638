#include "foundation/KFMessageDispatcher.h"

#include "foundation/KFArray.h"
#include "foundation/KFSet.h"

KFMessageDispatcher::KFMessageDispatcher() : mDepth(0) {}

KFMessageDispatcher* KFMessageDispatcher::sharedDispatcher() {
    static KFMessageDispatcher* dispatcher = new KFMessageDispatcher();
    return dispatcher;
}

KFString KFMessageDispatcher::description() const {
    return KFString::stringWithFormat("KFMessageDispatcher(%p)", (const void*)this);
}

void KFMessageDispatcher::addObserver(KFObject* observer, s32 tag, KFObject* sender, const KFString& name) {
    if (!observer) {
        return;
    }
    KFObject* key = sender ? sender : this;
    KFDictionary* observers = static_cast<KFDictionary*>(mObserversBySender.objectForKey(key));
    if (!observers) {
        auto made = KFRef<KFDictionary>::adopt(new KFDictionary());
        mObserversBySender.setObjectForKey(made, key);
        observers = made;
    }
    KFDictionary* names = static_cast<KFDictionary*>(observers->objectForKey(observer));
    if (!names) {
        auto made = KFRef<KFDictionary>::adopt(new KFDictionary(4));
        observers->setObjectForKey(made, observer);
        names = made;
    }
    KFSet* tags = static_cast<KFSet*>(names->objectForKey(name));
    if (!tags) {
        auto made = KFRef<KFSet>::adopt(new KFSet(4));
        names->setObjectForKey(made, name);
        tags = made;
    }
    tags->addObject(static_cast<int>(tag));

    KFSet* senders = static_cast<KFSet*>(mSendersByObserver.objectForKey(observer));
    if (!senders) {
        auto made = KFRef<KFSet>::adopt(new KFSet());
        mSendersByObserver.setObjectForKey(made, observer);
        senders = made;
    }
    senders->addObject(key);
}

void KFMessageDispatcher::removeObserver(KFObject* observer, s32 tag, KFObject* sender,
                                         const KFString& name) {
    if (!observer) {
        return;
    }
    KFObject* key = sender ? sender : this;
    KFDictionary* observers = static_cast<KFDictionary*>(mObserversBySender.objectForKey(key));
    KFDictionary* names = nameTable(key, observer);
    KFSet* tags = names ? static_cast<KFSet*>(names->objectForKey(name)) : nullptr;
    if (!tags) {
        return;
    }
    tags->removeObject(static_cast<int>(tag));
    if (tags->count() > 0) {
        return;
    }
    names->removeObjectForKey(name);
    if (names->count() > 0) {
        return;
    }
    // Each table still holds the other's object while it is removed here: the observer stays
    // alive through its senders entry, the sender key through the table it keys.
    observers->removeObjectForKey(observer);
    KFSet* senders = static_cast<KFSet*>(mSendersByObserver.objectForKey(observer));
    if (senders) {
        senders->removeObject(key);
    }
    if (observers->count() == 0) {
        mObserversBySender.removeObjectForKey(key);
    }
    if (senders && senders->count() == 0) {
        mSendersByObserver.removeObjectForKey(observer);
    }
}

void KFMessageDispatcher::removeObserver(KFObject* observer) {
    if (!observer) {
        return;
    }
    KFSet* senders = static_cast<KFSet*>(mSendersByObserver.objectForKey(observer));
    if (!senders) {
        return;
    }
    // The dispatcher may hold the observer's last references; it must outlive the lookups.
    KFRef<KFObject> held(observer);
    KFArray keys = senders->allObjects();
    u32 count = keys.count();
    for (u32 i = 0; i < count; ++i) {
        KFObject* key = keys.objectAtIndex(i);
        KFDictionary* observers = static_cast<KFDictionary*>(mObserversBySender.objectForKey(key));
        if (!observers) {
            continue;
        }
        observers->removeObjectForKey(observer);
        if (observers->count() == 0) {
            mObserversBySender.removeObjectForKey(key);
        }
    }
    mSendersByObserver.removeObjectForKey(observer);
}

void KFMessageDispatcher::removeAllObservers() {
    mObserversBySender.removeAllObjects();
    mSendersByObserver.removeAllObjects();
}

void KFMessageDispatcher::postMessage(const KFString& name, KFObject* sender) {
    // A handler may let go of the sender (a closing view drops its last owner) while later
    // observers are still due: the sender keys the lookups and reaches them as the argument.
    // The any-sender registrations are keyed by the dispatcher itself, so a post that names
    // the dispatcher as its sender reaches them once, not twice.
    KFRef<KFObject> held(sender);
    if (sender && sender != this) {
        deliver(sender, name, sender);
    }
    deliver(this, name, sender);
}

u32 KFMessageDispatcher::registrationCount(KFObject* observer) const {
    KFSet* senders = static_cast<KFSet*>(mSendersByObserver.objectForKey(observer));
    if (!senders) {
        return 0;
    }
    u32 total = 0;
    KFArray keys = senders->allObjects();
    for (u32 i = 0; i < keys.count(); ++i) {
        KFDictionary* names = nameTable(keys.objectAtIndex(i), observer);
        if (!names) {
            continue;
        }
        KFArray nameKeys = names->allKeys();
        for (u32 j = 0; j < nameKeys.count(); ++j) {
            total += static_cast<KFSet*>(names->objectForKey(nameKeys.objectAtIndex(j)))->count();
        }
    }
    return total;
}

void KFMessageDispatcher::deliver(KFObject* key, const KFString& name, KFObject* sender) {
    if (isDelivering(name)) {
        return;
    }
    mDeliveringNames.push_back(&name);
    KFDictionary* observers = static_cast<KFDictionary*>(mObserversBySender.objectForKey(key));
    if (observers && observers->count() > 0) {
        if (mDepth == mDeliveries.size()) {
            mDeliveries.push_back(std::make_unique<Delivery>());
        }
        Delivery& delivery = *mDeliveries[mDepth];
        ++mDepth;
        // The observers are copied (and retained) before any handler runs: one added during
        // the delivery waits for the next post, one removed during it stays alive until the end.
        for (KFObject* observer = observers->enumerationFirstKey(); observer;
             observer = observers->enumerationNextKey()) {
            delivery.observers.emplace_back(observer);
        }
        for (KFObject* observer : delivery.observers) {
            KFDictionary* names = nameTable(key, observer);
            KFSet* tags = names ? static_cast<KFSet*>(names->objectForKey(name)) : nullptr;
            if (!tags) {
                continue;
            }
            delivery.tags.clear();
            for (KFObject* tag = tags->enumerationFirstObject(); tag; tag = tags->enumerationNextObject()) {
                delivery.tags.push_back(tag->intValue());
            }
            for (s32 tag : delivery.tags) {
                // An earlier handler may have removed this observer's registration.
                names = nameTable(key, observer);
                if (!names || !names->objectForKey(name)) {
                    break;
                }
                observer->handleMessage(tag, sender, name);
            }
        }
        delivery.observers.clear();
        --mDepth;
    }
    mDeliveringNames.pop_back();
}

bool KFMessageDispatcher::isDelivering(const KFString& name) const {
    for (const KFString* delivering : mDeliveringNames) {
        if (delivering->isEqualToString(name)) {
            return true;
        }
    }
    return false;
}

KFDictionary* KFMessageDispatcher::nameTable(KFObject* key, KFObject* observer) const {
    KFDictionary* observers = static_cast<KFDictionary*>(mObserversBySender.objectForKey(key));
    return observers ? static_cast<KFDictionary*>(observers->objectForKey(observer)) : nullptr;
}

KFMessageDispatcher::~KFMessageDispatcher() {
    // The any-sender table holds this dispatcher as a key; let go of it while still whole.
    removeAllObservers();
}
