#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace tovrin::cli {

// Off a terminal, progress is a log that a person or a script reads later:
// the first packet, the last, and between them at most one line an interval.
class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{1000};

    // Whether the progress of packet `done` of `total`, reached at `now`,
    // gets a line.
    bool ShouldPrint(std::size_t done, std::size_t total, Clock::time_point now);

private:
    std::optional<Clock::time_point> lastPrinted_;
};

// How standard output may draw: live lines rewritten in place, and how
// wide they may be before the terminal would wrap them.
struct TerminalDrawing {
    bool live = false;
    std::size_t columns = 0;  // 0: unknown, lines are not cut
};

// Live drawing needs a terminal that understands cursor movement: standard
// output is one, and TERM names one ("dumb" and an empty TERM do not).
TerminalDrawing StandardOutputDrawing();

}  // namespace tovrin::cli
