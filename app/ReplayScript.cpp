/*
 * Turns a replay text into a list of steps and plays them as the game's passes go by. Parsing
 * checks each line in full, so playing meets only known keys, buttons and axes. During play mNext
 * is the single cursor: beginPass and passDrawn both move it forward, the first stopping at steps
 * that need a drawn frame, the second taking whatever is due. Input goes out as SDL events or
 * virtual pad state, while files that cannot be written or removed are counted in mFailures and
 * the replay goes on. When lines drive the pad, attachPad has to come after parsing and before the
 * first pass.
 */
#include "app/ReplayScript.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/KolvexApplication.h"
#include "app/MainLoop.h"
#include "app/platform/ExternalDisplay.h"
#include "app/platform/ScreenNotificationCenter.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"

namespace {
// A replay file is a page of text, never more.
const std::streamsize kMaximumFileSize = 1 << 20;
// Passes a replay may reach: about 19 hours of game at 60 passes a second.
const u32 kMaximumPass = 1u << 22;

// Takes a whole decimal number within the two bounds and leaves out untouched otherwise. "12x"
// fails because strtol stops at the x, and a number too long for a long fails because strtol
// answers the type's limit, which lies outside the ranges used here.
bool parseNumber(const std::string& word, long minimum, long maximum, long* out) {
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    long value = strtol(word.c_str(), &end, 10);
    if (*end || value < minimum || value > maximum) {
        return false;
    }
    *out = value;
    return true;
}

// Files are written where the process runs, whatever folder the engine's paths start from.
std::string inWorkingFolder(const std::string& file) {
    char folder[4096];
    // An absolute name stays as it is, and so does any name when the folder cannot be read. The
    // folder is taken while parsing, so a later change of folder does not move the files.
    if (file[0] == '/' || !getcwd(folder, sizeof(folder))) {
        return file;
    }
    return std::string(folder) + "/" + file;
}

// A finger's phase, as SDL names its events.
bool parseFingerPhase(const std::string& word, s32* type) {
    if (word == "down" || word == "move" || word == "up") {
        *type = word == "down" ? SDL_FINGERDOWN : word == "move" ? SDL_FINGERMOTION : SDL_FINGERUP;
        return true;
    }
    return false;
}

bool parseState(const std::string& word, s32* state) {
    if (word == "down" || word == "up") {
        *state = word == "down" ? 1 : 0;
        return true;
    }
    return false;
}
} // namespace

ReplayScript::ReplayScript() : mNext(0), mUsesPad(false), mPad(nullptr), mFailures(0) {}

KFString ReplayScript::className() const {
    return "ReplayScript";
}

bool ReplayScript::load(const char* path) {
    std::ifstream file(path ? path : "", std::ios::binary);
    if (!file) {
        mError = std::string("cannot read ") + (path ? path : "");
        return false;
    }
    // One byte more than allowed is asked for: a file of exactly 1 MiB still passes, and a larger
    // one shows itself by filling the extra byte. A shorter file ends the read early, and gcount
    // then gives its true length.
    std::string text(static_cast<size_t>(kMaximumFileSize) + 1, '\0');
    file.read(&text[0], kMaximumFileSize + 1);
    if (file.gcount() > kMaximumFileSize) {
        mError = "the file is larger than 1 MiB";
        return false;
    }
    text.resize(static_cast<size_t>(file.gcount()));
    return parse(text);
}

// Starts afresh each time, dropping the steps of an earlier text. After a fault no steps are left,
// so a half-read replay cannot be played.
bool ReplayScript::parse(const std::string& text) {
    mSteps.clear();
    mNext = 0;
    mUsesPad = false;
    mError.clear();
    std::istringstream lines(text);
    std::string line;
    u32 number = 0;
    u32 previous = 0;
    while (std::getline(lines, line)) {
        number++;
        // Without a "#" find answers npos, and substr then keeps the whole line. The cut is made
        // before the words are split, so a file name cannot hold a "#".
        if (!parseLine(line.substr(0, line.find('#')), number, &previous)) {
            mSteps.clear();
            return false;
        }
    }
    if (mSteps.empty() || mSteps.back().kind != Quit) {
        mError = "the replay does not end in quit";
        mSteps.clear();
        return false;
    }
    return true;
}

