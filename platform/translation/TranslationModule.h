#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <vector>

#include "platform/system/LoadableModule.h"
#include "platform/text/UserText.h"

// The English catalogue is read with Qt Core (and ICU behind it); a program
// without a window loads that as a module only when English is asked for.
namespace tovrin::translation {

struct TranslationModuleTable {
    ModuleHeader header;
    // Loads the English catalogue from the first of the folders that holds
    // it; warnings as UseLanguage writes them. False when it could not.
    bool (*useEnglish)(const std::vector<std::filesystem::path>& directories, std::ostream& warnings);
    // The catalogue's text, for the program's own InstallTextTranslator.
    text::TextTranslator translate;
};

inline constexpr uint32_t kTranslationModuleInterface = 1;
inline constexpr const char* kTranslationModuleFile = "tovrin-translation.so";
inline constexpr const char* kTranslationModuleEntry = "tovrin_translation_module";

}  // namespace tovrin::translation
