#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"

// The SSHSIG container without any cryptography: its armour and its fields.
namespace tovrin::signature {

// A signature by the largest RSA key OpenSSH makes (16384 bits) armours to
// under 6 KiB; anything far larger is not a signature.
inline constexpr std::size_t kMaxArmoredSignatureBytes = 64u << 10;

inline constexpr std::string_view kArmorBegin = "-----BEGIN SSH SIGNATURE-----";
inline constexpr std::string_view kArmorEnd = "-----END SSH SIGNATURE-----";
inline constexpr std::string_view kSshsigMagic = "SSHSIG";
inline constexpr std::uint32_t kSshsigVersion = 1;

struct SshSignatureBlob {
    std::uint32_t version = kSshsigVersion;
    std::vector<std::uint8_t> publicKey;  // SSH wire format
    std::string nameSpace;
    std::vector<std::uint8_t> reserved;
    std::string hashAlgorithm;            // "sha256" or "sha512"
    std::vector<std::uint8_t> signature;  // string sig-type, string sig-blob
};

// The bytes between the armour lines, decoded as strict base64. Text around
// the armour other than white space is refused.
Result<std::vector<std::uint8_t>> DearmorSshSignature(std::string_view armored);

// Every field, bounds checked; trailing bytes are refused.
Result<SshSignatureBlob> ParseSshSignatureBlob(std::span<const std::uint8_t> blob);

std::vector<std::uint8_t> EncodeSshSignatureBlob(const SshSignatureBlob& blob);
// As ssh-keygen writes it: base64 in lines of 70 characters between the armour lines.
std::string ArmorSshSignature(std::span<const std::uint8_t> blob);

}  // namespace tovrin::signature
