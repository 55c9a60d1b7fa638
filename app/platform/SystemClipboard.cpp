#include "app/platform/SystemClipboard.h"

#include <SDL2/SDL.h>

#include <string>

#include "foundation/platform/KFPasteboard.h"

namespace {
void setSDLClipboardText(const char* text, void*) {
    SDL_SetClipboardText(text);
}

// SDL answers an empty string, which the caller frees, both for an empty clipboard and on
// failure: only a clipboard that says it holds text counts.
bool getSDLClipboardText(std::string* text, void*) {
    if (!SDL_HasClipboardText()) {
        return false;
    }
    char* held = SDL_GetClipboardText();
    if (!held) {
        return false;
    }
    text->assign(held);
    SDL_free(held);
    return true;
}
} // namespace

void SystemClipboard::install() {
    KFPasteboard::setSystemTextHandlers(setSDLClipboardText, getSDLClipboardText, nullptr);
}

void SystemClipboard::uninstall() {
    KFPasteboard::setSystemTextHandlers(nullptr, nullptr, nullptr);
}
