#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/ReadLimits.h"
#include "platform/system/Result.h"

namespace tovrin {

// Reads fail with the reason alone as the error's message, worded to follow
// the file's name: "does not exist", "is a directory", "is not a regular file
// (a FIFO)", "is larger than N bytes", "is not readable (permission denied)"
// and the like. Each caller places the path as fits its own message. Special files are
// refused without waiting: a FIFO is never opened for a blocking read.

// "cannot read PATH: it REASON", for a failed read of path.
std::string CannotReadText(const std::filesystem::path& path, const Error& reason);

// The whole file; a file longer than maxBytes is refused without being read.
Result<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes);

// At most maxBytes from the start of the file; a longer file is no error.
Result<std::vector<uint8_t>> ReadFilePrefix(const std::filesystem::path& path, std::size_t maxBytes);

// First line of a text file, without its line end (LF or CR LF), looked for
// in the first maxBytes only; a longer line is cut there.
Result<std::string> ReadFirstLine(const std::filesystem::path& path, std::size_t maxBytes);

// Saves the bytes so that the target is either the old file or the whole new
// one, never a truncated mix, and a save killed half-way leaves nothing
// behind: the bytes go to an unnamed file beside the target, which gets its
// name only once it is whole and on disk. A symbolic link is written through:
// its final target is replaced and the link stays. A file this user may not
// write is refused, as a direct write would be. A failure names the path and
// the reason.
Status WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes);
Status WriteFileAtomically(const std::filesystem::path& target, std::string_view text);

namespace detail {
// How the temporary file is made. Unnamed is the rule; a file system without
// O_TMPFILE gets a named one (".NAME.XXXXXX"), which tests select directly.
enum class TemporaryFile { Unnamed, Named };
Status WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                           TemporaryFile kind);
}  // namespace detail

}  // namespace tovrin
