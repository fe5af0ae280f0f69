#include "cli/ProgressLines.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace tovrin::cli {

bool ProgressThrottle::ShouldPrint(std::size_t done, std::size_t total, Clock::time_point now) {
    const bool first = done == 0;
    // The window hides its progress before the last packet goes out; that
    // packet's line is the last one.
    const bool last = done + 1 >= total;
    if (!first && !last && lastPrinted_ && now - *lastPrinted_ < kInterval) return false;
    lastPrinted_ = now;
    return true;
}

TerminalDrawing StandardOutputDrawing() {
    TerminalDrawing drawing;
    const char* term = std::getenv("TERM");
    const std::string_view name = term != nullptr ? term : "";
    if (::isatty(STDOUT_FILENO) != 1 || name.empty() || name == "dumb") return drawing;
    drawing.live = true;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) drawing.columns = size.ws_col;
    return drawing;
}

}  // namespace tovrin::cli
