// The loadable English catalogue for programs without a window.
#include "platform/translation/TranslationModule.h"

#include "platform/translation/Catalogue.h"

namespace tovrin::translation {
namespace {

// Adapts UseLanguage to the table's order of arguments, folders first, and always asks for
// English.
bool UseEnglish(const std::vector<std::filesystem::path>& directories, std::ostream& warnings) {
    return UseLanguage(text::Language::English, warnings, directories);
}

}  // namespace
}  // namespace tovrin::translation

// The entry looked up by name; the table is built once, and its header carries the interface
// number and this build's version.
extern "C" __attribute__((visibility("default"))) const tovrin::ModuleHeader* tovrin_translation_module() {
    static const tovrin::translation::TranslationModuleTable table{
        {tovrin::translation::kTranslationModuleInterface, TOVRIN_VERSION},
        &tovrin::translation::UseEnglish,
        &tovrin::translation::TranslateWithCatalogue};
    return &table.header;
}
