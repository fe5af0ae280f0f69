/*
 * Loads an INI-style profile from a file or from text, capped at kMaxFileBytes, and serves its
 * values with byte-pair line breaks decoded. When the file cannot be read, Open leaves the profile
 * empty and tries to create the file.
 */
#include "optionlib/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/system/FileIo.h"
#include "platform/system/UniqueFd.h"

namespace tovrin::optionlib {

void CIniFile::Open(const std::filesystem::path& path) {
    profile_ = {};
    // On a read failure the profile stays empty from the reset above.
    if (const auto bytes = ReadFileBytes(path, kMaxFileBytes)) {
        profile_ = profile::Profile::FromText(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        return;
    }
    // O_EXCL: whatever already lies under the name (an unreadable or
    // oversized file, a folder) is left as it is.
    const UniqueFd created(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
}

void CIniFile::OpenText(std::string_view text) {
    profile_ = profile::Profile::FromText(text.substr(0, kMaxFileBytes));
}

std::string CIniFile::GetString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    // Each value is capped at kValueBufferBytes - 1 bytes before it is decoded.
    return DecodeLineBreakPairs(profile_.GetString(section, key, defaultValue, kValueBufferBytes - 1));
}

int32_t CIniFile::GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const {
    const std::string text = GetString(section, key, {});
    // A missing key and an empty value both give defaultValue.
    if (text.empty()) return defaultValue;
    return profile::ParseDecimalInteger(text);
}

std::string DecodeLineBreakPairs(std::string_view raw) {
    std::string decoded;
    decoded.reserve(raw.size());
    // Example: FE FE FE decodes to CR followed by FE. The first two bytes pair up and i skips past
    // them, and the third byte has no partner.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto byte = static_cast<unsigned char>(raw[i]);
        const bool paired = i + 1 < raw.size() && raw[i + 1] == raw[i];
        if (paired && byte == 0xFE) {
            decoded.push_back('\r');
            ++i;
        } else if (paired && byte == 0xFF) {
            decoded.push_back('\n');
            ++i;
        } else {
            decoded.push_back(raw[i]);
        }
    }
    return decoded;
}

}  // namespace tovrin::optionlib