// Reads one line into a step and appends it. previous holds the pass of the last step and moves on
// only when the line is good; blank and comment lines leave it alone, so a "+N" after them still
// counts from the last real step.
bool ReplayScript::parseLine(const std::string& line, u32 number, u32* previous) {
    std::istringstream words(line);
    std::string when;
    if (!(words >> when)) {
        return true;
    }
    auto fail = [&](const char* what) {
        mError = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    long pass = 0;
    bool relative = when[0] == '+';
    // "+0" is allowed and means the same pass as the line before, while a plain pass number starts
    // at 1.
    if (!parseNumber(relative ? when.substr(1) : when, relative ? 0 : 1, kMaximumPass, &pass)) {
        return fail("a step is a pass number or +N");
    }
    Step step;
    step.line = number;
    // With the previous step at pass 120, "+30" gives 150. Both parts are at most kMaximumPass, so
    // the sum cannot overflow a u32 before the check below.
    step.pass = relative ? *previous + u32(pass) : u32(pass);
    if (step.pass < *previous || step.pass > kMaximumPass) {
        return fail("steps go forward");
    }
    std::string action, a, b, c, extra;
    words >> action >> a >> b >> c;
    // An action has at most three arguments; a fifth word after the pass number is refused here
    // rather than ignored.
    if (words >> extra) {
        return fail("too many words");
    }
    long value = 0;
    // The tests also fill step.value as they match. c must be empty, so an SDL key name of two
    // words, such as "Left Shift", is not taken.
    if (action == "key" && parseState(a, &step.value) && c.empty()) {
        step.kind = step.value ? KeyDown : KeyUp;
        step.code = s32(SDL_GetKeyFromName(b.c_str()));
        if (step.code == SDLK_UNKNOWN) {
            return fail("no such key");
        }
    } else if (action == "pad" && a == "button" && parseState(b, &step.value)) {
        step.kind = PadButton;
        step.code = SDL_GameControllerGetButtonFromString(c.c_str());
        if (step.code == SDL_CONTROLLER_BUTTON_INVALID) {
            return fail("no such pad button");
        }
    } else if (action == "pad" && a == "axis" && parseNumber(c, -32768, 32767, &value)) {
        // The position stands in c and the axis name in b: "pad axis leftx -32768" pushes the
        // stick fully to one side.
        step.kind = PadAxis;
        step.value = s32(value);
        step.code = SDL_GameControllerGetAxisFromString(b.c_str());
        if (step.code == SDL_CONTROLLER_AXIS_INVALID) {
            return fail("no such pad axis");
        }
    } else if (action == "touch" && parseFingerPhase(a, &step.value) && parseNumber(b, 0, 1 << 15, &value)) {
        // Only the shape of the line and X were tested in the condition; Y is tested below so that
        // its fault gets a message of its own.
        step.kind = Touch;
        step.x = s32(value);
        if (!parseNumber(c, 0, 1 << 15, &value)) {
            return fail("a finger is at two whole pixels");
        }
        step.y = s32(value);
    } else if ((action == "shot" || action == "dump") && !a.empty() && b.empty()) {
        step.kind = action == "shot" ? Shot : Dump;
        step.file = inWorkingFolder(a);
    } else if (action == "remove" && !a.empty() && b.empty()) {
        step.kind = Remove;
        step.file = inWorkingFolder(a);
    } else if (action == "display" && !parseDisplayLine(a, b, c, &step)) {
        // A good display line has already filled the step, so it passes through the empty branch
        // below and is appended like the others.
        return fail("a display line is display connect W H, display disconnect or display shot FILE");
    } else if (action == "display") {
    } else if (action == "quit" && a.empty()) {
        step.kind = Quit;
    } else {
        return fail("not a step: key, pad button, pad axis, touch, shot, dump, remove, display or quit");
    }
    mUsesPad = mUsesPad || step.kind == PadButton || step.kind == PadAxis;
    *previous = step.pass;
    mSteps.push_back(step);
    return true;
}

// Fills step as it goes, even when it then answers false; the caller drops the step in that case.
bool ReplayScript::parseDisplayLine(const std::string& a, const std::string& b, const std::string& c, Step* step) {
    long value = 0;
    if (a == "connect" && parseNumber(b, 1, 1 << 15, &value)) {
        step->kind = DisplayConnect;
        step->x = s32(value);
        if (!parseNumber(c, 1, 1 << 15, &value)) {
            return false;
        }
        step->y = s32(value);
        return true;
    }
    if (a == "disconnect" && b.empty()) {
        step->kind = DisplayDisconnect;
        return true;
    }
    if (a == "shot" && !b.empty() && c.empty()) {
        step->kind = DisplayShot;
        step->file = inWorkingFolder(b);
        return true;
    }
    return false;
}

// Does nothing when no line drives a pad or one is already open, so it may be called again.
bool ReplayScript::attachPad() {
    if (!mUsesPad || mPad) {
        return true;
    }
    // The window of a test run never has the focus: the pad must be heard all the same.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // The pad gets every axis and button SDL knows, so the codes found while parsing serve
    // directly as indexes on it.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Replay pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    mPad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    return mPad != nullptr;
}

void ReplayScript::detachPad() {
    if (!mPad) {
        return;
    }
    // The instance id is read before closing because the pointer is of no use afterwards.
    // Detaching needs a device index, and that shifts as other pads come and go, so the loop looks
    // the id up again.
    SDL_JoystickID id = SDL_JoystickInstanceID(mPad);
    SDL_JoystickClose(mPad);
    mPad = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            return;
        }
    }
}

