/*
 * Resolves the dotted names used in scenarios. formNamed and controlNamed find a form or a
 * FORM.CONTROL for the actions and throw LineError with a readable message on failure. readPath
 * turns a path into the text a scenario compares against. It tries fixed top-level names first,
 * then desktop state, then a form's property, variable or control property, and last a value from
 * the subject's module.
 */
#include "paths.h"

#include <algorithm>
#include <vector>

#include "forms/text.h"
#include "words.h"

namespace scenario {
namespace {

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string readDesktop(Subject& subject, std::string_view item) {
    const auto& desktop = subject.backend().desktop();
    if (item == "cursor") return std::to_string(desktop.cursorCounter());
    if (item == "cursorpos") return std::to_string(desktop.cursorX()) + " " + std::to_string(desktop.cursorY());
    if (item == "taskbar") return desktop.taskbarShown() ? "shown" : "hidden";
    if (item == "saver") return desktop.saverRunning() ? "on" : "off";
    if (item == "topmost") {
        // Windows destroyed since they were made topmost are gone from the screen; names
        // sorted so that a scenario can compare them.
        std::vector<std::string> names;
        // Handles with no owning form are skipped. The names are sorted, so the result does not
        // depend on the order in which the desktop lists them.
        for (const auto handle : desktop.topmost())
            if (const forms::Form* form = subject.backend().windowOwner(handle)) names.push_back(form->name());
        if (names.empty()) return "none";
        std::sort(names.begin(), names.end());
        std::string joined;
        // The names are joined by single spaces, for example "Form1 Form2".
        for (const auto& name : names) joined += (joined.empty() ? "" : " ") + name;
        return joined;
    }
    throw LineError{"unknown path " + quoted("desktop." + std::string(item)) +
                    " (desktop has cursor, cursorpos, taskbar, saver, topmost)"};
}

std::string readForm(forms::Form& form, std::string_view rest) {
    const std::size_t dot = rest.find('.');
    const std::string_view first = rest.substr(0, dot);
    // With a single name, Loaded can always be read, properties need a loaded form, and variables
    // can be read even from an unloaded form.
    if (dot == std::string_view::npos) {
        if (first == "Loaded") return forms::FormatBool(form.loaded());
        if (auto value = form.property(first)) {
            if (!form.loaded()) throw LineError{form.name() + " is not loaded"};
            return *value;
        }
        // Form-level variables live in the form object and outlast its window.
        if (auto value = form.variable(first)) return *value;
        // Naming a bare control is an error, with a hint to name one of its properties.
        if (form.findControl(first))
            throw LineError{quoted(form.name() + "." + std::string(first)) + " is a control: name one of its properties"};
        throw LineError{form.name() + " has no property, variable or control " + quoted(first)};
    }
    const forms::Control* control = form.findControl(first);
    if (!control) throw LineError{form.name() + " has no control " + quoted(first)};
    // Everything after the first dot, more dots included, is passed as the property name.
    const std::string_view property = rest.substr(dot + 1);
    const auto value = control->property(property);
    if (!value) throw LineError{form.name() + "." + control->name() + " has no property " + quoted(property)};
    // The property is checked before the loaded state, so a misspelt property is reported even on
    // an unloaded form.
    if (!form.loaded()) throw LineError{form.name() + " is not loaded"};
    return *value;
}

}  // namespace

forms::Form& formNamed(forms::Engine& engine, std::string_view name) {
    if (name.empty()) throw LineError{"missing form name"};
    forms::Form* form = engine.formNamed(name);
    if (!form) throw LineError{"unknown form " + quoted(name)};
    return *form;
}

forms::Control& controlNamed(forms::Engine& engine, std::string_view path) {
    const std::size_t dot = path.find('.');
    // Only the first dot splits the path, and the rest is looked up whole as the control name.
    if (dot == std::string_view::npos) throw LineError{"expected FORM.CONTROL, got " + quoted(path)};
    forms::Form& form = formNamed(engine, path.substr(0, dot));
    const std::string_view name = path.substr(dot + 1);
    forms::Control* control = form.findControl(name);
    if (!control) throw LineError{form.name() + " has no control " + quoted(name)};
    return *control;
}

std::string readPath(Subject& subject, std::string_view path) {
    forms::Engine& engine = subject.engine();
    // The fixed names are matched before the path is split, so they can never be taken as form
    // names.
    if (path == "program") return engine.ended() ? "ended" : "running";
    if (path == "active") {
        const forms::Form* form = engine.active();
        return form ? form->name() : "none";
    }
    if (path == "focus") {
        const forms::Control* control = engine.focus();
        return control ? control->parent().name() + "." + control->name() : "none";
    }
    if (path == "msgbox") return subject.backend().lastMessageBox();

    const std::size_t dot = path.find('.');
    const std::string_view head = path.substr(0, dot);
    if (dot == std::string_view::npos) throw LineError{"unknown path " + quoted(path)};
    const std::string_view rest = path.substr(dot + 1);
    if (head == "desktop") return readDesktop(subject, rest);
    // A head that names a form never reaches moduleValue; readForm throws rather than falling
    // through.
    if (forms::Form* form = engine.formNamed(head)) return readForm(*form, rest);
    // The module is asked with the whole path, head included.
    if (auto value = subject.moduleValue(path)) return *value;
    throw LineError{"unknown path " + quoted(path)};
}

}  // namespace scenario
