/*
 * Declares the parsed form of an allowed-signers text and the two ways to get it: from text in
 * memory, or from a file whose read can fail.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"

namespace tovrin::signature {

struct AllowedSigner {
    std::vector<std::string> principals, namespaces;
    std::optional<std::int64_t> validAfter, validBefore;
    std::string keyType;
    std::vector<std::uint8_t> keyBlob;
    // The source line, counted from 1.
    int line = 0;
};

struct AllowedSigners {
    std::vector<AllowedSigner> signers;
    std::vector<std::string> skipped;  // "line 7: why"
};

AllowedSigners ParseAllowedSigners(std::string_view text);
Result<AllowedSigners> LoadAllowedSigners(const std::string& path);

}  // namespace tovrin::signature
