// Text set by pango in the text module (karvelo98-wayland-text.so), which the lock module
// loads once the lock has been asked for (startLoadingText): on a thread of its own, which also
// reads the font configuration, so that loading pango and its libraries does not hold up the
// program's reading of the compositor's answer. The first text drawn waits for it.
#include <dlfcn.h>
#include <limits.h>

#include <cstdio>
#include <thread>

#include "forms/wayland/draw/pango_text.h"
#include "forms/wayland/draw/text_source.h"
#include "forms/x11/launch/program_parts.h"

namespace forms::wayland {
namespace {

const pango_text::Functions* load() {
    char path[PATH_MAX + 64];
    if (!forms::x11::programPartPath(KARVELO98_WAYLAND_TEXT_MODULE, path, sizeof path)) {
        std::fputs("karvelo98: cannot find the text module " KARVELO98_WAYLAND_TEXT_MODULE
                   "; the lock screen is drawn without its text\n",
                   stderr);
        return nullptr;
    }
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        module ? reinterpret_cast<pango_text::FunctionsEntry>(dlsym(module, pango_text::kFunctionsSymbol)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "karvelo98: cannot load the text module: %s; the lock screen is drawn without its text\n",
                     dlerror());
        return nullptr;
    }
    const pango_text::Functions* functions = entry();
    functions->readFontConfiguration();
    return functions;
}

struct Loading {
    std::thread loader;
    const pango_text::Functions* functions = nullptr;
    bool done = false;

    ~Loading() {
        // A program that ends before its first text still waits for the loader (a thread
        // running at exit would be killed in the middle of a library's constructor).
        if (loader.joinable()) loader.join();
    }
};
Loading& loading() {
    static Loading state;
    return state;
}

}  // namespace

void startLoadingText() {
    Loading& state = loading();
    if (state.done || state.loader.joinable()) return;
    try {
        state.loader = std::thread([&state] { state.functions = load(); });
    } catch (const std::system_error&) {
        // No thread to be had: the module is loaded at the first text instead.
    }
}

const pango_text::Functions* textFunctions() {
    Loading& state = loading();
    if (!state.done) {
        if (state.loader.joinable()) state.loader.join();
        else state.functions = load();
        state.done = true;
        // The drawing thread's font map, the font configuration already read.
        if (state.functions) state.functions->startLoadingFonts();
    }
    return state.functions;
}

}  // namespace forms::wayland
