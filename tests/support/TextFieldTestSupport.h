#pragma once
// Helpers for the text-field and alert tests: a drawing fixture (the images are textures) that
// starts from no first responder and no screens, puts the wall clock under the test's hand, and
// puts it all back afterwards; a delegate that records and answers; and a field made in the pixel font.
#include <string>
#include <vector>

#include "foundation/platform/KFPlatform.h"
#include "support/ControlTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUTextField.h"
#include "ui/KUTextFieldDelegate.h"

class TextFieldTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        settleInterfaceState();
        KFPlatform::setTimeOverride(1000.25);
    }
    void TearDown() override {
        KFPlatform::setTimeOverride(-1);
        settleInterfaceState();
        UIDrawingTest::TearDown();
    }

    static void tap(u32 code) {
        handleKeyDown(code, 0, 0);
        handleKeyUp(code, 0);
    }

    // A field of the given size in the 8-point pixel font; the caller owns it.
    static KUTextField* makeField(const char* text = "", float width = 200, float height = 24) {
        KUTextField* field = new KUTextField();
        field->setSize(width, height);
        field->setFont(pixelFont());
        field->setText(KFString(text));
        field->layoutIfNeeded();
        return field;
    }
};

// Only the editing events and the value change, in the order sent.
inline std::vector<u32> editingEvents(const EventRecorder& recorder) {
    std::vector<u32> out;
    for (u32 event : recorder.events) {
        if (event == KUControlEventValueChanged || event >= KUControlEventEditingDidBegin) {
            out.push_back(event);
        }
    }
    return out;
}

class RecordingFieldDelegate : public KUTextFieldDelegate {
public:
    bool beginAnswer = true;
    bool endAnswer = true;
    std::vector<std::string> calls;
    bool textFieldShouldBeginEditing(KUTextField*) override {
        calls.push_back("shouldBegin");
        return beginAnswer;
    }
    void textFieldDidBeginEditing(KUTextField*) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(KUTextField*) override {
        calls.push_back("shouldEnd");
        return endAnswer;
    }
    void textFieldDidEndEditing(KUTextField*) override { calls.push_back("didEnd"); }
};

inline KFRange rangeOf(KUTextField* field) {
    return field->selectedRange();
}
