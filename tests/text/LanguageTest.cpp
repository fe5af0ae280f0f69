/*
 * Checks how the interface language is chosen and how shown texts pass through a translator.
 * ChooseLanguage takes the locale, an optional TOVRIN_LANGUAGE value and an optional --language
 * value, and a later source that is accepted overrides an earlier one. A value it does not accept
 * gives a warning that quotes the value with its control bytes escaped. UserText and UserFormat
 * ask whatever translator InstallTextTranslator last installed. That translator is shared by the
 * whole process, so each test that installs one ends by installing nullptr.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/Language.h"
#include "platform/text/UserText.h"

namespace tovrin::text {
namespace {

// The value of TOVRIN_LANGUAGE, or nullopt when it is unset; then the value of --language, or
// nullopt when the option is absent; then the language expected; and whether any warning text is
// expected at all.
struct LanguageCase {
    std::string_view locale;
    std::optional<std::string_view> variable;
    std::optional<std::string_view> option;
    Language expected;
    bool warns;
};

// clang-format off
constexpr LanguageCase kCases[] = {
    // The locale alone.
    {"zh_CN.UTF-8",       std::nullopt, std::nullopt, Language::Chinese, false},
    {"zh_TW.Big5@stroke", std::nullopt, std::nullopt, Language::Chinese, false},
    {"zh",                std::nullopt, std::nullopt, Language::Chinese, false},
    {"C",                 std::nullopt, std::nullopt, Language::Chinese, false},
    {"C.UTF-8",           std::nullopt, std::nullopt, Language::Chinese, false},
    {"POSIX",             std::nullopt, std::nullopt, Language::Chinese, false},
    {"",                  std::nullopt, std::nullopt, Language::Chinese, false},
    {"en_US.UTF-8",       std::nullopt, std::nullopt, Language::English, false},
    {"de_DE",             std::nullopt, std::nullopt, Language::English, false},
    {"zu_ZA",             std::nullopt, std::nullopt, Language::English, false},  // not zh
    {"Cy_GB",             std::nullopt, std::nullopt, Language::English, false},  // not C
    // TOVRIN_LANGUAGE over the locale; empty counts as unset.
    {"C",                 "en",         std::nullopt, Language::English, false},
    {"de_DE",             "zh",         std::nullopt, Language::Chinese, false},
    {"de_DE",             "",           std::nullopt, Language::English, false},
    {"de_DE",             "fr",         std::nullopt, Language::English, true},
    {"zh_CN",             "EN",         std::nullopt, Language::Chinese, true},
    // --language over both.
    {"de_DE",             "en",         "zh",         Language::Chinese, false},
    {"zh_CN",             "zh",         "en",         Language::English, false},
    {"zh_CN",             "fr",         "en",         Language::English, true},
    {"de_DE",             std::nullopt, "xx",         Language::English, true},
};
// clang-format on

TEST(LanguageChoice, LocaleThenVariableThenOption) {
    // Only "zh" and "en" are accepted, and the case matters: "EN" under zh_CN is refused with a
    // warning and the locale's Chinese stands. A refused lower source still warns when a higher
    // one wins, as with "fr" under "--language en".
    for (const LanguageCase& c : kCases) {
        const LanguageChoice choice = ChooseLanguage(c.locale, c.variable, c.option);
        // The placeholders only mark an absent value in failure messages; they never reach
        // ChooseLanguage.
        const std::string where = "locale '" + std::string(c.locale) + "', TOVRIN_LANGUAGE '" +
                                  std::string(c.variable.value_or("(unset)")) + "', --language '" +
                                  std::string(c.option.value_or("(none)")) + "'";
        EXPECT_EQ(choice.language, c.expected) << where;
        // Only whether the warning is empty is checked here; its wording is tested separately.
        EXPECT_EQ(!choice.warning.empty(), c.warns) << where << ": " << choice.warning;
    }
}

TEST(LanguageChoice, WarningNamesTheValue) {
    // The option is left out, so only the refused variable can cause the warning, and it must
    // appear in the form name=value.
    EXPECT_NE(ChooseLanguage("C", "klingon").warning.find("TOVRIN_LANGUAGE=klingon"), std::string::npos);
}

// The value comes from outside: no line break or escape of it reaches the
// terminal the warning goes to.
TEST(LanguageChoice, WarningShowsControlCharactersEscaped) {
    // Each value carries a control byte, and shown is the text the warning must contain, with
    // every such byte written as \x and two upper-case hex digits.
    const struct {
        std::optional<std::string_view> variable;
        std::optional<std::string_view> option;
        std::string_view shown;
    } cases[] = {
        {"en\nwarning: forged", std::nullopt, "TOVRIN_LANGUAGE=en\\x0Awarning: forged"},
        {"\x1B[2Jen", std::nullopt, "TOVRIN_LANGUAGE=\\x1B[2Jen"},
        {std::nullopt, "zh\r\x07", "--language zh\\x0D\\x07"},
    };
    for (const auto& c : cases) {
        const std::string warning = ChooseLanguage("C", c.variable, c.option).warning;
        EXPECT_NE(warning.find(c.shown), std::string::npos) << warning;
        // Every byte of the whole warning is checked, not just the quoted value, so the warning
        // may not end in its own line break either. The cast to unsigned char lets UTF-8 bytes
        // (0x80 and up) pass instead of comparing as negative.
        for (const char byte : warning) EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << warning;
    }
}

// Each translator is given two C strings and uses only the second, the source text. Doubled
// returns that text twice, so a translation is plainly different and a format's conversions are
// doubled.
std::string Doubled(const char*, const char* source) {
    return std::string(source) + source;
}
// An empty result stands for no translation: UserText then keeps the source.
std::string NoTranslation(const char*, const char*) {
    return {};
}
// The same text for every source. Its conversions read "szu", which match a source with %s before
// %zu and no other.
std::string SwappedConversions(const char*, const char*) {
    return "%s then %zu";
}

// No translator, a translator that returns nothing, and nullptr all leave the source text; only a
// non-empty result replaces it.
TEST(UserText, SourceUnlessATranslatorGivesOne) {
    EXPECT_EQ(UserText("下载"), "下载");
    InstallTextTranslator(&NoTranslation);
    EXPECT_EQ(UserText("下载"), "下载");
    InstallTextTranslator(&Doubled);
    EXPECT_EQ(UserText("下载"), "下载下载");
    InstallTextTranslator(nullptr);
    EXPECT_EQ(UserText("下载"), "下载");
}

// The conversions must match in order, not only as a set. "有 %zu 个 %s" gives "zus" against the
// translation's "szu" and is refused, while "%s 与 %zu" gives "szu" and is accepted.
TEST(UserText, FormatTakesOnlyATranslationWithTheSameConversions) {
    InstallTextTranslator(&Doubled);
    EXPECT_EQ(UserFormat("%zu 条 %02X"), "%zu 条 %02X");  // twice the conversions: refused
    InstallTextTranslator(&SwappedConversions);
    EXPECT_EQ(UserFormat("有 %zu 个 %s"), "有 %zu 个 %s");
    EXPECT_EQ(UserFormat("%s 与 %zu"), "%s then %zu");
    InstallTextTranslator(nullptr);
}

// Each conversion adds its length modifier and letter, and flags, widths and precisions add
// nothing. "%%" adds nothing and a lone % at the end adds "!". For example, "%zu", "%08X" and
// "%06d" give "zu", "X" and "d", so the first line yields "zuXd".
TEST(UserText, FormatConversions) {
    EXPECT_EQ(FormatConversions("警告: 有 %zu 条 %08X(%06d) 100%%"), "zuXd");
    EXPECT_EQ(FormatConversions("no conversions"), "");
    EXPECT_EQ(FormatConversions("dangling %"), "!");
    EXPECT_EQ(FormatConversions("%-+ #5.2lf"), "lf");
    EXPECT_EQ(FormatConversions("%*.*s"), "**s");  // each '*' reads an argument
    EXPECT_EQ(FormatConversions("%.3s%5.s"), "ss");
}

}  // namespace
}  // namespace tovrin::text
