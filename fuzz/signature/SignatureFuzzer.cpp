// Arbitrary bytes as allowed_signers text and as a signature: before a NUL
// byte the signers, after it the signature; without one, the same bytes are
// both. Every reader must hold up, and what it reads must survive a round trip.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "platform/signature/AllowedSigners.h"
#include "platform/signature/SshKeys.h"
#include "platform/signature/SshSignature.h"
#include "platform/signature/SshSignatureFormat.h"

namespace {

using namespace tovrin::signature;

void CheckSigners(const AllowedSigners& signers) {
    for (const std::string& skipped : signers.skipped) {
        if (!skipped.starts_with("line ")) __builtin_trap();
    }
    for (const AllowedSigner& signer : signers.signers) {
        if (signer.principals.empty() || signer.line <= 0) __builtin_trap();
        auto key = ParsePublicKey(signer.keyBlob);
        if (!key || key->type != signer.keyType || key->canonical != signer.keyBlob) __builtin_trap();
    }
}

void CheckBlob(std::span<const std::uint8_t> bytes) {
    auto blob = ParseSshSignatureBlob(bytes);
    if (!blob) return;
    // A blob that parses is encoded back to the same bytes, and its armour reads back.
    const std::vector<std::uint8_t> encoded = EncodeSshSignatureBlob(*blob);
    if (!std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end())) __builtin_trap();
    auto again = DearmorSshSignature(ArmorSshSignature(encoded));
    if (!again || *again != encoded) __builtin_trap();
    (void)ParsePublicKey(blob->publicKey);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = text.find('\0');
    const std::string_view signersText = text.substr(0, split);
    const std::string_view armored = split == std::string_view::npos ? text : text.substr(split + 1);

    const AllowedSigners signers = ParseAllowedSigners(signersText);
    CheckSigners(signers);
    CheckBlob({data, size});
    if (auto bytes = DearmorSshSignature(armored)) CheckBlob(*bytes);

    constexpr std::string_view kMessage = "job";
    const auto message = std::span(reinterpret_cast<const std::uint8_t*>(kMessage.data()), kMessage.size());
    (void)VerifySshSignature(message, armored, "tovrin-job", signers, 1767225600);
    return 0;
}
