#include "production/lineview/Authentication.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <fstream>
#include <string_view>

#include "production/lineview/JsonAnswer.h"
#include "production/lineview/ListenAddress.h"

namespace tovrin::production::lineview {
namespace {

constexpr std::size_t kMaxTokenFileBytes = 4096;

bool SameBytes(std::string_view a, std::string_view b) {
    // Compared in full whatever differs, so timing tells nothing of the token.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return difference == 0;
}

std::string Base64Decoded(const std::string& text) {
    if (text.empty() || text.size() > 1024 || text.size() % 4 != 0) return {};
    std::string decoded(text.size() / 4 * 3, '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) return {};
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t size = static_cast<std::size_t>(length);
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i) --size;
    decoded.resize(size);
    return decoded;
}

// Bearer TOKEN for scripts; Basic with the token as password for a browser,
// which then carries it on every request, the event stream included.
bool CarriesToken(const httplib::Request& request, const std::string& token) {
    const std::string authorization = request.get_header_value("Authorization");
    static constexpr std::string_view kBearer = "Bearer ", kBasic = "Basic ";
    if (authorization.rfind(kBearer, 0) == 0)
        return SameBytes(std::string_view(authorization).substr(kBearer.size()), token);
    if (authorization.rfind(kBasic, 0) == 0) {
        const std::string decoded = Base64Decoded(authorization.substr(kBasic.size()));
        const std::size_t colon = decoded.find(':');
        return colon != std::string::npos && SameBytes(std::string_view(decoded).substr(colon + 1), token);
    }
    return false;
}

// On loopback without a token, only names of this machine may be asked
// for: a web page elsewhere cannot rebind its own name onto us.
bool IsLocalHostHeader(const std::string& host) {
    std::string name = host;
    if (!name.empty() && name.front() == '[') {
        name = name.substr(1, name.find(']') == std::string::npos ? 0 : name.find(']') - 1);
    } else if (auto colon = name.rfind(':'); colon != std::string::npos) {
        name.resize(colon);
    }
    return name == "localhost" || IsLoopback(name);
}

}  // namespace

Result<std::string> ReadTokenFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Error{"cannot read the token file " + path};
    std::string text(kMaxTokenFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxTokenFileBytes) return Error{"the token file " + path + " is larger than 4 KiB"};
    text = text.substr(0, text.find_first_of("\r\n"));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (text.size() < kMinTokenLength)
        return Error{"the token in " + path + " is shorter than " + std::to_string(kMinTokenLength) +
                     " characters"};
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7F)
            return Error{"the token in " + path + " holds a space or a character that is not ASCII"};
    return text;
}

bool RefuseIfNotAllowed(const httplib::Request& request, httplib::Response& response,
                        const std::optional<std::string>& token) {
    if (token) {
        if (!CarriesToken(request, *token)) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"tovrin line view\", charset=\"UTF-8\"");
            return true;
        }
    } else if (!IsLocalHostHeader(request.get_header_value("Host"))) {
        SendError(response, 403, "this server answers to names of this machine only");
        return true;
    }
    // Acknowledging an alarm is the one thing a client may change; the header
    // it must carry is one no other site's page can send without asking first.
    const bool acknowledges = request.method == "POST" && request.has_header(kAcknowledgeHeader) &&
                              request.path.starts_with("/api/v1/alarms/") &&
                              request.path.ends_with("/acknowledge");
    if (request.method != "GET" && request.method != "HEAD" && !acknowledges) {
        SendError(response, 405, "the line view is read-only: GET only");
        return true;
    }
    return false;
}

}  // namespace tovrin::production::lineview
