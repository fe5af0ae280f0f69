#pragma once

#include <optional>
#include <string>

#include "platform/zone/TimeZone.h"

namespace tovrin::production::lineview {

// How the page judges the line at a glance, as `serve` sets it.
struct ViewSettings {
    // The factory's zone when `serve --time-zone` names one; else times are
    // shown in the browser's, and read in this machine's.
    std::optional<zone::TimeZone> timeZone;
    // A station's yield today at or over green is green, at or over amber amber, else red.
    double greenYield = 98.0;
    double amberYield = 90.0;
    // A station that recorded nothing for this long is marked quiet.
    int quietMinutes = 15;
    // An alarm when the yield over a station's last alarmWindow operations
    // falls below alarmYield.
    int alarmWindow = 50;
    double alarmYield = 90.0;
};

}  // namespace tovrin::production::lineview
