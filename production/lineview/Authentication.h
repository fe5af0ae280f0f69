#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/system/Result.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace tovrin::production::lineview {

// The header a request acknowledging an alarm carries (any value).
inline constexpr const char* kAcknowledgeHeader = "X-Tovrin-Acknowledge";

// The token from its file: the first line, at least kMinTokenLength long.
inline constexpr std::size_t kMinTokenLength = 16;
Result<std::string> ReadTokenFile(const std::string& path);

// Answers, and returns true for, a request that may not be served: with a
// token, one that does not carry it (401); without, one addressed to a name
// that is not this machine's (403); and anything but GET or HEAD (405).
bool RefuseIfNotAllowed(const httplib::Request& request, httplib::Response& response,
                        const std::optional<std::string>& token);

}  // namespace tovrin::production::lineview
