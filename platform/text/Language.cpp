/*
 * Maps language names and locale names to the program's two languages. ChooseLanguage weighs the
 * locale, then TOVRIN_LANGUAGE, then --language, each one stronger than the last.
 * ChooseLanguageFromEnvironment reads these values from the process environment and hands them to
 * ChooseLanguage.
 */
#include "platform/text/Language.h"

#include <cstdlib>

#include "platform/text/TerminalText.h"

namespace tovrin::text {

std::optional<Language> ParseLanguage(std::string_view name) {
    if (name == "zh") return Language::Chinese;
    if (name == "en") return Language::English;
    return std::nullopt;
}

std::string_view LanguageName(Language language) {
    return language == Language::English ? "en" : "zh";
}

Language LanguageOfLocale(std::string_view localeName) {
    // "zh_CN.UTF-8@pinyin": the language is what stands before '_', '.' and '@'.
    const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
    // Example: "en_US.UTF-8" gives "en" and so English; an empty name, as from an unset locale,
    // gives Chinese.
    if (language.empty() || language == "C" || language == "POSIX" || language == "zh")
        return Language::Chinese;
    return Language::English;
}

LanguageChoice ChooseLanguage(std::string_view localeName, std::optional<std::string_view> variable,
                              std::optional<std::string_view> option) {
    LanguageChoice choice{LanguageOfLocale(localeName), {}};
    // An empty variable counts as unset: no warning is given and the locale's choice stands.
    if (variable && !variable->empty()) {
        if (const std::optional<Language> named = ParseLanguage(*variable))
            choice.language = *named;
        else
            choice.warning = std::string(kLanguageVariable) + "=" + EscapedControls(*variable) +
                             " names no language this program has (zh, en); the locale's is used";
    }
    // Checked after the variable, so a valid option overrides it and an invalid option's warning
    // replaces the variable's. An empty option names no language and so warns.
    if (option) {
        if (const std::optional<Language> named = ParseLanguage(*option))
            choice.language = *named;
        else
            choice.warning =
                "--language " + EscapedControls(*option) + " names no language this program has (zh, en)";
    }
    return choice;
}

LanguageChoice ChooseLanguageFromEnvironment(std::optional<std::string_view> option) {
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty value is skipped and the next variable is tried, so LC_ALL= leaves the choice
        // to LC_MESSAGES or LANG.
        if (value && *value) {
            locale = value;
            break;
        }
    }
    std::optional<std::string_view> variable;
    // A variable that is set but empty still yields a value here; ChooseLanguage then treats it as
    // unset.
    if (const char* value = std::getenv(kLanguageVariable)) variable = value;
    return ChooseLanguage(locale, variable, option);
}

}  // namespace tovrin::text
