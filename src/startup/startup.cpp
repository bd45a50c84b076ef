#include "startup/startup.h"

#include "forms/text.h"
#include "options/options_dialog.h"
#include "screens/normal_lock_screen.h"
#include "screens/ready_window.h"
#include "screens/saver_lock_screen.h"
#include "settings/more_options_dialog.h"
#include "startup/auto_start_line.h"

namespace karvelo::Module1 {

void Main() {
    // Read where it is: the line may carry a password.
    const std::string& line = forms::Command();
    if (line.substr(0, 1) == "\\") ParseAutoStart(line);
    else forms::form<Form2>().setVisible(true);
    SetDefaultTags();
}

void mainResumed(const AutoStartFields& fields) {
    startFromFields(fields);
    SetDefaultTags();
}

// The line is read whole, however long; its fields are split as every reader splits them.
void ParseAutoStart(const std::string& line) {
    const auto fields = splitAutoStartLine(std::string_view(line));
    AutoStartFields copies{std::string(fields.password), std::string(fields.marquee), std::string(fields.modeField)};
    startFromFields(copies);
    // The boxes hold the password now; the copies made on the way go.
    forms::WipeText(copies.password);
    forms::WipeText(copies.marquee);
}

void startFromFields(const AutoStartFields& fields) {
    // Of the mode field only its last character counts.
    const std::string mode = forms::LastChar(fields.mode);

    Form2& options = forms::form<Form2>();
    options.Text1.setText(fields.password);
    options.Text3.setText(fields.password);
    options.Text2.setText(fields.marquee);

    if (mode == "a") forms::form<Form1>().setVisible(true);
    else if (mode == "b") forms::form<Form3>().setVisible(true);
    else if (mode == "c") forms::form<Form5>().setVisible(true);
}

void SetDefaultTags() {
    Form4& more = forms::form<Form4>();
    more.Check1.setTag("1");
    more.Check4.setTag("1");
    more.Check5.setTag("1");
    more.Check6.setTag("0");
    more.Check8.setTag("0");
    more.Check9.setTag("1");
}

}  // namespace karvelo::Module1
