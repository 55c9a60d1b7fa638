#pragma once
// KFUpdatableObject: anything the update loop steps once per fixed step, on the main thread.
// Not an engine object: classes of any kind implement it beside their own base.
class KFUpdatableObject {
public:
    virtual void update(float seconds) = 0;
    virtual ~KFUpdatableObject() = default;
};
