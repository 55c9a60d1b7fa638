#pragma once
// ScreenConnectionListener: hears that an external screen was connected or disconnected (the
// game's screen handler opens or closes the second window). The notice carries nothing that
// listeners read; it is null from this platform.
class KFObject;

class ScreenConnectionListener {
public:
    virtual void screenDidConnect(KFObject* notice) = 0;
    virtual void screenDidDisconnect(KFObject* notice) = 0;
    virtual ~ScreenConnectionListener() = default;
};
