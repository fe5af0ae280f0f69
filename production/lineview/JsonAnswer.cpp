/*
 * Writes the API's JSON answers and wraps endpoints so that exceptions become error answers.
 * SendJson and SendError both end in SendJsonText, which enforces the size cap, sets the status, a
 * no-store cache header and the JSON content type.
 */
#include "production/lineview/JsonAnswer.h"

#include <exception>

#include "production/lineview/Parameters.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using store::JsonText;

// No answer is built larger than this: a store of long texts cannot make
// one request hold the server's memory.
constexpr std::size_t kMaxAnswerBytes = 8u << 20;

}  // namespace

void SendJson(httplib::Response& response, const nlohmann::ordered_json& json, int status) {
    SendJsonText(response, JsonText(json), status);
}

void SendJsonText(httplib::Response& response, std::string text, int status) {
    // The cap is 8u << 20 = 8,388,608 bytes, and kMaxAnswerBytes >> 20 gives the 8 in the message;
    // the oversized text is dropped and a 503 replaces the given status.
    if (text.size() > kMaxAnswerBytes) {
        status = 503;
        text =
            JsonText({{"error", "the answer would be larger than " + std::to_string(kMaxAnswerBytes >> 20) +
                                    " MiB: ask for fewer rows (limit)"}});
    }
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(text, "application/json; charset=utf-8");
}

void SendError(httplib::Response& response, int status, const std::string& message) {
    SendJson(response, {{"error", message}}, status);
}

httplib::Server::Handler Guarded(httplib::Server::Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        try {
            handler(request, response);
        } catch (const BadRequest& bad) {
            SendError(response, 400, bad.message);
        } catch (const std::exception& error) {
            SendError(response, 500, std::string("internal error: ") + error.what());
        }
    };
}

}  // namespace tovrin::production::lineview
