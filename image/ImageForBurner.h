#pragma once

#include <cstdint>
#include <vector>

namespace tovrin::image {

class Workbench;

// The image one burner of a gang is sent when its rolling code starts at
// rollingCodeStart: the Workbench's image as its last BuildHeader left it,
// with that initial value and the checksums the header then has. The
// Workbench itself is not changed.
std::vector<uint8_t> ImageForBurner(const Workbench& workbench, uint32_t rollingCodeStart);

}  // namespace tovrin::image
