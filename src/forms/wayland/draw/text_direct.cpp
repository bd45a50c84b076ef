// Text set by pango linked in (the full module, the tests): no module to load.
#include "forms/wayland/draw/pango_text.h"
#include "forms/wayland/draw/text_source.h"

namespace forms::wayland {

void startLoadingText() { pango_text::startLoadingFonts(); }

const pango_text::Functions* textFunctions() {
    static const pango_text::Functions functions{&pango_text::readFontConfiguration, &pango_text::startLoadingFonts,
                                                 &pango_text::draw, &pango_text::measure};
    return &functions;
}

}  // namespace forms::wayland
