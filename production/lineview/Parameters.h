#pragma once

#include <httplib.h>

#include <charconv>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/zone/TimeZone.h"

namespace tovrin::production::lineview {

// A request the API refuses with 400 and this message.
struct BadRequest {
    std::string message;
};

// The whole text as a number, or nothing: no sign games, no trailing bytes.
template <class T>
std::optional<T> Number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A client's text fit to quote in an answer: short, printable ASCII, no quotes.
std::string Printable(std::string_view text);

// The query's parameters, each checked once; anything unknown or malformed
// is a BadRequest naming the parameter.
class Parameters {
public:
    Parameters(const httplib::Request& request, const std::set<std::string>& known);

    std::optional<std::string> Text(const std::string& name) const;
    // A time as the store reads it (UTC); local times are read in the zone.
    std::optional<std::string> Time(const std::string& name, const zone::TimeZone& zone) const;
    // As Time, and a time in the future is refused.
    std::optional<std::string> Since(const std::string& name, const zone::TimeZone& zone) const;
    template <class T>
    std::optional<T> Integer(const std::string& name, T least, T most) const {
        auto value = Text(name);
        if (!value) return std::nullopt;
        auto number = Number<T>(*value);
        if (!number || *number < least || *number > most)
            throw BadRequest{name + ": a whole number from " + std::to_string(least) + " to " +
                             std::to_string(most)};
        return number;
    }

private:
    const httplib::Request& request_;
};

}  // namespace tovrin::production::lineview
