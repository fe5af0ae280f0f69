#pragma once

#include <string>
#include <string_view>

namespace tovrin::text {

// Marks a file written as UTF-8 (on Linux) instead of the system's GBK.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool StartsWithUtf8ByteOrderMark(std::string_view text);

// The system's 8-bit text (GBK, read as GB18030, its superset) to UTF-8 for
// display, whatever its bytes happen to form: short GBK texts are often
// valid UTF-8 by accident. Undecodable bytes become U+FFFD. A text that
// starts with the UTF-8 byte-order mark is the start of a file written as
// UTF-8: it is taken as UTF-8, without the mark.
std::string GbkToUtf8(std::string_view gbk);

// A whole file's text in the system's GBK: a file that starts with the UTF-8
// byte-order mark is converted as a whole (see Utf8ToGbk), any other is
// returned as it is. Decide once per file, never per string.
std::string FileTextToGbk(std::string_view fileText);

// A name from the file system (a file title, a path) for display: Linux
// names are UTF-8, names made on the original system are GBK, so a name
// that is valid UTF-8 is taken as UTF-8 and any other as GBK.
std::string FileNameToUtf8(std::string_view name);

// UTF-8 to GB18030 bytes, for writing texts where the system stores GBK.
// Characters without a GBK form, and bytes that are not UTF-8, become '?'.
std::string Utf8ToGbk(std::string_view utf8);

bool IsValidUtf8(std::string_view bytes);

// Keeps the well-formed sequences of bytes and turns every broken one into
// U+FFFD, one for each longest prefix that could have begun a character.
std::string SanitisedUtf8(std::string_view bytes);

}  // namespace tovrin::text
