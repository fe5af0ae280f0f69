/*
 * SHA-256 of a byte span, raw or as lowercase hex, computed through the loadable crypto module.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tovrin::signature {

std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> bytes);
// Lower-case hexadecimal, 64 characters.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace tovrin::signature
