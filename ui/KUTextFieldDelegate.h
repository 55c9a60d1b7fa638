#pragma once
// KUTextFieldDelegate: asked by a text field whether an edit may begin and end, and told when
// it did. The alert view's owners and the game's naming screens implement it beside their
// own base. Not an engine object; every operation has a default.
class KUTextField;

class KUTextFieldDelegate {
public:
    virtual bool textFieldShouldBeginEditing(KUTextField*) { return true; }
    virtual void textFieldDidBeginEditing(KUTextField*) {}
    virtual bool textFieldShouldEndEditing(KUTextField*) { return true; }
    virtual void textFieldDidEndEditing(KUTextField*) {}
    virtual ~KUTextFieldDelegate() = default;
};