// Steps of passes already gone by are caught up as well. For "5 key down X", "+0 shot a.png", "+0
// key up X", this presses the key and stops at the shot; the release waits for passDrawn, so the
// shot shows the key's effect.
void ReplayScript::beginPass(u32 pass) {
    while (mNext < mSteps.size() && mSteps[mNext].pass <= pass && mSteps[mNext].kind != Shot &&
           mSteps[mNext].kind != Dump && mSteps[mNext].kind != DisplayShot) {
        // No size or application is needed here, since the kinds that use them end the loop.
        perform(mSteps[mNext++], 0, 0, nullptr);
    }
}

// Takes all steps due, input included. Input standing behind a shot enters the queue after this
// pass has drawn, so it can only affect a later one.
void ReplayScript::passDrawn(u32 pass, u32 width, u32 height, KolvexApplication* application) {
    while (mNext < mSteps.size() && mSteps[mNext].pass <= pass) {
        perform(mSteps[mNext++], width, height, application);
    }
}

void ReplayScript::perform(const Step& step, u32 width, u32 height, KolvexApplication* application) {
    switch (step.kind) {
    case KeyDown:
    case KeyUp:
        pushKey(step);
        return;
    case PadButton:
        SDL_JoystickSetVirtualButton(mPad, step.code, u8(step.value));
        return;
    case PadAxis:
        SDL_JoystickSetVirtualAxis(mPad, step.code, s16(step.value));
        return;
    case Touch:
        pushTouch(step);
        return;
    case Shot:
        if (width == 0 || height == 0 || !writeDrawableToPNG(step.file.c_str(), width, height)) {
            fprintf(stderr, "replay line %u: no shot %s\n", step.line, step.file.c_str());
            mFailures++;
        }
        return;
    case Dump:
        // The dump names the pass its line asked for, even when it is written during a later one.
        if (!writeDump(step, step.pass, application)) {
            fprintf(stderr, "replay line %u: no dump %s\n", step.line, step.file.c_str());
            mFailures++;
        }
        return;
    case DisplayConnect:
    case DisplayDisconnect:
        pushDisplay(step);
        return;
    case DisplayShot:
        if (!writeDisplayShot(step)) {
            fprintf(stderr, "replay line %u: no display shot %s\n", step.line, step.file.c_str());
            mFailures++;
        }
        return;
    case Remove:
        // Only this step's own file: a link is removed, never what it leads to.
        if (unlink(step.file.c_str()) != 0) {
            fprintf(stderr, "replay line %u: nothing removed at %s\n", step.line, step.file.c_str());
            mFailures++;
        }
        return;
    case Quit: {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
        return;
    }
    }
}

