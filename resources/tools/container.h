// Building the resource container and appending it to an executable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rscbuild {

struct Resource {
  uint16_t id = 0;
  uint16_t type = 0;  // rscfmt::ResourceType
  std::vector<uint8_t> data;
};

// The container for a file in which it starts at offset start: header, directory (forms by
// ascending id, bitmaps by ascending id, then fonts), the resources without gaps.
bool BuildContainer(std::vector<Resource> resources, uint64_t start, std::vector<uint8_t>& out,
                    std::string* error);

// Rewrites the absolute offsets of a container built for one start for another.
bool RelocateContainer(std::vector<uint8_t>& container, int64_t delta, std::string* error);

// Cuts the executable back to the end of its image (dropping a container appended before) and
// writes the container behind it with offsets for that place.
bool AppendContainer(const std::string& executable, std::vector<uint8_t> container,
                     uint64_t containerBuiltFor, std::string* error);

}  // namespace rscbuild
