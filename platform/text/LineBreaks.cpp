/*
 * Rewrites both CR LF and a lone CR as LF in a single pass.
 */
#include "platform/text/LineBreaks.h"

namespace tovrin::text {

std::string WithLineFeeds(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            result += text[i];
        } else if (i + 1 == text.size() || text[i + 1] != '\n') {
            result += '\n';
        }
    }
    return result;
}

}  // namespace tovrin::text
