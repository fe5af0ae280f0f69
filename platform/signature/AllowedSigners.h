#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"

// The allowed_signers file of ssh-keygen and git (gpg.ssh.allowedSignersFile):
// one signer a line, "PRINCIPALS [OPTIONS] KEYTYPE BASE64KEY [COMMENT]".
namespace tovrin::signature {

// Real files hold a few hundred keys at most; the cap keeps a wrong path
// (a log, /dev/zero behind a link) from filling memory.
inline constexpr std::size_t kMaxAllowedSignersBytes = 1u << 20;

struct AllowedSigner {
    std::vector<std::string> principals;     // patterns as written ('*' and '?' wildcards allowed)
    std::vector<std::string> namespaces;     // patterns; empty = any namespace
    std::optional<std::int64_t> validAfter;  // Unix seconds, from valid-after="YYYYMMDD[HHMM[SS]][Z]"
    std::optional<std::int64_t> validBefore;
    std::string keyType;  // e.g. "ssh-ed25519"
    // The decoded public key in SSH wire format, in its canonical encoding
    // (as ssh-keygen writes it), so that equal keys have equal blobs.
    std::vector<std::uint8_t> keyBlob;
    int line = 0;
};

struct AllowedSigners {
    std::vector<AllowedSigner> signers;
    // "line 7: unsupported key type ssh-dss": a line that does not parse, or
    // asks for what is not supported, is never trusted and always named.
    std::vector<std::string> skipped;
};

AllowedSigners ParseAllowedSigners(std::string_view text);

// Reads and parses the file; a missing, unreadable or oversized file is an
// error naming the path.
Result<AllowedSigners> LoadAllowedSigners(const std::string& path);

// OpenSSH's pattern lists: comma-separated patterns with '*' and '?', and a
// leading '!' that excludes. True when some pattern matches and no excluding
// one does.
bool MatchesPatternList(std::string_view value, const std::vector<std::string>& patterns);

}  // namespace tovrin::signature
