#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tovrin::production::lineview {

// Runs `serve --alarm-command` for each alarm on a thread of its own, never
// in a request's path: the command (through /bin/sh -c) gets the alarm's
// JSON on stdin, and is killed, with everything it started, once it runs
// past the time-out. Failures are logged and serving goes on.
class AlarmCommand {
public:
    using Log = std::function<void(const std::string&)>;
    // Alarms waiting beyond this many are dropped, oldest first, and logged.
    static constexpr std::size_t kMaxWaiting = 64;

    AlarmCommand(std::string command, std::chrono::milliseconds timeout, Log log);
    // Runs the alarms still waiting, each within the time-out, then returns.
    ~AlarmCommand();
    AlarmCommand(const AlarmCommand&) = delete;
    AlarmCommand& operator=(const AlarmCommand&) = delete;

    void Raise(std::string alarmJson);
    // Returns once every alarm raised so far has had its command run (tests).
    void Drain();

private:
    void Work();
    void RunOne(const std::string& json);

    std::string command_;
    std::chrono::milliseconds timeout_;
    Log log_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::string> waiting_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tovrin::production::lineview
