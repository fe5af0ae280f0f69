/*
 * Declares SSH signature checking against allowed signers, signing through ssh-keygen, and the
 * suffix given to signature files.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/signature/AllowedSigners.h"
#include "platform/system/Result.h"

namespace tovrin::signature {

// What a passed check reports: the entry's joined principals, the signature algorithm and the
// SHA256 key fingerprint.
struct VerifiedSigner {
    std::string principal, keyType, fingerprint;
};

Result<VerifiedSigner> VerifySshSignature(std::span<const std::uint8_t> message,
                                          std::string_view armoredSignature, std::string_view nameSpace,
                                          const AllowedSigners& signers, std::int64_t nowUnixSeconds);
// Runs ssh-keygen -Y sign, writes FILE.sig.
Status SignWithSshKeygen(const std::string& keyPath, const std::string& filePath, std::string_view nameSpace);

inline constexpr std::string_view kSignatureSuffix = ".sig";

}  // namespace tovrin::signature
