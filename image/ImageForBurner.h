#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovrin::image {

class Workbench;

// What a record says of an image, taken where the image is made, so no
// record has to read it back out of the bytes sent.
struct ImageFacts {
    std::size_t byteCount = 0;
    uint8_t flags = 0;
    bool rollingCode = false;
    uint32_t initialValue = 0;
    uint32_t step = 0;
    std::vector<uint16_t> addresses;  // the selected count of them
    uint16_t romChecksum = 0;
    uint16_t qvbChecksum = 0;
};

struct BurnerImage {
    std::vector<uint8_t> bytes;
    ImageFacts facts;
};

// The image as the Workbench's last BuildHeader left it.
ImageFacts FactsOfImage(const Workbench& workbench);

// The image one burner of a gang is sent when its rolling code starts at
// rollingCodeStart: the Workbench's image with that initial value and the
// checksums the header then has. The Workbench itself is not changed.
BurnerImage ImageForBurner(const Workbench& workbench, uint32_t rollingCodeStart);

}  // namespace tovrin::image
