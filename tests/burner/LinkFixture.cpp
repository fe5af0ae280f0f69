/*
 * Helpers for the burner tests: deterministic byte sequences for images and patterns, and
 * LinkFixture's handling of the simulated firmware's request log, the last download's outcome and
 * notice, and lookups in the recorded calls.
 */
#include "tests/burner/LinkFixture.h"

namespace tovrin::burner::testing {

std::vector<uint8_t> Bytes(std::size_t count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    // Bytes(3, 1) is 1, 8, 15. The i / 251 term adds one more every 251 bytes, so the sequence
    // does not simply repeat every 256 bytes.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

std::vector<uint8_t> FromHex(const std::string& line) {
    std::vector<uint8_t> bytes;
    // Each pair of hex digits becomes a byte; an odd final digit is dropped.
    for (std::size_t i = 0; i + 1 < line.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
    return bytes;
}

LinkFixture::LinkFixture() {
    // Every request the firmware handles is appended to requestLog as a hex line, which Requests
    // parses back.
    firmware.SetRequestLog([this](std::string_view line) { requestLog.emplace_back(line); });
}

void LinkFixture::Download() {
    // notice is set only if this download added one, so an older notice never shows up as this
    // download's; otherwise it is empty.
    const std::size_t told = events.notices.size();
    outcome = link.Download(MakeDownloadJob(image, pattern, pattern2));
    notice = events.notices.size() > told ? events.notices.back() : std::string();
}

std::vector<std::vector<uint8_t>> LinkFixture::Requests(uint8_t code) const {
    std::vector<std::vector<uint8_t>> blocks;
    for (const auto& line : requestLog) {
        auto block = FromHex(line);
        // Lines too short to hold a command byte are skipped.
        if (block.size() > kCommandOffset && block[kCommandOffset] == code)
            blocks.push_back(std::move(block));
    }
    return blocks;
}

int LinkFixture::CallIndex(std::string_view prefix) const {
    for (std::size_t i = 0; i < events.calls.size(); ++i)
        if (events.calls[i].starts_with(prefix)) return static_cast<int>(i);
    // -1 means no call starts with prefix.
    return -1;
}

}  // namespace tovrin::burner::testing
