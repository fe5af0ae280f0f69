/*
 * Looks up a control's state by id, returning the first match, and tests whether a state clears an
 * address edit.
 */
#include "image/ControlStates.h"

namespace tovrin::image {

std::optional<ControlState> FindControlState(const ControlStateList& states, int id) {
    for (const ControlState& state : states)
        if (state.id == id) return state;
    return std::nullopt;
}

bool IsCleared(const ControlState& state) {
    return state.text == kClearedAddressText;
}

}  // namespace tovrin::image
