/*
 * Compares a burner's chip-checksum reply with the checksums and configuration words decoded from
 * the image header, and renders the mismatches as one line of text.
 */
#include "image/ChipChecksumCheck.h"

#include <algorithm>

#include "image/Checksums.h"
#include "image/ImageHeader.h"

namespace tovrin::image {

std::vector<ChecksumDifference> CompareChipChecksum(const burner::ChipChecksumReply& reply,
                                                    std::span<const uint8_t> imageHeader) {
    std::vector<ChecksumDifference> differences;
    // A header too short to decode yields a single placeholder difference holding zeros, which
    // DescribeDifferences recognises by its field name.
    if (imageHeader.size() < kImageHeaderByteCount) {
        differences.push_back({"image header", 0, 0});
        return differences;
    }
    ImageHeader bytes{};
    std::copy_n(imageHeader.begin(), bytes.size(), bytes.begin());
    const DecodedHeader header = DecodeHeader(bytes);
    auto compare = [&differences](std::string field, uint16_t burner, uint16_t image) {
        if (burner != image) differences.push_back({std::move(field), burner, image});
    };
    compare("QVB checksum", reply.qvbChecksum, header.qvbChecksum);
    compare("ROM checksum", reply.romChecksum, header.romChecksum);
    // Word k is the little-endian pair at option-block bytes 2k and 2k+1; for example, word 3
    // reads bytes 6 and 7.
    for (std::size_t k = 0; k < burner::kConfigurationWordCount; ++k)
        compare("configuration word " + std::to_string(k), reply.configurationWords[k],
                ReadLe16(header.optionBlock, 2 * k));
    return differences;
}

std::string DescribeDifferences(const std::vector<ChecksumDifference>& differences) {
    std::string text;
    for (const ChecksumDifference& d : differences) {
        // Differences are joined with "; " in the order they were found: QVB, then ROM, then the
        // words by index.
        if (!text.empty()) text += "; ";
        if (d.field == "image header") {
            text += "the image has no whole header to compare with";
            continue;
        }
        text += d.field + ": burner " + ChecksumText(d.burner) + ", image " + ChecksumText(d.image);
    }
    return text;
}

}  // namespace tovrin::image
