#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "image/ControlIds.h"

namespace tovrin::image {

// Text an address edit beyond the selected count is cleared to.
inline constexpr std::string_view kClearedAddressText = "0000";

// What a front end applies to one control of the main window.
struct ControlState {
    int id = 0;
    bool enabled = false;
    bool readOnly = false;  // meaningful for the edits only
    bool cleared = false;   // the edit's text becomes kClearedAddressText

    bool operator==(const ControlState&) const = default;
};

using ControlStateList = std::vector<ControlState>;

// The state of control id in states, or nullopt when the list has none.
std::optional<ControlState> FindControlState(const ControlStateList& states, int id);

}  // namespace tovrin::image
