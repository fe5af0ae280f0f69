/*
 * Registers every simulator switch on a CLI11 app, each bound to its field in SimulatorSwitches
 * and placed in one help group. After parsing, those fields hold what the user gave, and
 * SettingsFromSwitches turns them into settings. A field whose switch is absent keeps its initial
 * value, such as the default firmware text or an empty optional.
 */
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

#include "burnersim/SimulatorSwitches.h"

namespace tovrin::burnersim {

// Adds every simulator switch to a command line as --PREFIXNAME, so that
// tovrin-cli's --sim-refuse and tovrin-burnersim's --refuse are one switch.
inline void AddSimulatorSwitches(CLI::App& app, SimulatorSwitches& switches, std::string_view prefix,
                                 const std::string& group) {
    // With the prefix "sim-", kRefuse gives "--sim-refuse"; with an empty prefix it gives
    // "--refuse".
    const auto name = [prefix](std::string_view switchName) {
        return "--" + std::string(prefix) + std::string(switchName);
    };
    app.add_option(name(switch_name::kFirmware), switches.firmware,
                   "Firmware version text (35 bytes are sent at most)")
        ->group(group);
    app.add_option(name(switch_name::kId), switches.id, "Burner identity, hexadecimal")->group(group);
    app.add_option(name(switch_name::kLog), switches.log, "Append one line of hex per request block to FILE")
        ->group(group);
    app.add_option(name(switch_name::kRefuse), switches.refuse, "Refuse every download packet K times")
        ->group(group);
    // An unplugAfter that is not given stays an empty optional, which is distinct from 0.
    app.add_option(name(switch_name::kUnplugAfter), switches.unplugAfter, "Unplug after N reports written")
        ->group(group);
    app.add_option(name(switch_name::kLatencyMs), switches.latencyMs, "Milliseconds each report takes")
        ->group(group);
    app.add_option(name(switch_name::kLateAfter), switches.lateAfter,
                   "After N replies every reply comes too late (a time-out)")
        ->group(group);
    app.add_option(name(switch_name::kGarbageAfter), switches.garbageAfter,
                   "After N replies every reply is noise")
        ->group(group);
    // Flags take no value; giving one sets its bool to true.
    app.add_flag(name(switch_name::kWrongChecksum), switches.wrongChecksum,
                 "Answer the chip-checksum request with checksums that disagree with the image held")
        ->group(group);
    app.add_flag(name(switch_name::kDoubleReplies), switches.doubleReplies, "Send every reply twice")
        ->group(group);
    // Nothing here ties this to --double-replies; the help text names it as working with them.
    app.add_option(name(switch_name::kDuplicateDelayMs), switches.duplicateDelayMs,
                   "With double replies: milliseconds between a reply and its copy")
        ->group(group);
}

}  // namespace tovrin::burnersim
