/*
 * Sets Check4's and Check5's Tags to "1"; their ticks and the dialog's flags stay unchanged.
 */
#include "settings/published_options.h"

#include "settings/more_options_dialog.h"

namespace karvelo::Module1 {

void ResetMouseCaseTags() {
    forms::form<Form4>().Check4.setTag("1");
    forms::form<Form4>().Check5.setTag("1");
}

}  // namespace karvelo::Module1
