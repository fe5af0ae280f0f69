#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The SSH wire encoding (uint32, string, mpint), read with every length
// checked against what is left.
namespace tovrin::signature::wire {

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    bool Uint32(std::uint32_t& value);
    bool Bytes(std::size_t count, std::span<const std::uint8_t>& out);
    bool String(std::span<const std::uint8_t>& out);
    bool Text(std::string& out);
    // A non-negative mpint's magnitude without leading zero bytes; false for
    // a negative one.
    bool Mpint(std::vector<std::uint8_t>& magnitude);
    bool AtEnd() const { return rest_.empty(); }

private:
    std::span<const std::uint8_t> rest_;
};

void AppendUint32(std::vector<std::uint8_t>& out, std::uint32_t value);
void AppendString(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes);
void AppendString(std::vector<std::uint8_t>& out, std::string_view text);
// A positive magnitude (no leading zeros) as an mpint.
void AppendMpint(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> magnitude);

std::span<const std::uint8_t> AsBytes(std::string_view text);

// A name taken from outside bytes, fit for a message: printable ASCII, at
// most 64 characters, others shown as '?'.
std::string Displayable(std::string_view text);

}  // namespace tovrin::signature::wire
