#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"

// The public keys a signer may use, read from their SSH wire format, and the
// check of one SSH signature by one of them.
namespace tovrin::signature {

enum class KeyKind { Ed25519, Rsa, EcdsaP256 };

inline constexpr std::string_view kEd25519KeyType = "ssh-ed25519";
inline constexpr std::string_view kRsaKeyType = "ssh-rsa";
inline constexpr std::string_view kEcdsaP256KeyType = "ecdsa-sha2-nistp256";

// OpenSSH refuses RSA keys under 1024 bits; a key that signs what a factory
// builds should not be one a budget can factor, so the floor here is higher.
inline constexpr int kMinRsaBits = 2048;
inline constexpr int kMaxRsaBits = 16384;
// An ECDSA P-256 signature's r and s are at most the curve order's size.
inline constexpr std::size_t kP256ScalarBytes = 32;

struct PublicKey {
    KeyKind kind = KeyKind::Ed25519;
    std::string type;                    // the key type as SSH names it
    std::vector<std::uint8_t> material;  // Ed25519: 32 bytes; ECDSA: the uncompressed point
    std::vector<std::uint8_t> rsaExponent;
    std::vector<std::uint8_t> rsaModulus;
    std::vector<std::uint8_t> canonical;  // the blob encoded again, for comparing and fingerprints
};

// "unsupported key type ssh-dss (DSA)" and the like, or empty for a supported type.
std::string UnsupportedKeyTypeReason(std::string_view type);

// The blob, checked in full: supported type, exact lengths, the RSA size, an
// ECDSA point on its curve.
Result<PublicKey> ParsePublicKey(std::span<const std::uint8_t> blob);

// Checks an SSH signature encoding (string sig-type, string sig-blob) over
// data; gives the signature algorithm, e.g. "rsa-sha2-512".
Result<std::string> VerifyKeySignature(const PublicKey& key, std::span<const std::uint8_t> signature,
                                       std::span<const std::uint8_t> data);

}  // namespace tovrin::signature
