// The text module (karvelo98-wayland-text.so): pango and what it brings (glib, harfbuzz,
// fontconfig's rules), loaded by the lock module once the lock has been asked for, so that
// loading them does not hold up the request.
#include "forms/wayland/draw/pango_text.h"

extern "C" [[gnu::visibility("default")]] const forms::wayland::pango_text::Functions* karvelo98_text_functions() {
    namespace text = forms::wayland::pango_text;
    static const text::Functions functions{&text::readFontConfiguration, &text::startLoadingFonts, &text::draw,
                                           &text::measure};
    return &functions;
}
