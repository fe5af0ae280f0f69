#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "production/lineview/ViewSettings.h"

namespace tovrin::production::lineview {

class AlarmCommand;
class StorePool;

// A station whose yield over its last operations fell below the alarm
// threshold, or that went quiet. Shown until someone acknowledges it.
struct Alarm {
    int64_t id = 0;
    std::string kind;  // "yield" or "quiet"
    std::string station;
    std::string raised;  // UTC, as the store writes times
    std::optional<double> yield;
    int64_t quietMinutes = 0;
    std::string lastOperation;  // the station's latest operation's time
    bool active = true;         // the condition still holds
    bool acknowledged = false;
};

nlohmann::ordered_json AlarmJson(const Alarm& alarm);

// Looks at the store every period on a thread of its own and keeps the
// alarms; a new one goes to the alarm command, if any.
class AlarmWatch {
public:
    AlarmWatch(StorePool& pool, const ViewSettings& settings, std::chrono::milliseconds period,
               AlarmCommand* command);
    ~AlarmWatch();
    AlarmWatch(const AlarmWatch&) = delete;
    AlarmWatch& operator=(const AlarmWatch&) = delete;

    // The alarms not yet acknowledged, oldest first.
    nlohmann::ordered_json Json();
    // False when no such alarm is shown.
    bool Acknowledge(int64_t id);
    void Stop();

private:
    void CheckNow();
    void Update(const std::string& station, const std::string& kind, bool holds, const Alarm& found);

    StorePool& pool_;
    const ViewSettings& settings_;
    std::chrono::milliseconds period_;
    AlarmCommand* command_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    int64_t nextId_ = 1;
    std::map<std::pair<std::string, std::string>, Alarm> alarms_;  // by station and kind
    std::thread thread_;
};

}  // namespace tovrin::production::lineview
