#include "platform/text/TerminalText.h"

#include <gtest/gtest.h>

namespace tovrin::text {
namespace {

// Plain text is copied whole; a control character anywhere, the first byte
// or the last, is escaped, and the bytes around it kept.
TEST(EscapedControls, ControlsAnywhereAreEscapedOtherBytesKept) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"sim:/run/burner1", "sim:/run/burner1"},
        {"装配-一号线", "装配-一号线"},
        {"\x1b[2Jline", "\\x1B[2Jline"},
        {"line-1\x7f", "line-1\\x7F"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"a\tb\nc", "a\\x09b\\x0Ac"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapedControls(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace tovrin::text
