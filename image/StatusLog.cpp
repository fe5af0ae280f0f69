/*
 * Builds the report box's text for each status message and counts finished reports to decide when
 * to scroll; it also reads the window caption. A report without endOfLine is a fragment and does
 * not count.
 */
#include "image/StatusLog.h"

#include "platform/system/FileIo.h"
#include "platform/text/GbkText.h"

namespace tovrin::image {

namespace {
// Reports after which the edit starts to scroll.
constexpr int kReportsBeforeScrolling = 9;
}  // namespace

std::string StatusTimeStamp(const std::tm* localTime) {
    if (!localTime) return {};
    char stamp[64];
    // strftime returns 0 when the stamp would not fit, which gives an empty string; the
    // fixed-width format fits in 64 bytes.
    const std::size_t length = std::strftime(stamp, sizeof stamp, "\r\n%Y-%m-%d %H:%M:%S \r\n", localTime);
    return std::string(stamp, length);
}

StatusLog::Update StatusLog::Report(std::string_view message, bool endOfLine, const std::tm* localTime) {
    Update update;
    // A fragment carries no stamp and leaves reports_ unchanged.
    if (!endOfLine) {
        update.text = std::string(message) + " ";
        return update;
    }
    update.text = StatusTimeStamp(localTime) + std::string(message) + "\r\n";
    ++reports_;
    // Example: the tenth finished report makes reports_ 10, above 9, so scrollLines is 10; the
    // first nine scroll nothing.
    if (reports_ > kReportsBeforeScrolling) update.scrollLines = reports_;
    return update;
}

StatusLog::Update StatusLog::Report(std::string_view message, bool endOfLine) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // time returns -1 on failure and localtime_r, the reentrant POSIX form, returns null on
    // failure; either one leaves the stamp off.
    const bool known = now != static_cast<std::time_t>(-1) && ::localtime_r(&now, &local) != nullptr;
    return Report(message, endOfLine, known ? &local : nullptr);
}

std::string ReadWindowCaption(const ProgramPaths& paths) {
    const Result<std::string> line = ReadFirstLine(paths.VersionFile(), limits::kMaxVersionFileBytes);
    // A failed read gives an empty caption instead of an error.
    return line ? text::GbkToUtf8(*line) : std::string();
}

}  // namespace tovrin::image
