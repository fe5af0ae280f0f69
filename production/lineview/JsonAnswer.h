#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <string>

namespace tovrin::production::lineview {

// Writes an API answer, never cached; one that would be too large becomes
// a 503 that says how to ask for less.
void SendJson(httplib::Response& response, const nlohmann::ordered_json& json, int status = 200);
// The same for an answer already written as JSON text.
void SendJsonText(httplib::Response& response, std::string text, int status = 200);
void SendError(httplib::Response& response, int status, const std::string& message);

// Wraps an endpoint: bad parameters become 400, any other failure 500, and
// the server goes on either way.
httplib::Server::Handler Guarded(httplib::Server::Handler handler);

}  // namespace tovrin::production::lineview
