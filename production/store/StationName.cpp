/*
 * Limits a station name's length, counting UTF-8 characters rather than bytes.
 */
#include "production/store/StationName.h"

#include <string>

namespace tovrin::production::store {

Status CheckStationName(std::string_view name) {
    std::size_t characters = 0;
    // Continuation bytes (10xxxxxx) are not counted, so a two-byte "é" counts once.
    for (unsigned char c : name)
        if ((c & 0xC0) != 0x80) ++characters;
    if (characters > kMaxStationNameLength)
        return Error{"a station name is at most " + std::to_string(kMaxStationNameLength) +
                     " characters; this one has " + std::to_string(characters)};
    return Status::Ok();
}

}  // namespace tovrin::production::store
