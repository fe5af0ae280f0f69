/*
 * Builds the Workbench test harness: short chip specs become catalogue entries with synthetic
 * header sections, a temporary program folder holds the files, and every status text the Workbench
 * reports is collected in statusTexts. MakeDefinition lays out the five header sections at offsets
 * 0, 16, 32, 48 and 64. The constructor hands the catalogue to the Workbench by reference and
 * fills it afterwards, so entries exist before any test calls the bench. SealProjectFile stamps
 * the project-file checksum into an image so it loads as a valid project file.
 */
#include "tests/image/WorkbenchFixture.h"

#include <algorithm>

#include "image/Checksums.h"
#include "platform/text/AsciiCase.h"

namespace tovrin::image::testing {

catalogue::ChipDefinition MakeDefinition(const ChipSpec& spec) {
    catalogue::ChipDefinition definition;
    // Identity section: sixteen zero bytes whose first seven are spaces, then the name upper-cased
    // and cut to seven characters, so "q3l88" becomes "Q3L88" plus two spaces.
    std::vector<uint8_t> identity(16, 0);
    std::fill_n(identity.begin(), 7, ' ');
    for (std::size_t i = 0; i < spec.name.size() && i < 7; ++i) {
        identity[i] = static_cast<uint8_t>(text::AsciiUpper(spec.name[i]));
    }
    identity[7] = spec.programSet;
    // Chip id and memory id are stored little-endian in bytes 8–9 and 10–11.
    identity[8] = static_cast<uint8_t>(spec.chipId & 0xFF);
    identity[9] = static_cast<uint8_t>(spec.chipId >> 8);
    identity[10] = static_cast<uint8_t>(spec.memId & 0xFF);
    identity[11] = static_cast<uint8_t>(spec.memId >> 8);

    std::vector<uint8_t> options(16);
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Even bytes are 0xFF and odd bytes are the erased high byte for the chip's bit width,
        // giving low/high pairs; any option bytes in the spec then replace the leading ones.
        options[i] = (i % 2 == 0) ? 0xFF : catalogue::ErasedHighByte(spec.bitWidth);
    }
    std::copy(spec.optionBytes.begin(), spec.optionBytes.end(), options.begin());

    definition.headerSections = {{0, identity},
                                 {16, std::vector<uint8_t>(16, 0)},
                                 {32, std::vector<uint8_t>(16, 0)},
                                 {48, options},
                                 {64, spec.sectionVal}};
    return definition;
}

WorkbenchFixture::WorkbenchFixture(const std::vector<ChipSpec>& chips)
    : bench_(dir_.path(), catalogue_, [this](std::string_view text) { statusTexts.emplace_back(text); }) {
    // The Workbench keeps a reference; entries may be added before it is used.
    for (const ChipSpec& chip : chips) {
        // The size is two bytes per word plus the 80-byte header, so 16 words give 112.
        catalogue_.Add({chip.name, static_cast<uint32_t>(2 * chip.sizeWords + 80), chip.bitWidth},
                       MakeDefinition(chip));
    }
    // The Pats folder is created empty so pattern lookups have a folder to search.
    std::filesystem::create_directories(dir_ / "Pats");
}

std::filesystem::path WorkbenchFixture::Write(std::string_view relative, std::string_view content) const {
    return dir_.Write(relative, content);
}

std::filesystem::path WorkbenchFixture::Write(std::string_view relative,
                                              const std::vector<uint8_t>& content) const {
    return dir_.Write(relative, content);
}

void WorkbenchFixture::Choose(std::string_view name) {
    const auto& entries = bench_.Catalogue().Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name) {
            // If no entry has that exact name, the chip is left unchanged.
            bench_.ChangeChip(i);
            return;
        }
    }
}

std::vector<uint8_t> SealProjectFile(std::vector<uint8_t> bytes) {
    ImageHeader header{};
    // Only the first header-sized bytes form the header; bytes must be at least that long.
    std::copy_n(bytes.begin(), header.size(), header.begin());
    const uint16_t qvb = ComputeQvbChecksum(header, bytes);
    // The checksum is stored little-endian in bytes 30–31, which the tests read back with
    // ReadLe16(h, 30).
    bytes[30] = static_cast<uint8_t>(qvb & 0xFF);
    bytes[31] = static_cast<uint8_t>(qvb >> 8);
    return bytes;
}

}  // namespace tovrin::image::testing
