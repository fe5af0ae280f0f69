#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/signature/AllowedSigners.h"
#include "platform/system/Result.h"

// OpenSSH file signatures, as `ssh-keygen -Y sign` makes them.
namespace tovrin::signature {

struct VerifiedSigner {
    std::string principal;    // the allowed_signers principal(s) that matched, as written
    std::string keyType;      // "ssh-ed25519", "rsa-sha2-512", "ecdsa-sha2-nistp256"
    std::string fingerprint;  // "SHA256:..." exactly as ssh-keygen -l prints it
};

// Checks an armored "-----BEGIN SSH SIGNATURE-----" text over `message` for `nameSpace`
// against the allowed signers at time `nowUnixSeconds`. The error says why, in words a user can act on.
Result<VerifiedSigner> VerifySshSignature(std::span<const std::uint8_t> message,
                                          std::string_view armoredSignature, std::string_view nameSpace,
                                          const AllowedSigners& signers, std::int64_t nowUnixSeconds);

// Runs ssh-keygen -Y sign with KEY and NAMESPACE over FILE (no shell) and
// writes FILE.sig beside FILE; the error carries ssh-keygen's own message.
// Works with agent keys and passphrases because it is ssh-keygen.
Status SignWithSshKeygen(const std::string& keyPath, const std::string& filePath, std::string_view nameSpace);

inline constexpr std::string_view kSignatureSuffix = ".sig";

// "SHA256:" and the unpadded base64 of the key blob's SHA-256, as
// ssh-keygen -l prints it. The blob is taken as it is.
std::string KeyFingerprint(std::span<const std::uint8_t> keyBlob);

}  // namespace tovrin::signature
