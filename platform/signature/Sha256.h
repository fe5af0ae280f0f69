#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tovrin::signature {

// All zero when it cannot be made: the crypto module is missing, or
// OpenSSL cannot allocate.
std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> bytes);
// Lower-case hexadecimal, 64 characters; empty when it cannot be made.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace tovrin::signature
