#include "production/store/SqlParts.h"

#include "platform/text/GbkText.h"

namespace tovrin::production::store {

std::string AsUtf8(std::string_view text) {
    return text::SanitisedUtf8(text);
}

SqlValue Utf8Value(std::string_view text) {
    return SqlValue(AsUtf8(text));
}

// An empty string stays text; only an absent one is stored as NULL.
SqlValue OrNull(const std::optional<std::string>& text) {
    return text ? Utf8Value(*text) : SqlValue(std::monostate{});
}

}  // namespace tovrin::production::store
