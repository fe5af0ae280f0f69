/*
 * Every signature operation here fails with "signature support not built", and parsing allowed
 * signers yields an empty set, while the SHA-256 helpers still work through OpenSSL.
 */
#include <openssl/sha.h>

#include <cstdio>

#include "platform/signature/AllowedSigners.h"
#include "platform/signature/Sha256.h"
#include "platform/signature/SshSignature.h"

namespace tovrin::signature {
namespace {
const Error kNotBuilt{"signature support not built"};
}

AllowedSigners ParseAllowedSigners(std::string_view) {
    return {};
}
Result<AllowedSigners> LoadAllowedSigners(const std::string&) {
    return kNotBuilt;
}
Result<VerifiedSigner> VerifySshSignature(std::span<const std::uint8_t>, std::string_view, std::string_view,
                                          const AllowedSigners&, std::int64_t) {
    return kNotBuilt;
}
Status SignWithSshKeygen(const std::string&, const std::string&, std::string_view) {
    return kNotBuilt;
}

std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 32> digest{};
    SHA256(bytes.data(), bytes.size(), digest.data());
    return digest;
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    std::string text;
    char two[3];
    // Each digest byte becomes two lowercase hex digits, so the result is always 64 characters
    // long; two holds both digits plus the terminator.
    for (std::uint8_t b : Sha256(bytes)) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

}  // namespace tovrin::signature
