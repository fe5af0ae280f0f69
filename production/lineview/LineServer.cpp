#include "production/lineview/LineServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <thread>

#include "platform/text/HexText.h"
#include "production/lineview/GatedServer.h"
#include "production/lineview/PageFiles.h"
#include "production/lineview/StorePool.h"
#include "production/store/QueryTime.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using nlohmann::ordered_json;
using store::JsonText;
using store::kMaxPageRows;
using store::kMaxStations;
using store::OperationFilter;
using store::OperationJson;
using store::ProductionStore;
using store::SeriesJson;
using store::SeriesSummary;
using store::StationJson;
using store::StationList;
using store::StationYield;
using store::TraceJson;
using store::YieldJson;

constexpr std::string_view kApi = "/api/v1";
// Threads serve requests; event streams may hold at most kMaxStreams of them,
// so questions always find a free one.
constexpr std::size_t kThreads = 24;
constexpr int kMaxStreams = 16;
// A client that reads nothing for this long is dropped.
constexpr auto kIoTimeout = std::chrono::seconds(5);
constexpr auto kEventPoll = std::chrono::milliseconds(400);
constexpr auto kHeartbeat = std::chrono::seconds(15);
constexpr std::size_t kMaxTextParameter = 256;
constexpr std::size_t kMaxTokenFileBytes = 4096;
// No answer is built larger than this: a store of long texts cannot make
// one request hold the server's memory.
constexpr std::size_t kMaxAnswerBytes = 8u << 20;
constexpr std::size_t kDefaultStations = 200;
constexpr int kMaxHours = 7 * 24;
// Summing every block of a large store takes most of a second: all clients
// share one answer, remade when it is older than this.
constexpr auto kSeriesMaxAge = std::chrono::seconds(10);

// No inline script or style: stored texts reach the page only as text, and
// this stops anything that slipped through from running.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

struct BadRequest {
    std::string message;
};

std::string FormatUtc(std::time_t at, const char* format) {
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[40];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

std::string StartOfTodayUtc() {
    return FormatUtc(std::time(nullptr), "%Y-%m-%dT00:00:00Z");
}

template <class T>
std::optional<T> Number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The query's parameters, each checked once; anything unknown or malformed
// is a 400 naming the parameter.
class Parameters {
public:
    Parameters(const httplib::Request& request, std::set<std::string> known) : request_(request) {
        for (const auto& [name, value] : request.params)
            if (!known.count(name)) throw BadRequest{"unknown parameter \"" + Clean(name) + "\""};
    }
    std::optional<std::string> Text(const std::string& name) const {
        if (!request_.has_param(name.c_str())) return std::nullopt;
        std::string value = request_.get_param_value(name.c_str());
        if (value.empty() || value.size() > kMaxTextParameter)
            throw BadRequest{name + ": 1 to " + std::to_string(kMaxTextParameter) + " bytes"};
        return value;
    }
    std::optional<std::string> Time(const std::string& name) const {
        auto value = Text(name);
        if (!value) return value;
        auto time = store::ParseQueryTime(*value);
        if (!time) throw BadRequest{name + ": " + time.error().message};
        return *time;
    }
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

    static std::string Clean(std::string_view text) {
        std::string clean;
        for (char c : text.substr(0, 64)) clean += (c >= 0x20 && c < 0x7F && c != '"') ? c : '?';
        return clean;
    }

private:
    const httplib::Request& request_;
};

void SendJson(httplib::Response& response, const ordered_json& json, int status = 200) {
    std::string text = JsonText(json);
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

std::vector<std::string> LastHours(int hours, std::string& since) {
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> list;
    for (int i = hours - 1; i >= 0; --i) list.push_back(FormatUtc(now - i * 3600, "%Y-%m-%dT%H"));
    since = list.front() + ":00:00Z";
    return list;
}

}  // namespace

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
        return Error{"--listen: \"" + Parameters::Clean(text) + "\" is not HOST:PORT with a port 0 to 65535"};
    return std::pair{host, *number};
}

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

Result<std::unique_ptr<LineServer>> LineServer::Create(ServeOptions options) {
    if (!IsLoopback(options.host) && !options.token)
        return Error{"listening on " + options.host +
                     " reaches other machines: give --token-file FILE, or listen on 127.0.0.1"};
    std::unique_ptr<LineServer> server(new LineServer(std::move(options)));
    if (Status ready = server->pool_->Check(); !ready) return ready.error();
    return server;
}

LineServer::LineServer(ServeOptions options)
    : options_(std::move(options)),
      pool_(std::make_unique<StorePool>(options_.store)),
      server_(std::make_unique<GatedServer>(GateLimits{.requestDeadline = options_.requestDeadline,
                                                       .keepAliveIdle = kIoTimeout,
                                                       .ioTimeout = kIoTimeout,
                                                       .workers = kThreads})) {
    server_->set_payload_max_length(64 * 1024);
    // Small answers go out at once instead of waiting for the client's ACK.
    server_->set_tcp_nodelay(true);
    server_->set_default_headers({{"Content-Security-Policy", kContentSecurityPolicy},
                                  {"X-Content-Type-Options", "nosniff"},
                                  {"Referrer-Policy", "no-referrer"},
                                  {"X-Frame-Options", "DENY"}});
    Route();
}

