/*
 * Checks that WithLineFeeds turns CRLF, a lone CR and a plain LF each into one LF, so "\r\r\n"
 * counts as two breaks, not one.
 */
#include "platform/text/LineBreaks.h"

#include <gtest/gtest.h>

namespace tovrin::text {
namespace {

TEST(LineBreaks, EveryBreakBecomesOneLineFeed) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\r\n下载成功!", "\n下载成功!"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb", "a\nb"},  // a lone CR
        {"a\r", "a\n"},    // at the end
        {"a\r\r\nb", "a\n\nb"},
        {"a\nb", "a\nb"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WithLineFeeds(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tovrin::text
