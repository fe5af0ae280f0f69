#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrin::text {

// The languages a user can read the programs in: the system's own Chinese,
// and English from the catalogue.
enum class Language { Chinese, English };

// The environment variable that overrides the locale's choice.
inline constexpr const char* kLanguageVariable = "TOVRIN_LANGUAGE";

// "zh" or "en"; nothing for any other name.
std::optional<Language> ParseLanguage(std::string_view name);
std::string_view LanguageName(Language language);

// The locale's choice: Chinese for zh* locales and for C, POSIX and an unset
// locale (so that scripts and tests see the system's texts unchanged),
// English for any other.
Language LanguageOfLocale(std::string_view localeName);

struct LanguageChoice {
    Language language = Language::Chinese;
    std::string warning;  // empty unless an override named no language we have
};

// --language beats TOVRIN_LANGUAGE, which beats the locale. An override that
// names no language warns and leaves the choice to the next one down.
LanguageChoice ChooseLanguage(std::string_view localeName, std::optional<std::string_view> variable,
                              std::optional<std::string_view> option = std::nullopt);

// The same from this process's environment: the locale of messages is the
// first set of LC_ALL, LC_MESSAGES and LANG, as setlocale takes it.
LanguageChoice ChooseLanguageFromEnvironment(std::optional<std::string_view> option = std::nullopt);

}  // namespace tovrin::text
