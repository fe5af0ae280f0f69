/*
 * Validates query parameters. The constructor rejects any name outside the known set, and each
 * getter returns nothing for an absent parameter but throws BadRequest for one that is present and
 * malformed.
 */
#include "production/lineview/Parameters.h"

#include "production/store/QueryTime.h"

namespace tovrin::production::lineview {
namespace {

constexpr std::size_t kMaxTextParameter = 256;

}  // namespace

std::string Printable(std::string_view text) {
    std::string clean;
    // Keeps at most 64 bytes and turns control bytes, quotes and non-ASCII bytes into ?, so one
    // multi-byte UTF-8 character becomes several.
    for (char c : text.substr(0, 64)) clean += (c >= 0x20 && c < 0x7F && c != '"') ? c : '?';
    return clean;
}

Parameters::Parameters(const httplib::Request& request, const std::set<std::string>& known)
    : request_(request) {
    // A known name given twice passes this check, and the getters read only one of its values.
    for (const auto& [name, value] : request.params)
        if (!known.count(name)) throw BadRequest{"unknown parameter \"" + Printable(name) + "\""};
}

std::optional<std::string> Parameters::Text(const std::string& name) const {
    if (!request_.has_param(name.c_str())) return std::nullopt;
    std::string value = request_.get_param_value(name.c_str());
    // Present but empty, as in ?chip=, is refused rather than treated as absent.
    if (value.empty() || value.size() > kMaxTextParameter)
        throw BadRequest{name + ": 1 to " + std::to_string(kMaxTextParameter) + " bytes"};
    return value;
}

std::optional<std::string> Parameters::Time(const std::string& name, const zone::TimeZone& zone) const {
    auto value = Text(name);
    if (!value) return value;
    // Times are read against the current moment in the zone; an unreadable one becomes a 400
    // carrying the store's message.
    auto time = store::ParseQueryTime(*value, store::ClockNow(zone));
    if (!time) throw BadRequest{name + ": " + time.error().message};
    return *time;
}

std::optional<std::string> Parameters::Since(const std::string& name, const zone::TimeZone& zone) const {
    auto value = Text(name);
    if (!value) return value;
    auto time = store::ParseSinceTime(*value, store::ClockNow(zone));
    if (!time) throw BadRequest{name + ": " + time.error().message};
    return *time;
}

}  // namespace tovrin::production::lineview
