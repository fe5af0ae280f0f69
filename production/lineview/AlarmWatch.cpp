/*
 * Keeps per-station alarms from a periodic look at the store. A thread started in the constructor
 * calls CheckNow at once and then once each period until Stop; CheckNow asks the pool for the
 * stations' recent work in one query and calls Update for quiet and for yield per station. Update
 * keeps at most one alarm per station and kind in alarms_, under the mutex shared with Json and
 * Acknowledge, and hands each newly raised alarm to the alarm command outside the lock. An alarm
 * leaves the map only once it is both inactive and acknowledged.
 */
#include "production/lineview/AlarmWatch.h"

#include <algorithm>

#include "production/lineview/AlarmCommand.h"
#include "production/lineview/StorePool.h"
#include "production/store/QueryTime.h"

namespace tovrin::production::lineview {
namespace {

// A station that recorded nothing for a day has ended its shift, not gone quiet.
constexpr int64_t kQuietHorizonSeconds = 24 * 3600;

std::optional<int64_t> Moment(const std::string& time) {
    auto moment = store::ParseQueryMoment(time, {});
    // A store time as a moment, empty when it cannot be parsed.
    return moment ? std::optional<int64_t>(*moment) : std::nullopt;
}

}  // namespace

nlohmann::ordered_json AlarmJson(const Alarm& a) {
    // An absent yield becomes JSON null.
    return {{"id", a.id},
            {"kind", a.kind},
            {"station", a.station},
            {"raised", a.raised},
            {"yield", a.yield ? nlohmann::ordered_json(*a.yield) : nlohmann::ordered_json()},
            {"quietMinutes", a.quietMinutes},
            {"lastOperation", a.lastOperation},
            {"active", a.active}};
}

AlarmWatch::AlarmWatch(StorePool& pool, const ViewSettings& settings, std::chrono::milliseconds period,
                       AlarmCommand* command)
    : pool_(pool), settings_(settings), period_(period), command_(command) {
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            lock.unlock();
            CheckNow();
            lock.lock();
            // The stopping_ predicate lets Stop end the wait at once rather than after a full
            // period.
            wake_.wait_for(lock, period_, [this] { return stopping_; });
        }
    });
}

AlarmWatch::~AlarmWatch() {
    Stop();
}

void AlarmWatch::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // joinable lets a second Stop, such as the destructor's after an explicit one, return without
    // joining again.
    if (thread_.joinable()) thread_.join();
}

void AlarmWatch::CheckNow() {
    const int64_t now = store::ClockNow(zone::TimeZone::Utc()).now;
    // At least 1, so the yield division below never divides by zero.
    const int64_t window = std::max(settings_.alarmWindow, 1);
    // One question a period, however many stations the line has.
    auto works = pool_.Ask<std::vector<store::RecentWork>>([&](store::ProductionStore& s) {
        return s.RecentWorks(store::StoreTimeText(now - kQuietHorizonSeconds), window);
    });
    if (!works) return;  // the page already says the store is away
    for (const store::RecentWork& w : *works) {
        Alarm found;
        found.station = w.station;
        found.lastOperation = w.lastTime;
        // An unparsable last time counts as now, giving zero quiet minutes; a last operation 1800
        // seconds ago gives 30.
        const int64_t quiet = (now - Moment(w.lastTime).value_or(now)) / 60;
        found.quietMinutes = quiet;
        Update(w.station, "quiet", quiet >= settings_.quietMinutes, found);

        // A station without a count over the window gets no yield update.
        if (!w.okOfWindow) continue;
        // For example 45 good of a 50-operation window gives 90.0, which alarms when alarmYield is
        // above that.
        found.yield = 100.0 * static_cast<double>(*w.okOfWindow) / static_cast<double>(window);
        Update(w.station, "yield", *found.yield < settings_.alarmYield, found);
    }
}

void AlarmWatch::Update(const std::string& station, const std::string& kind, bool holds, const Alarm& found) {
    std::string raised;
    {
        std::lock_guard lock(mutex_);
        const auto key = std::pair(station, kind);
        auto at = alarms_.find(key);
        if (at != alarms_.end()) {
            // An existing alarm is updated, never raised again: while it holds its figures
            // refresh; once it stops it stays shown as inactive until acknowledged, and one
            // already acknowledged is dropped.
            at->second.active = holds;
            if (holds) {
                at->second.yield = found.yield;
                at->second.quietMinutes = found.quietMinutes;
                at->second.lastOperation = found.lastOperation;
            } else if (at->second.acknowledged) {
                alarms_.erase(at);  // over and seen: the next fall raises a new one
            }
            return;
        }
        if (!holds) return;
        Alarm alarm = found;
        alarm.id = nextId_++;
        alarm.kind = kind;
        alarm.raised = UtcTimestamp();
        alarms_.emplace(key, alarm);
        // Serialised inside the lock; the replace handler keeps bytes that are not UTF-8 in a
        // station name from throwing.
        raised = AlarmJson(alarm).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    // Raised after the lock is released, so the command queue's mutex is never taken while this
    // one is held.
    if (command_) command_->Raise(std::move(raised));
}

nlohmann::ordered_json AlarmWatch::Json() {
    std::lock_guard lock(mutex_);
    std::vector<const Alarm*> shown;
    for (const auto& [key, alarm] : alarms_)
        if (!alarm.acknowledged) shown.push_back(&alarm);
    // Ids grow with each raise, so sorting by id lists oldest first; the map itself is ordered by
    // station and kind.
    std::sort(shown.begin(), shown.end(), [](const Alarm* a, const Alarm* b) { return a->id < b->id; });
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Alarm* alarm : shown) list.push_back(AlarmJson(*alarm));
    return {{"alarms", list}};
}

bool AlarmWatch::Acknowledge(int64_t id) {
    std::lock_guard lock(mutex_);
    for (auto at = alarms_.begin(); at != alarms_.end(); ++at) {
        // An acknowledged alarm is hidden, so it counts as not found.
        if (at->second.id != id || at->second.acknowledged) continue;
        // An active alarm stays in the map, hidden, so it is not raised again while it holds; an
        // inactive one is removed at once.
        if (at->second.active)
            at->second.acknowledged = true;
        else
            alarms_.erase(at);
        return true;
    }
    return false;
}

}  // namespace tovrin::production::lineview
