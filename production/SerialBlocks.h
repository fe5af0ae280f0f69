#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::production {

// Rolling codes are 32-bit: no block may hand out a value past this.
inline constexpr uint64_t kLastRollingCode = 0xFFFFFFFFu;

// The last code of the block start, start + step, ... of count codes, or
// nothing when there is none (no codes, a step of 0) or it would pass the
// 32-bit end. Any 64-bit inputs, from a ledger or a row edited by hand,
// are safe: the product is never formed where it could overflow.
constexpr std::optional<uint32_t> LastCodeOf(uint64_t start, uint64_t count, uint64_t step) {
    if (count == 0 || step == 0 || start > kLastRollingCode) return std::nullopt;
    if (count - 1 > (kLastRollingCode - start) / step) return std::nullopt;
    return static_cast<uint32_t>(start + (count - 1) * step);
}

// A block's life: drawn, then accepted by its burner or not, then closed
// with the count actually used.
inline constexpr std::string_view kBlockReserved = "reserved";
inline constexpr std::string_view kBlockIssued = "issued";
inline constexpr std::string_view kBlockVoid = "void";
inline constexpr std::string_view kBlockClosed = "closed";
// Drawn ahead for a station to program from while the store is away; it
// becomes issued or void when that station's record arrives.
inline constexpr std::string_view kBlockHeld = "held";

// Who asks for a block: the burner's selector and its identity, if known.
struct SerialBlockRequest {
    std::string burner;
    std::optional<uint32_t> burnerId;
};

// A block of rolling codes handed out to one burner: it counts start,
// start + step, ... for count chips. A record read back from the store
// knows only its id, start, count and step.
struct SerialBlock {
    int64_t id = 0;  // the store's number for it
    std::string series;
    uint32_t start = 0;
    uint32_t count = 0;
    uint32_t step = 0;
    std::string state;
    std::string station;
    std::string burner;
    std::optional<uint32_t> burnerId;
    std::string time;              // when it was drawn
    std::optional<uint32_t> used;  // closed blocks
    std::string reason;            // void and closed blocks

    uint32_t Last() const { return static_cast<uint32_t>(start + uint64_t{count - 1} * step); }
};

}  // namespace tovrin::production
