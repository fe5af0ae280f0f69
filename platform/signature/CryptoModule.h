#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/signature/SshKeys.h"
#include "platform/system/LoadableModule.h"
#include "platform/system/Result.h"

// OpenSSL's libcrypto does the hashing and the key arithmetic from a module
// of its own: only a command that hashes or checks a signature loads it, so
// every other one starts without libcrypto's relocations.
namespace tovrin::signature {

enum class DigestKind : std::uint8_t { Sha256, Sha512 };

inline constexpr std::size_t kSha256Bytes = 32;
inline constexpr std::size_t kSha512Bytes = 64;

// What the module hands over. Built from the same sources as the program;
// a table of another version is refused rather than called.
struct CryptoModuleTable {
    ModuleHeader header;
    // Writes the digest to `out`, which holds its size; false when OpenSSL fails.
    bool (*digest)(DigestKind kind, std::span<const std::uint8_t> bytes, std::span<std::uint8_t> out);
    // The parsed key is one OpenSSL takes: an ECDSA point on its curve, a whole RSA key.
    bool (*keyIsUsable)(const PublicKey& key);
    // Whether `signature` signs `data` under the key, `digest` first (none
    // for Ed25519, which hashes inside). The signature is in its SSH form:
    // Ed25519's 64 bytes, RSA's padded to the modulus, ECDSA's (r, s).
    bool (*verify)(const PublicKey& key, std::optional<DigestKind> digest,
                   std::span<const std::uint8_t> signature, std::span<const std::uint8_t> data);
};

inline constexpr uint32_t kCryptoModuleInterface = 1;
inline constexpr const char* kCryptoModuleFile = "tovrin-crypto.so";
// The one symbol the module exports, a C function returning its table.
inline constexpr const char* kCryptoModuleEntry = "tovrin_crypto_module";

// Loads the module once; a missing or mismatched one is an error that says which.
Result<const CryptoModuleTable*> CryptoModule();

}  // namespace tovrin::signature
