#pragma once

#include <optional>
#include <string>

namespace tovrin::dialog {

// A control's state as the Qt-free libraries compute it, applied by
// Dialog::ApplyControlStates. readOnly applies to edits only. A control
// named without more is enabled, as a dialog's controls start.
struct ControlState {
    int id = 0;
    bool enabled = true;
    bool readOnly = false;
    std::optional<std::string> text = std::nullopt;  // UTF-8; replaces the control's text
    std::optional<bool> checked = std::nullopt;      // check boxes and radio buttons

    bool operator==(const ControlState&) const = default;
};

}  // namespace tovrin::dialog
