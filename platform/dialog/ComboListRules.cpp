/*
 * Qt-free rules for combo-box lists held as UTF-8 strings: a wrap-around prefix search and the
 * insert position that keeps a list sorted, both ignoring ASCII case.
 */
#include "platform/dialog/ComboListRules.h"

#include <algorithm>

#include "platform/text/AsciiCase.h"

namespace tovrin::dialog {
namespace {

bool SortsBefore(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(text::AsciiLower(x)) <
               static_cast<unsigned char>(text::AsciiLower(y));
    });
}

}  // namespace

std::optional<int> FindEntryWithPrefix(std::span<const std::string> entries, int startAfter,
                                       std::string_view prefix) {
    const int count = static_cast<int>(entries.size());
    if (count == 0) return std::nullopt;
    // Example: with 4 entries and startAfter 2, it checks 3, 0, 1, 2. An out-of-range startAfter
    // such as -1 starts at 0.
    const int first = (startAfter >= 0 && startAfter < count) ? startAfter + 1 : 0;
    for (int step = 0; step < count; ++step) {
        const int index = (first + step) % count;
        if (text::StartsWithIgnoringAsciiCase(entries[static_cast<std::size_t>(index)], prefix)) return index;
    }
    return std::nullopt;
}

int SortedInsertPosition(std::span<const std::string> entries, std::string_view text) {
    // Equal texts go after existing ones; entries must already be in SortsBefore order.
    const auto at =
        std::upper_bound(entries.begin(), entries.end(), text,
                         [](std::string_view t, const std::string& e) { return SortsBefore(t, e); });
    return static_cast<int>(at - entries.begin());
}

}  // namespace tovrin::dialog
