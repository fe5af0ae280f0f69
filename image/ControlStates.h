#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "image/ControlIds.h"
#include "platform/dialog/ControlState.h"

namespace tovrin::image {

// Text an address edit beyond the selected count is cleared to.
inline constexpr std::string_view kClearedAddressText = "0000";

// What a front end applies to one control of the main window.
using ControlState = dialog::ControlState;
using ControlStateList = std::vector<ControlState>;

// The state of control id in states, or nullopt when the list has none.
std::optional<ControlState> FindControlState(const ControlStateList& states, int id);

// Whether the state clears the edit's text to kClearedAddressText.
bool IsCleared(const ControlState& state);

}  // namespace tovrin::image