void ReplayScript::pushKey(const Step& step) {
    SDL_Event event;
    SDL_zero(event);
    event.type = step.kind == KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = step.kind == KeyDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = step.code;
    // The scancode follows the current keyboard layout, so listeners to either the key or its
    // scancode are served.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(step.code);
    event.key.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

void ReplayScript::pushTouch(const Step& step) {
    // SDL gives a finger's place as a share of the window; the input bridge scales it back by the
    // drawable's size, so the replay's pixel lands where the player's finger would.
    s32 width = 0;
    s32 height = 0;
    if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
        SDL_GL_GetDrawableSize(window, &width, &height);
    }
    SDL_Event event;
    SDL_zero(event);
    event.type = u32(step.value);
    event.tfinger.timestamp = SDL_GetTicks();
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = 1;
    // Pixel 480 of a drawable 960 wide becomes 0.5. Without a current window the size stays 0, and
    // the finger is put at 0 instead of dividing by zero.
    event.tfinger.x = width > 0 ? float(step.x) / float(width) : 0.0f;
    event.tfinger.y = height > 0 ? float(step.y) / float(height) : 0.0f;
    event.tfinger.pressure = step.value == SDL_FINGERUP ? 0.0f : 1.0f;
    SDL_PushEvent(&event);
}

void ReplayScript::pushDisplay(const Step& step) {
    SDL_Rect bounds = {0, 0, step.x, step.y};
    bool connect = step.kind == DisplayConnect;
    // The simulated display is set before the event is pushed, so whoever reads the event finds
    // the new state already in place.
    ScreenNotificationCenter::setSimulatedDisplay(connect ? &bounds : nullptr);
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_DISPLAYEVENT;
    event.display.timestamp = SDL_GetTicks();
    event.display.display = 1;
    event.display.event = connect ? SDL_DISPLAYEVENT_CONNECTED : SDL_DISPLAYEVENT_DISCONNECTED;
    SDL_PushEvent(&event);
}

// Read in the display's own context, where its window shows the frame it was given last.
bool ReplayScript::writeDisplayShot(const Step& step) {
    ExternalDisplay* display = ExternalDisplay::current();
    if (!display || display->drawingWidth() == 0 || display->drawingHeight() == 0) {
        return false;
    }
    // Window and context are both remembered, because the game's drawing must go on in the same
    // pair once the shot is taken.
    SDL_Window* formerWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext formerContext = SDL_GL_GetCurrentContext();
    if (SDL_GL_MakeCurrent(display->window(), display->context()) != 0) {
        return false;
    }
    bool written = writeDrawableToPNG(step.file.c_str(), display->drawingWidth(), display->drawingHeight());
    SDL_GL_MakeCurrent(formerWindow, formerContext);
    return written;
}

bool ReplayScript::writeDump(const Step& step, u32 pass, KolvexApplication* application) {
    // The dictionary from replayState is adopted, so it is released here after writing. Without an
    // application the dump holds only the pass.
    auto state = KFRef<KFDictionary>::adopt(application ? application->replayState() : new KFDictionary());
    state->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(pass)), KFString("pass"));
    return writeJSONPropertyList(state, KFString(step.file.c_str()), false, nullptr);
}

ReplayScript::~ReplayScript() {
    // A virtual call in a destructor reaches this class's own detachPad, never an override in a
    // subclass.
    detachPad();
}
