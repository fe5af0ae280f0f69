/*
 * Makes the image one burner receives from the Workbench's current image and header, leaving the
 * Workbench untouched. ImageForBurner copies the programming image, writes rollingCodeStart as the
 * header's initial value, recomputes the ROM checksum and then the QVB checksum, lays the header
 * over the copy's start, and decodes the result into ImageFacts through FactsOf.
 */
#include "image/ImageForBurner.h"

#include <algorithm>

#include "image/Checksums.h"
#include "image/ImageHeader.h"
#include "image/Workbench.h"
#include "platform/text/LittleEndian.h"

namespace tovrin::image {

namespace {

ImageFacts FactsOf(const ImageHeader& bytes, std::size_t byteCount) {
    const DecodedHeader h = DecodeHeader(bytes);
    ImageFacts facts{byteCount, h.flags, h.rollingCode, h.initialValue,
                     h.step,    {},      h.romChecksum, h.qvbChecksum};
    // A stored index of 0 keeps one address and 3 keeps all four, so the list has
    // addressCountIndex + 1 entries.
    facts.addresses.assign(h.addresses.begin(), h.addresses.begin() + h.addressCountIndex + 1);
    return facts;
}

}  // namespace

ImageFacts FactsOfImage(const Workbench& workbench) {
    return FactsOf(workbench.WorkingHeader(), workbench.ProgrammingImage().size());
}

BurnerImage ImageForBurner(const Workbench& workbench, uint32_t rollingCodeStart) {
    BurnerImage made{workbench.ProgrammingImage(), {}};
    ImageHeader h = workbench.WorkingHeader();
    text::WriteLe32(h, header::kInitialValue, rollingCodeStart);
    // In BuildHeader's order: the QVB checksum counts the ROM one as zero.
    text::WriteLe16(h, header::kRomChecksum, ComputeRomChecksum(h, made.bytes));
    text::WriteLe16(h, header::kQvbChecksum, ComputeQvbChecksum(h, made.bytes));
    // The min keeps the copy inside an image shorter than the header; only the overlapping start
    // is overwritten.
    std::copy_n(h.begin(), std::min(h.size(), made.bytes.size()), made.bytes.begin());
    // Decoded from the rewritten header, so the facts carry rollingCodeStart and the fresh
    // checksums.
    made.facts = FactsOf(h, made.bytes.size());
    return made;
}

}  // namespace tovrin::image
