// Program::lockSnapshot: what a guard needs to bring the lock on screen back. Reads the forms'
// state as held, without touching them: a form that is not loaded is not loaded by this.
#include "forms/text.h"
#include "options/default_password.h"
#include "options/options_dialog.h"
#include "screens/normal_lock_screen.h"
#include "screens/saver_lock_screen.h"
#include "settings/module1_slots.h"
#include "startup/program.h"

namespace karvelo {
namespace {

constexpr int kRead = -1;  // any mode but 1 reads the slot

template <class F>
bool shown(forms::Engine& engine) {
    const F& form = engine.instance<F>();
    return form.loaded() && form.visible();
}

}  // namespace

bool Program::lockScreenShown() { return shown<Form1>(engine_) || shown<Form3>(engine_); }

std::optional<Module1::AutoStartFields> Program::lockSnapshot() {
    // One letter, as an auto-start line names the lock screen.
    const char* mode = nullptr;
    if (shown<Form1>(engine_)) mode = "a";
    else if (shown<Form3>(engine_)) mode = "b";
    else return std::nullopt;
    const bool normal = mode[0] == 'a';

    const Form2& options = engine_.instance<Form2>();
    if (options.loaded())
        return Module1::AutoStartFields{normal ? options.Text1.text() : options.Text3.text(),
                                        options.Text2.text(), mode};
    // The options dialog is not loaded: the lock screen's first look at it would load it, and
    // its boxes would then hold what its load gives them.
    std::string stored = Module1::SharedPassword("", kRead);
    Module1::AutoStartFields fields{stored.empty() ? DefaultPassword() : stored, "Marquee", mode};
    // (Read after every change on screen: the copy read is not left behind.)
    forms::WipeText(stored);
    return fields;
}

}  // namespace karvelo
