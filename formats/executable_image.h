// Finding the resource container in a file: behind the load image an MZ header declares, behind
// the image an ELF file's headers declare, or at offset 0 of a file that is a container of its
// own. Shared by the library's reader, the append step and the resource dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "formats/resource_format.h"

namespace rscfmt {

// Reads n bytes at a file offset; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, uint8_t* out, size_t n)>;

// The end of the load image an MZ header declares.
uint64_t MzImageEnd(const MzHeader& mz);

// The end of an ELF image as its headers declare it: the largest end of the program headers'
// file ranges, of the section header table and of the sections' file ranges (sections that take
// no file space excepted). False when the headers cannot be read or the file is not a
// little-endian ELF file.
bool ElfImageEnd(const ReadAt& read, uint64_t* end);

// The end of the executable image of a file, by the MZ rule for a file that begins "MZ" and the
// ELF rule for an ELF file. False for any other file and when the headers cannot be read.
bool ImageEnd(const ReadAt& read, uint64_t* end);

// Where the container of a file begins. False when the file has none of the three shapes.
bool FindContainerStart(const ReadAt& read, uint64_t* start);

}  // namespace rscfmt
