#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::signature::base64 {

// Strict: the standard alphabet, length a multiple of four, '=' only as the
// final padding, unused bits zero. Anything else is nullopt.
std::optional<std::vector<std::uint8_t>> Decode(std::string_view text);

std::string Encode(std::span<const std::uint8_t> bytes, bool pad = true);

}  // namespace tovrin::signature::base64
