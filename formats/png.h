// PNG files of one-bit pictures: the tree's one reader and one writer (libpng). The resource build
// step reads its pictures with it, the host writes its snapshots, the resource dump its pictures,
// and the tests read and write their pictures and golden images.
#pragma once

#include <cstdint>
#include <string>

#include "formats/picture.h"

namespace pictures {

// What a PNG file's header says of its pixels (a picture read is one bit whatever they are).
struct PngHeader {
  int bitDepth = 0;
  int colorType = -1;  // 0 greyscale, as PNG numbers the colour types
};

// Reads a PNG file of any colour type and depth: a pixel is black when its grey value is below
// one half. False, with "PATH: reason" in `error`, when the file cannot be read or is not a PNG
// file that decodes. With `header`, what the file's header says.
bool ReadPng(const std::string& path, Picture& picture, std::string& error,
             PngHeader* header = nullptr);

// Writes a width x height picture (one byte a pixel, nonzero black) as a 1-bit greyscale PNG
// file at `path`: into a new file of its own in the same folder (created afresh, never through a
// link, with the permissions a new file gets), written and synced, then renamed into place, so
// that the name shows the whole picture or what it showed before, never a part, and nothing is
// left behind when the writing fails. Whatever the name was (a link too) is replaced, never
// written through; a caller that keeps some names (the host keeps links and its run's files)
// refuses them before. False with the reason alone in `reason` (the system's).
bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height,
              std::string& reason);
// The same for a picture packed a bit a pixel, 1 black, the leftmost pixel of each byte in its
// most significant bit, its rows `rowBytes` apart (the panel as the display holds it): the rows
// go to the encoder as they are, inverted (in greyscale 0 is black).
bool WritePackedPng(const std::string& path, const uint8_t* rows, size_t rowBytes, int width,
                    int height, std::string& reason);
// A picture by what it holds: its pixels, or else its packed rows.
inline bool WritePng(const std::string& path, const Picture& picture, std::string& reason) {
  if (picture.pixels.empty() && !picture.rows.empty()) {
    return WritePackedPng(path, picture.rows.data(), static_cast<size_t>(picture.rowBytes),
                          picture.width, picture.height, reason);
  }
  return WritePng(path, picture.pixels.data(), picture.width, picture.height, reason);
}

}  // namespace pictures
