/*
 * Parses a filter text into descriptions with their name patterns and matches file names against
 * them. The text alternates a description field and a pattern field, separated by '|', with
 * patterns in a field separated by ';'. ParseFileFilters builds the FileFilter list, and
 * MatchesFilter tries each pattern through MatchesPattern, which falls back to the
 * case-insensitive Glob.
 */
#include "platform/dialog/FileFilter.h"

#include "platform/text/AsciiCase.h"

namespace tovrin::dialog {
namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// '*' any run, '?' one character; iterative with one back-track point.
bool Glob(std::string_view pattern, std::string_view name) {
    // starP is the pattern index of the last '*' and starN the name index it began at; on a
    // mismatch the star takes one more character. Example "a*c" against "abbc": 'a' matches, the
    // star is noted at p=1 n=1, then 'c' fails on both 'b's and the star grows twice until 'c'
    // meets 'c', so the result is true.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || text::AsciiLower(pattern[p]) == text::AsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

std::vector<FileFilter> ParseFileFilters(std::string_view text) {
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const std::size_t bar = text.find('|');
        fields.push_back(text.substr(0, bar));
        // A text without '|' is one field, and a trailing '|' adds no empty field: "Demo|*.qvb|"
        // gives two fields.
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    std::vector<FileFilter> filters;
    // Fields pair as description then patterns; an odd last field has no partner and is dropped.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        FileFilter filter{std::string(Trimmed(fields[i])), {}};
        std::string_view patterns = fields[i + 1];
        while (!patterns.empty()) {
            const std::size_t semicolon = patterns.find(';');
            const std::string_view pattern = Trimmed(patterns.substr(0, semicolon));
            if (!pattern.empty()) filter.patterns.emplace_back(pattern);
            if (semicolon == std::string_view::npos) break;
            patterns.remove_prefix(semicolon + 1);
        }
        // A filter with a blank description or no non-blank pattern is left out.
        if (!filter.description.empty() && !filter.patterns.empty()) filters.push_back(std::move(filter));
    }
    return filters;
}

bool MatchesPattern(std::string_view pattern, std::string_view fileName) {
    // "*.*" matches every name, even one without a dot, which Glob would refuse.
    if (pattern == "*.*") return true;
    return Glob(pattern, fileName);
}

bool MatchesFilter(const FileFilter& filter, std::string_view fileName) {
    for (const std::string& pattern : filter.patterns) {
        if (MatchesPattern(pattern, fileName)) return true;
    }
    return false;
}

}  // namespace tovrin::dialog
