#pragma once

#include <string>
#include <string_view>

// Marks a text a user reads, where it is defined (a constant, a template), so
// that lupdate lists it in the catalogue; it stays the text itself. Every
// marked text is looked up with UserText at the moment it is shown.
#define TOVRIN_TEXT(context, source) source

namespace tovrin::text {

// The one catalogue context of every marked text: the same Chinese text means
// the same thing wherever it appears.
inline constexpr const char* kUserTextContext = "Tovrin";

// Looks a source text up in the loaded catalogue; null when it has none.
// Installed by a front end once, before any thread reads texts.
using TextTranslator = std::string (*)(const char* context, const char* source);
void InstallTextTranslator(TextTranslator translator);

// The user's language's form of a marked text; without a translator, or for
// a text the catalogue lacks, the text itself (the system's Chinese).
std::string UserText(std::string_view source);

// The same for a printf format: a translation is taken only when it has the
// same conversions in the same order, so that a faulty catalogue can never
// make the formatting read arguments that are not there.
std::string UserFormat(std::string_view source);

// The conversions of a printf format, in order ("%zu%08X" gives "zuX"):
// flags, width and precision aside, "%%" none.
std::string FormatConversions(std::string_view format);

}  // namespace tovrin::text
