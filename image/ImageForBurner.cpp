#include "image/ImageForBurner.h"

#include <algorithm>

#include "image/Checksums.h"
#include "image/ImageHeader.h"
#include "image/Workbench.h"
#include "platform/text/LittleEndian.h"

namespace tovrin::image {

std::vector<uint8_t> ImageForBurner(const Workbench& workbench, uint32_t rollingCodeStart) {
    std::vector<uint8_t> image = workbench.ProgrammingImage();
    ImageHeader h = workbench.WorkingHeader();
    text::WriteLe32(h, header::kInitialValue, rollingCodeStart);
    // In BuildHeader's order: the QVB checksum counts the ROM one as zero.
    text::WriteLe16(h, header::kRomChecksum, ComputeRomChecksum(h, image));
    text::WriteLe16(h, header::kQvbChecksum, ComputeQvbChecksum(h, image));
    std::copy_n(h.begin(), std::min(h.size(), image.size()), image.begin());
    return image;
}

}  // namespace tovrin::image