LineServer::~LineServer() {
    Stop();
}

Status LineServer::Bind() {
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.host);
        if (port_ <= 0) return Error{"cannot listen on " + options_.host};
        return Status::Ok();
    }
    if (!server_->bind_to_port(options_.host, options_.port))
        return Error{"cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                     " (in use, or not an address of this machine)"};
    port_ = options_.port;
    return Status::Ok();
}

void LineServer::Run() {
    if (port_ > 0) server_->listen_after_bind();
}

void LineServer::Stop() {
    stopping_ = true;
    if (server_) {
        server_->stop();
        server_->Shutdown();
    }
}

void LineServer::Route() {
    httplib::Server& s = *server_;

    s.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (options_.token) {
            if (!CarriesToken(request, *options_.token)) {
                response.status = 401;
                response.set_header("WWW-Authenticate",
                                    "Basic realm=\"tovrin line view\", charset=\"UTF-8\"");
                return httplib::Server::HandlerResponse::Handled;
            }
        } else if (!IsLocalHostHeader(request.get_header_value("Host"))) {
            SendError(response, 403, "this server answers to names of this machine only");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (request.method != "GET" && request.method != "HEAD") {
            SendError(response, 405, "the line view is read-only: GET only");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (response.status == 404 && response.body.empty())
            SendError(response, 404, "no such path: " + Parameters::Clean(request.path));
    });

    // Wraps a handler: bad parameters become 400, store failures 503, and
    // the server goes on either way.
    auto api = [this](auto handler) {
        return [this, handler](const httplib::Request& request, httplib::Response& response) {
            try {
                handler(request, response);
            } catch (const BadRequest& bad) {
                SendError(response, 400, bad.message);
            } catch (const std::exception& error) {
                SendError(response, 500, std::string("internal error: ") + error.what());
            }
        };
    };
    const std::string api_(kApi);

    s.Get(api_ + "/stations", api([this](const httplib::Request& request, httplib::Response& response) {
              Parameters parameters(request, {"since", "limit"});
              const std::string since = parameters.Time("since").value_or(StartOfTodayUtc());
              const std::size_t limit =
                  parameters.Integer<std::size_t>("limit", 1, kMaxStations).value_or(kDefaultStations);
              auto stations = pool_->Ask<StationList>(
                  [&](ProductionStore& store) { return store.Stations(since, limit); });
              if (!stations) return SendError(response, 503, stations.error().message);
              ordered_json list = ordered_json::array();
              for (const auto& station : stations->stations) list.push_back(StationJson(station));
              // Stations by name: a truncated list holds the first `limit` of them.
              SendJson(response, {{"since", since}, {"stations", list}, {"truncated", stations->truncated}});
          }));

    s.Get(api_ + "/operations", api([this](const httplib::Request& request, httplib::Response& response) {
              Parameters parameters(request,
                                    {"station", "outcome", "chip", "since", "until", "before", "limit"});
              OperationFilter filter;
              filter.station = parameters.Text("station");
              if (auto outcome = parameters.Text("outcome")) {
                  if (*outcome != "ok" && *outcome != "failed") throw BadRequest{"outcome: ok or failed"};
                  filter.ok = *outcome == "ok";
              }
              filter.chip = parameters.Text("chip");
              filter.since = parameters.Time("since");
              filter.until = parameters.Time("until");
              filter.before = parameters.Integer<int64_t>("before", 1, INT64_MAX);
              filter.limit = parameters.Integer<std::size_t>("limit", 1, kMaxPageRows).value_or(100);
              auto operations = pool_->Ask<std::vector<OperationRecord>>(
                  [&](ProductionStore& store) { return store.Operations(filter); });
              if (!operations) return SendError(response, 503, operations.error().message);
              ordered_json list = ordered_json::array();
              for (const auto& operation : *operations) list.push_back(OperationJson(operation));
              // A full page may have more behind it: the next one starts below its last id.
              const bool full = operations->size() == filter.limit;
              SendJson(response, {{"operations", list},
                                  {"next", full ? ordered_json(operations->back().id) : ordered_json()}});
          }));

    s.Get(api_ + "/series", api([this](const httplib::Request& request, httplib::Response& response) {
              Parameters parameters(request, {});
              std::lock_guard lock(seriesMutex_);
              const auto now = std::chrono::steady_clock::now();
              if (!seriesAnswer_ || now - seriesTime_ > kSeriesMaxAge) {
                  auto series = pool_->Ask<std::vector<SeriesSummary>>(
                      [&](ProductionStore& store) { return store.Series(); });
                  if (!series) return SendError(response, 503, series.error().message);
                  ordered_json list = ordered_json::array();
                  for (const auto& s : *series) list.push_back(SeriesJson(s));
                  seriesAnswer_ = JsonText({{"series", list}});
                  seriesTime_ = now;
              }
              response.set_header("Cache-Control", "no-store");
              response.set_content(*seriesAnswer_, "application/json; charset=utf-8");
          }));

    s.Get(api_ + R"(/trace/([^/]*))",
          api([this](const httplib::Request& request, httplib::Response& response) {
              Parameters parameters(request, {"series"});
              const auto code = text::ParseHexCode(request.matches[1].str());
              if (!code) throw BadRequest{"code: 1 to 8 hexadecimal digits"};
              const auto series = parameters.Text("series");
              auto trace = pool_->Ask<std::optional<store::Trace>>(
                  [&](ProductionStore& store) { return store.TraceCode(*code, series); });
              if (!trace) return SendError(response, 503, trace.error().message);
              if (!*trace)
                  return SendJson(
                      response, {{"error", store::NoBlockHoldsMessage(*code, series)}, {"code", *code}}, 404);
              SendJson(response, TraceJson(*code, **trace));
          }));

    s.Get(api_ + "/yield", api([this](const httplib::Request& request, httplib::Response& response) {
              Parameters parameters(request, {"hours"});
              const int hours = parameters.Integer<int>("hours", 1, kMaxHours).value_or(24);
              std::string since;
              const auto list = LastHours(hours, since);
              auto yields = pool_->Ask<std::vector<StationYield>>(
                  [&](ProductionStore& store) { return store.YieldByHour(since); });
              if (!yields) return SendError(response, 503, yields.error().message);
              SendJson(response, YieldJson(since, list, *yields));
          }));

    s.Get(api_ + "/events", api([this](const httplib::Request& request, httplib::Response& response) {
              Parameters parameters(request, {"after"});
              std::optional<int64_t> after = parameters.Integer<int64_t>("after", 0, INT64_MAX);
              // A browser that reconnects says where it was.
              if (auto last = Number<int64_t>(request.get_header_value("Last-Event-ID")); last && *last >= 0)
                  after = *last;
              auto newestId = [this] {
                  return pool_->Ask<int64_t>(
                      [](ProductionStore& store) -> Result<int64_t> { return store.NewestOperationId(); });
              };
              const uint64_t generation = pool_->Generation();
              if (!after) {
                  auto newest = newestId();
                  if (!newest) return SendError(response, 503, newest.error().message);
                  after = *newest;
              }
              if (++streams_ > kMaxStreams) {
                  --streams_;
                  return SendError(response, 503, "too many open event streams");
              }
              struct Stream {
                  int64_t cursor;
                  uint64_t generation;
                  bool greeted = false;
                  std::chrono::steady_clock::time_point lastWrite = std::chrono::steady_clock::now();
              };
              auto stream = std::make_shared<Stream>(Stream{*after, generation});
              response.set_header("X-Accel-Buffering", "no");
              response.set_chunked_content_provider(
                  "text/event-stream",
                  [this, stream, newestId](std::size_t, httplib::DataSink& sink) {
                      auto send = [&](const std::string& text) {
                          stream->lastWrite = std::chrono::steady_clock::now();
                          return sink.write(text.data(), text.size());
                      };
                      if (!stream->greeted) {
                          stream->greeted = true;
                          return send("retry: 2000\n\n");
                      }
                      for (auto waited = std::chrono::milliseconds(0); waited < kEventPoll;
                           waited += std::chrono::milliseconds(50)) {
                          // A client that left frees its slot now, not at the next heartbeat.
                          if (stopping_ || !sink.is_writable()) return false;
                          std::this_thread::sleep_for(std::chrono::milliseconds(50));
                      }
                      OperationFilter filter;
                      filter.after = stream->cursor;
                      filter.limit = kMaxPageRows;
                      auto operations = pool_->Ask<std::vector<OperationRecord>>(
                          [&](ProductionStore& store) { return store.Operations(filter); });
                      if (!operations) {
                          // The store is away: say so, and try again on the next round.
                          return send("event: unavailable\ndata: " +
                                      JsonText({{"error", operations.error().message}}) + "\n\n");
                      }
                      if (const uint64_t now = pool_->Generation(); now != stream->generation) {
                          // Another store file: its ids are not the old one's, so
                          // go on from its newest and tell the client to start afresh.
                          auto newest = newestId();
                          if (!newest) return true;
                          stream->generation = now;
                          stream->cursor = *newest;
                          return send("event: replaced\ndata: {}\n\n");
                      }
                      for (const auto& operation : *operations) {
                          stream->cursor = operation.id;
                          if (!send("id: " + std::to_string(operation.id) + "\nevent: operation\ndata: " +
                                    JsonText(OperationJson(operation)) + "\n\n"))
                              return false;
                      }
                      if (std::chrono::steady_clock::now() - stream->lastWrite > kHeartbeat)
                          return send(":\n\n");
                      return true;
                  },
                  [this](bool) { --streams_; });
          }));

    for (const PageFile& file : PageFiles()) {
        s.Get(std::string(file.path), [&file](const httplib::Request&, httplib::Response& response) {
            response.set_header("Cache-Control", "no-cache");
            response.set_content(std::string(file.bytes), std::string(file.contentType));
        });
    }
}

}  // namespace tovrin::production::lineview
