#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Language.h"

namespace tovrin::translation {

// The English catalogue's file name, as lrelease writes it.
inline constexpr std::string_view kEnglishCatalogue = "tovrin_en.qm";

// Where the catalogue is looked for, first hit wins: translations/ beside the
// binary that holds this code (a build tree, an unpacked program directory),
// then the installed folder.
std::vector<std::filesystem::path> CatalogueDirectories();

// Makes the language's texts the ones UserText gives. English loads the
// catalogue; when it is missing or damaged a warning goes to `warnings` and
// the system's Chinese texts stay. False when the language could not be used.
bool UseLanguage(text::Language language, std::ostream& warnings,
                 const std::vector<std::filesystem::path>& directories = CatalogueDirectories());

// The text of the catalogue in use, empty when none is (or it has none):
// what InstallTextTranslator takes, for a program that loads this code as
// a module and keeps its own copy of UserText.
std::string TranslateWithCatalogue(const char* context, const char* source);

// A marked text's English, whatever language the process speaks (empty
// when the catalogue has none for it).
using EnglishTexts = std::function<std::string(std::string_view source)>;
// The English catalogue loaded on its own; empty, with a warning, without one.
EnglishTexts LoadEnglishTexts(std::ostream& warnings,
                              const std::vector<std::filesystem::path>& directories = CatalogueDirectories());

// The choice from --language (when given), TOVRIN_LANGUAGE and the locale,
// then used; each warning goes to `warnings` as a line led by `program`.
// Returns the language in use.
text::Language UseLanguageOfEnvironment(std::optional<std::string_view> option, std::string_view program,
                                        std::ostream& warnings);

}  // namespace tovrin::translation
