#pragma once

#include <httplib.h>

#include <atomic>

#include "platform/zone/TimeZone.h"
#include "production/lineview/ViewSettings.h"

namespace tovrin::production::lineview {

class StorePool;

// The API's endpoints, each asking the store through the server's pool.
// They throw BadRequest for bad parameters: wrap them in Guarded.
// Times without an offset are read in the zone; "today" is the zone's.
httplib::Server::Handler StationsEndpoint(StorePool& pool, const zone::TimeZone& zone);
httplib::Server::Handler OperationsEndpoint(StorePool& pool, const zone::TimeZone& zone);
// The same filters' operations as CSV, every one of them, streamed.
httplib::Server::Handler OperationsCsvEndpoint(StorePool& pool, const zone::TimeZone& zone);
// One answer shared by every client for a while: summing the blocks is slow.
httplib::Server::Handler SeriesEndpoint(StorePool& pool);
httplib::Server::Handler TraceEndpoint(StorePool& pool);
httplib::Server::Handler YieldEndpoint(StorePool& pool, const zone::TimeZone& zone);
httplib::Server::Handler JobsEndpoint(StorePool& pool);
// What the page is told of the server's settings: zone, thresholds, alarms.
httplib::Server::Handler ViewEndpoint(const ViewSettings& settings);
class AlarmWatch;
// The alarms shown, and acknowledging one (POST, with kAcknowledgeHeader).
httplib::Server::Handler AlarmsEndpoint(AlarmWatch& watch);
httplib::Server::Handler AcknowledgeEndpoint(AlarmWatch& watch);
// Server-sent events of operations as they are recorded, until the client
// leaves or stopping is set. At most kMaxEventStreams are open at once: a
// supervisor's page each, on every screen of a large line.
inline constexpr int kMaxEventStreams = 128;
httplib::Server::Handler EventsEndpoint(StorePool& pool, const std::atomic<bool>& stopping);

}  // namespace tovrin::production::lineview
