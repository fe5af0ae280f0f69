/*
 * Checks and splits listen addresses. IsLoopback decides whether a host is reachable only from
 * this machine, and ParseListen turns --listen text into a host and a port, defaulting the host.
 */
#include "production/lineview/ListenAddress.h"

#include <arpa/inet.h>

#include "production/lineview/Parameters.h"

namespace tovrin::production::lineview {

bool IsLoopback(std::string_view host) {
    if (host == "localhost" || host == "::1") return true;
    in_addr address{};
    const std::string text(host);
    return inet_pton(AF_INET, text.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

Result<std::pair<std::string, int>> ParseListen(std::string_view text) {
    std::string host(kDefaultHost);
    std::string_view port = text;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find("]:");
        if (close == std::string_view::npos) return Error{"--listen: [ADDRESS]:PORT for an IPv6 address"};
        host = std::string(text.substr(1, close - 1));
        port = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
    }
    const auto number = Number<int>(port);
    if (host.empty() || !number || *number < 0 || *number > 65535)
        return Error{"--listen: \"" + Printable(text) + "\" is not HOST:PORT with a port 0 to 65535"};
    return std::pair{host, *number};
}

}  // namespace tovrin::production::lineview
