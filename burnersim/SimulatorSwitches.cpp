/*
 * Turns parsed switch values into simulator settings. Most fields are copied across, millisecond
 * counts become durations, and the hexadecimal identity is parsed. The identity is the only switch
 * that can fail, and its error names the switch without dashes.
 */
#include "burnersim/SimulatorSwitches.h"

#include <charconv>

namespace tovrin::burnersim {

namespace {

// At most 8 digits keeps every value within uint32_t, since "FFFFFFFF" is the largest. The whole
// text must be digits: "0x1A2B" gives 0x1A2B, while "12g", "0x" and "123456789" give nothing.
std::optional<uint32_t> ParseHexId(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

Result<SimulatorSettings> SettingsFromSwitches(const SimulatorSwitches& switches) {
    SimulatorSettings settings;
    settings.firmware.firmwareVersion = switches.firmware;
    // An empty id leaves FirmwareSettings' own burnerId untouched.
    if (!switches.id.empty()) {
        const auto id = ParseHexId(switches.id);
        if (!id)
            return Error{std::string(switch_name::kId) + " wants 1 to 8 hexadecimal digits, not \"" +
                         switches.id + "\""};
        settings.firmware.burnerId = *id;
    }
    settings.firmware.refusalsPerPacket = switches.refuse;
    settings.firmware.wrongChecksum = switches.wrongChecksum;
    settings.faults.unplugAfterWrites = switches.unplugAfter;
    settings.faults.lateAfterReads = switches.lateAfter;
    settings.faults.garbageAfterReads = switches.garbageAfter;
    // The count is taken as milliseconds; 250 becomes a 250 ms duration per report.
    settings.faults.latencyPerReport = std::chrono::milliseconds(switches.latencyMs);
    settings.faults.doubleReplies = switches.doubleReplies;
    settings.faults.duplicateDelay = std::chrono::milliseconds(switches.duplicateDelayMs);
    settings.logPath = switches.log;
    return settings;
}

}  // namespace tovrin::burnersim
