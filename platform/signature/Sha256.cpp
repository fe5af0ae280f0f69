#include "platform/signature/Sha256.h"

#include "platform/signature/CryptoModule.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/HexText.h"

namespace tovrin::signature {

std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, kSha256Bytes> digest{};
    // Fails only without the module or when OpenSSL cannot allocate; a zero
    // digest then matches nothing real.
    auto crypto = CryptoModule();
    if (!crypto || !(*crypto)->digest(DigestKind::Sha256, bytes, digest)) digest.fill(0);
    return digest;
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    const auto digest = Sha256(bytes);
    if (digest == std::array<std::uint8_t, kSha256Bytes>{}) return {};
    return text::AsciiLowerCopy(text::UpperHexDigits(digest));
}

}  // namespace tovrin::signature
