/*
 * Reads and writes the SSH wire encoding. A Reader holds one span, rest_, of the bytes not yet
 * read. Each method takes its field from the front and returns false when too few bytes remain.
 * The Append functions build the same encoding into a growing vector, with big-endian lengths
 * first.
 */
#include "platform/signature/SshWire.h"

namespace tovrin::signature::wire {

bool Reader::Uint32(std::uint32_t& value) {
    if (rest_.size() < 4) return false;
    // Big-endian order: the bytes 00 00 01 02 give 258.
    value = (std::uint32_t{rest_[0]} << 24) | (std::uint32_t{rest_[1]} << 16) |
            (std::uint32_t{rest_[2]} << 8) | std::uint32_t{rest_[3]};
    rest_ = rest_.subspan(4);
    return true;
}

bool Reader::Bytes(std::size_t count, std::span<const std::uint8_t>& out) {
    if (rest_.size() < count) return false;
    out = rest_.first(count);
    rest_ = rest_.subspan(count);
    return true;
}

bool Reader::String(std::span<const std::uint8_t>& out) {
    std::uint32_t length = 0;
    // The && stops at the first failure, so with a length of 10 but only 6 bytes left, Bytes fails
    // and the 4 length bytes stay consumed.
    return Uint32(length) && Bytes(length, out);
}

bool Reader::Text(std::string& out) {
    std::span<const std::uint8_t> bytes;
    if (!String(bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool Reader::Mpint(std::vector<std::uint8_t>& magnitude) {
    std::span<const std::uint8_t> bytes;
    if (!String(bytes)) return false;
    // A set top bit in the first byte makes the two's-complement value negative, so the field is
    // refused.
    if (!bytes.empty() && (bytes[0] & 0x80) != 0) return false;
    while (!bytes.empty() && bytes[0] == 0) bytes = bytes.subspan(1);
    // Leading zeros are already stripped here, so 00 80 yields the magnitude 80, and an all-zero
    // or empty string yields an empty magnitude.
    magnitude.assign(bytes.begin(), bytes.end());
    return true;
}

void AppendUint32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendString(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    AppendUint32(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendString(std::vector<std::uint8_t>& out, std::string_view text) {
    AppendString(out, AsBytes(text));
}

void AppendMpint(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> magnitude) {
    // A magnitude with its top bit set needs a 00 byte in front to stay positive, so 80 01 is
    // written as length 3 followed by 00 80 01.
    const bool padded = !magnitude.empty() && (magnitude[0] & 0x80) != 0;
    AppendUint32(out, static_cast<std::uint32_t>(magnitude.size() + (padded ? 1 : 0)));
    if (padded) out.push_back(0);
    out.insert(out.end(), magnitude.begin(), magnitude.end());
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    // The span views the text's own bytes and must not outlive the string it came from.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Displayable(std::string_view text) {
    constexpr std::size_t kMaxShown = 64;
    std::string shown;
    // Only the first 64 characters are examined; bytes outside 0x20 to 0x7e, including any that
    // char holds as negative, become '?'.
    for (char c : text.substr(0, kMaxShown)) shown.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    if (text.size() > kMaxShown) shown += "...";
    return shown;
}

}  // namespace tovrin::signature::wire
