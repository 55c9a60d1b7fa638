#pragma once
// KFTaskListener: told on the main thread when a task of a tree it listens to has completed
// (it listens on the tree's root, and hears about every task of the tree that ran).
// Not an engine object: classes of any kind implement it beside their own base.
class KFTask;

class KFTaskListener {
public:
    virtual void taskDidFinish(KFTask* task, bool success) = 0;
    virtual ~KFTaskListener() = default;
};
