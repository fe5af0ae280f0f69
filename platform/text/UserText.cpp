/*
 * Keeps one process-wide translator pointer and sends marked texts through it. UserText falls back
 * to the source when no translator is installed, when the source is empty, or when the answer is
 * empty. UserFormat also compares the conversions FormatConversions finds in the source and in the
 * translation, and keeps the source on any difference.
 */
#include "platform/text/UserText.h"

#include <atomic>
#include <string_view>

namespace tovrin::text {
namespace {

// Atomic so that each load in UserText sees a whole pointer; null means every text comes back as
// given.
std::atomic<TextTranslator> installed{nullptr};

}  // namespace

void InstallTextTranslator(TextTranslator translator) {
    installed.store(translator);
}

std::string UserText(std::string_view source) {
    const std::string text(source);
    const TextTranslator translator = installed.load();
    if (!translator || text.empty()) return text;
    std::string translated = translator(kUserTextContext, text.c_str());
    return translated.empty() ? text : translated;
}

std::string UserFormat(std::string_view source) {
    std::string translated = UserText(source);
    // Example: "%d files" gives "d", while a translation "%s Dateien" gives "s", so the source
    // format is returned.
    if (FormatConversions(translated) != FormatConversions(source)) return std::string(source);
    return translated;
}

std::string FormatConversions(std::string_view format) {
    // What decides the arguments read: a '*' takes one, the length modifiers
    // and the conversion say its type. Flags, widths and precisions do not.
    constexpr std::string_view kFlags = "-+ #0";
    constexpr std::string_view kLengths = "hlLqjzt";
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string conversions;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        std::size_t j = i + 1;
        while (j < format.size() && kFlags.find(format[j]) != std::string_view::npos) ++j;
        // Runs at most twice, first for the width, then after a '.' for the precision; each may be
        // a '*' or digits.
        for (bool precision = false;; precision = true) {
            if (j < format.size() && format[j] == '*') {
                conversions += '*';
                ++j;
            }
            while (j < format.size() && digit(format[j])) ++j;
            if (precision || j >= format.size() || format[j] != '.') break;
            ++j;
        }
        while (j < format.size() && kLengths.find(format[j]) != std::string_view::npos)
            conversions += format[j++];
        if (j >= format.size()) {
            conversions += '!';  // a dangling '%' never matches a sound format
            break;
        }
        // For "%%" nothing is recorded, and i moves past the second '%' so it is not read as the
        // start of a conversion.
        if (format[j] != '%') conversions += format[j];
        i = j;
    }
    return conversions;
}

}  // namespace tovrin::text
