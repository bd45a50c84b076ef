/*
 * Turns a Menu's visible items into an FLTK menu array, pops it up at the pointer and maps the
 * entry chosen back to its Menu through the entry's user data. A separator becomes a divider flag
 * on the entry before it, not an entry of its own.
 */
#include "forms/x11/fltk_x.h"
#include "forms/x11/widgets/popup_menu.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>

#include <string>
#include <vector>

#include "forms/x11/widgets/look.h"

namespace forms::x11 {

Menu* runPopupMenu(Menu& menu) {
    std::vector<Menu*> chosen;
    // The entries point into these strings, so the vector must not grow once they are built and
    // must live until popup returns.
    std::vector<std::string> texts;
    for (Menu* item : menu.items()) {
        if (!item->visible()) continue;
        chosen.push_back(item);
        texts.push_back(labelText(item->caption()));
    }
    std::vector<Fl_Menu_Item> items;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (chosen[i]->isSeparator()) {
            // FLTK draws a separator as a line under the item before it.
            if (!items.empty()) items.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        Fl_Menu_Item entry{};
        entry.text = texts[i].c_str();
        entry.user_data_ = chosen[i];
        if (chosen[i]->checked()) entry.flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
        if (!chosen[i]->enabled()) entry.flags |= FL_MENU_INACTIVE;
        items.push_back(entry);
    }
    // Nothing is shown when every item is hidden or a separator.
    if (items.empty()) return nullptr;
    // The zero-filled item ends the array, as FLTK requires.
    items.push_back(Fl_Menu_Item{});

    int mx = 0, my = 0;
    Fl::get_mouse(mx, my);
    // popup() takes coordinates in the window of the current event.
    const int x = mx - (Fl::event_x_root() - Fl::event_x());
    const int y = my - (Fl::event_y_root() - Fl::event_y());
    const Fl_Menu_Item* picked = items.front().popup(x, y);
    return picked ? static_cast<Menu*>(picked->user_data_) : nullptr;
}

}  // namespace forms::x11
