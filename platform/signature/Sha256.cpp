#include "platform/signature/Sha256.h"

#include "platform/text/AsciiCase.h"
#include "platform/text/HexText.h"

#include <openssl/evp.h>

namespace tovrin::signature {

std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    // Fails only when OpenSSL cannot allocate; a zero digest then matches nothing real.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        digest.fill(0);
    return digest;
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    return text::AsciiLowerCopy(text::UpperHexDigits(Sha256(bytes)));
}

}  // namespace tovrin::signature
