#pragma once

#include <httplib.h>

#include <atomic>

namespace tovrin::production::lineview {

class StorePool;

// The API's endpoints, each asking the store through the server's pool.
// They throw BadRequest for bad parameters: wrap them in Guarded.
httplib::Server::Handler StationsEndpoint(StorePool& pool);
httplib::Server::Handler OperationsEndpoint(StorePool& pool);
// One answer shared by every client for a while: summing the blocks is slow.
httplib::Server::Handler SeriesEndpoint(StorePool& pool);
httplib::Server::Handler TraceEndpoint(StorePool& pool);
httplib::Server::Handler YieldEndpoint(StorePool& pool);
httplib::Server::Handler JobsEndpoint(StorePool& pool);
// Server-sent events of operations as they are recorded, until the client
// leaves or stopping is set. At most kMaxEventStreams are open at once.
inline constexpr int kMaxEventStreams = 16;
httplib::Server::Handler EventsEndpoint(StorePool& pool, const std::atomic<bool>& stopping);

}  // namespace tovrin::production::lineview
