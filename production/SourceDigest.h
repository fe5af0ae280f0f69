#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tovrin::production {

// SHA-256 as 64 lower-case hexadecimal digits, by OpenSSL's libcrypto;
// empty when OpenSSL fails. Callers hash the bytes they loaded, never a
// second read of the file, which could have changed in between.
std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace tovrin::production
