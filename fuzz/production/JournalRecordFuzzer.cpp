// A journal's record text as a damaged file may hold it: read back, it is a
// record or an error, never a crash; a record read back writes the same
// line again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "production/RecordJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto record = tovrin::production::RecordFromAuditJson(text);
    if (!record) return 0;
    nlohmann::ordered_json once = nlohmann::ordered_json::object();
    tovrin::production::AddAuditFields(once, *record);
    auto again = tovrin::production::RecordFromAuditJson(tovrin::production::JsonText(once));
    if (!again) std::abort();
    nlohmann::ordered_json twice = nlohmann::ordered_json::object();
    tovrin::production::AddAuditFields(twice, *again);
    if (once != twice) std::abort();
    return 0;
}
