#pragma once
// Helpers for the user-interface tests: a responder that records what reaches it, a message
// counter, and a fixture that starts every test with no first responder, no screens, the input
// state as at start and the given tables on the resource search path, and checks that the test
// left no object alive.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFSettings.h"
#include "render/KCDrawingFunctions.h"
#include "support/ContainerTestSupport.h"
#include "ui/KUInputActions.h"
#include "ui/KUResponder.h"
#include "ui/KUResponderEventOrigin.h"
#include "ui/KUScreen.h"
#include "ui/KUView.h"
#include "ui/KUViewClassRegistry.h"

struct KeyEvent {
    u32 code;
    u32 flags;
    bool operator==(const KeyEvent& other) const { return code == other.code && flags == other.flags; }
};

inline std::ostream& operator<<(std::ostream& stream, const KeyEvent& event) {
    return stream << "{0x" << std::hex << event.code << ", 0x" << event.flags << std::dec << "}";
}

// A responder whose answers the test sets and that records the events it hears. With
// handlesText set it answers the text actions itself (their names stay in the origin).
template <typename Base> class Recording : public Base {
public:
    using Base::Base;
    bool becomeAnswer = true;
    bool resignAnswer = true;
    bool handlesText = false;
    std::vector<KeyEvent> downs;
    std::vector<KeyEvent> ups;
    std::vector<std::string> texts;
    std::vector<std::string> actions;
    std::vector<std::string> sequences;
    std::function<void(u32, u32)> onKeyDown;
    std::function<void(u32, u32)> onKeyUp;
    std::function<bool()> onBecome;

    bool becomeFirstResponder() override { return onBecome ? onBecome() : becomeAnswer; }
    bool resignFirstResponder() override { return resignAnswer; }
    void keyDown(u32 code, u32 flags) override {
        downs.push_back({code, flags});
        if (onKeyDown) {
            onKeyDown(code, flags);
        }
    }
    void keyUp(u32 code, u32 flags) override {
        ups.push_back({code, flags});
        if (onKeyUp) {
            onKeyUp(code, flags);
        }
    }
    void keySequenceTyped(KFObject*, const KFArray& sequence) override { sequences.push_back(joined(sequence)); }
    void insertText(KFObject* origin, const KFString& text) override {
        if (handlesText) {
            texts.push_back(textOf(text));
        } else {
            Base::insertText(origin, text);
        }
    }
    void insertNewLine(KFObject* origin) override {
        if (!answered("insertNewLine")) {
            Base::insertNewLine(origin);
        }
    }
    void deleteBackward(KFObject* origin) override {
        if (!answered("deleteBackward")) {
            Base::deleteBackward(origin);
        }
    }
#define RECORD_MOVE(name)                                                                                    \
    void name(KFObject* origin, bool extend) override {                                                      \
        if (!answered(extend ? #name "+extend" : #name)) {                                                   \
            Base::name(origin, extend);                                                                      \
        }                                                                                                    \
    }
    RECORD_MOVE(moveLeft)
    RECORD_MOVE(moveRight)
    RECORD_MOVE(moveUp)
    RECORD_MOVE(moveDown)
    RECORD_MOVE(moveToBeginningOfLine)
    RECORD_MOVE(moveToEndOfLine)
    RECORD_MOVE(moveToBeginningOfDocument)
    RECORD_MOVE(moveToEndOfDocument)
    RECORD_MOVE(moveWordLeft)
    RECORD_MOVE(moveWordRight)
#undef RECORD_MOVE
    void deleteForward(KFObject* origin) override {
        if (!answered("deleteForward")) {
            Base::deleteForward(origin);
        }
    }

private:
    bool answered(const char* name) {
        if (handlesText) {
            actions.push_back(name);
        }
        return handlesText;
    }
};

typedef Recording<KUResponder> RecordingResponder;
typedef Recording<KUView> RecordingView;

// Counts the posts of one message name from any sender.
class MessageCounter : public KFObject {
public:
    explicit MessageCounter(const char* name) : mName(name) {
        KFMessageDispatcher::sharedDispatcher()->addObserver(this, 0, nullptr, mName);
    }
    void handleMessage(s32, KFObject*, const KFString&) override { count++; }
    void stop() { KFMessageDispatcher::sharedDispatcher()->removeObserver(this); }
    int count = 0;

private:
    KFString mName;
};

inline std::string fixturePath(const char* relative) {
    return std::string(KVX_FIXTURE_DIR) + "/ui/" + relative;
}

// No first responder, no screens, the input state as at start.
inline void settleInterfaceState() {
    KFSettings::sharedSettings()->removeObjectForKey("actionKeyMappings");
    if (firstResponder()) {
        // Falls back to the main window: with no screen registered there is none.
        removeAllScreens();
        makeFirstResponder(nullptr);
    }
    removeAllScreens();
    resetInputState();
}

class UITest : public ::testing::Test {
protected:
    // Search paths for the test, first match wins; the previous ones come back afterwards.
    void useSearchPaths(std::initializer_list<std::string> paths) {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (const std::string& path : paths) {
            environment->addSearchPath(KFString(path.c_str()));
        }
    }

    void SetUp() override {
        warmSharedState();
        mSavedPaths = searchPathSnapshot();
        setSearchPaths(mSavedPaths);
        settle();
        warm();
        mWarmPaths = searchPathSnapshot();
        setSearchPaths(mWarmPaths);
        mBaseline = KFObject::liveObjectCount();
    }

    // Setting the paths again empties the environment's cache of resolved names, which would
    // otherwise count as objects the test left behind.
    void TearDown() override {
        settle();
        setSearchPaths(mWarmPaths);
        EXPECT_EQ(KFObject::liveObjectCount(), mBaseline) << "objects left alive";
        setSearchPaths(mSavedPaths);
    }

    // What a test's files keep in shared caches, loaded before the live-object baseline.
    virtual void warm() {}

    static void settle() { settleInterfaceState(); }

    static void press(u32 code, u32 bits = 0) { handleKeyDown(code, bits, 0); }
    static void tap(u32 code, u32 bits = 0) {
        handleKeyDown(code, bits, 0);
        handleKeyUp(code, bits);
    }

private:
    // The shared tables made on first use live for the whole run; made here, before any
    // baseline, they never count as a test's leftovers.
    static void warmSharedState() {
        static bool warmed = false;
        if (warmed) {
            return;
        }
        warmed = true;
        KFSettings::sharedSettings()->setAutoSave(false);
        renderWidth(); // a new screen takes the render device's size
        isNegativeAction(0, true);
        isPositiveAction(0);
        createViewOfClass("KUView", nullptr)->release();
        // One of each kind of change, so that the dispatcher's, the registries' and the sets'
        // storage is grown before any test counts.
        MessageCounter counter(KFMessageResponderChanged);
        KUResponder responder;
        responder.setAcceptsFirstResponder(true);
        makeFirstResponder(&responder);
        KFArray* sequence = new KFArray();
        sequence->addObject(0);
        addKeySequence(sequence);
        handleKeyDown(0, 0, 0);
        handleKeyUp(0, 0);
        addKeyObserver(&responder);
        removeKeyObserver(&responder);
        removeKeySequence(sequence);
        sequence->release();
        makeFirstResponder(nullptr);
        counter.stop();
        removeAllScreens();
        resetInputState();
    }

    // A copy with storage of its own: the environment's array value shares its buffer.
    static KFArray searchPathSnapshot() {
        KFArray paths;
        paths.addObjectsFromArray(KFEnvironment::sharedEnvironment()->searchPaths(), false);
        return paths;
    }

    static void setSearchPaths(const KFArray& paths) {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (u32 i = 0; i < paths.count(); i++) {
            environment->addSearchPath(*static_cast<KFString*>(paths.objectAtIndex(i)));
        }
    }

    KFArray mWarmPaths;
    KFArray mSavedPaths;
    u32 mBaseline = 0;
};
