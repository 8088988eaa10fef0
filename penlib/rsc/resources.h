// The resource manager: resource files and their containers, resource copies, and the reading
// of form resources into the form model. Its operations (Rsc) call these; the form manager
// reads its forms here; tests may call them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "penlib/rsc/form.h"

namespace penlib::rsc {

// Opens a resource file: finds the container behind an MZ or ELF image, or at offset 0 of a
// file of its own, and reads its directory. Returns the file reference (never 0) or 0 with a
// non-zero status.
uint16_t OpenResourceFile(const char* path, uint16_t* status);
void CloseResourceFile(uint16_t file, uint16_t* status);

// A copy of resource id from the file opened last, kept until the library is closed. type
// receives the resource's type. Null with a non-zero status when there is none.
const uint8_t* GetResource(uint16_t id, uint16_t* type, uint16_t* status, size_t* size = nullptr);
// The bytes from p to the end of the resource copy that holds p, so that whatever reads a
// resource by its address reads no further than the resource. False when p lies in no copy
// (the address of an empty resource's copy has an extent of 0).
bool ResourceCopyExtent(const void* p, size_t* size);

// Reads one resource of the file opened last into out; type receives its type. False with
// status 0x0107 (no file open), 0x0105 (no such resource) or 0x0104 (it cannot be read).
bool ReadResource(uint16_t id, std::vector<uint8_t>& out, uint16_t* type, uint16_t* status);

// The decoded pictures the reader holds at once, from every resource file together, take at
// most this many bytes (one a pixel): 256 pictures of the whole panel, or four of the largest
// side the decoder takes (4096 x 4096). A picture that would pass it is refused with status
// 0x0104, as a damaged resource is, so that no container, however its records are made, can
// make the library hold more.
constexpr size_t kPictureBudgetBytes = size_t{64} << 20;

// Bitmap resource id of the file opened last, decoded, or null with status 0x0107, 0x0105 or
// 0x0104 (not a bitmap, damaged, or past the budget). A picture of a file is decoded once: it is
// shared by everything that asks for it while any of them holds it.
std::shared_ptr<const Bitmap> ReadPicture(uint16_t id, uint16_t* status);
// The bytes the decoded pictures held now take.
size_t HeldPictureBytes();

// Decodes every bitmap of the resource file at `path` for the whole process, outside any
// library state: ReadPicture then takes the one of the same bytes, from whatever file, as it is
// instead of decoding it again (penlib::PreparePictures). Pictures that are damaged or past the
// budget are left to ReadPicture, which refuses them. False when the file cannot be opened as a
// resource file.
bool PreparePictures(const char* path);

// What one form may ask to draw, so that drawing any form the reader takes costs a bounded
// time and memory whatever its records hold (the demonstration's pages stay far below: at most
// 24 objects, 621 characters and 2.4 panels' worth of painted pixels):
// - at most kFormObjectLimit objects (fields, controls, labels and pictures together);
// - at most kFormTextLimit characters in the texts its controls and labels show, each object
//   counting the text it names (one long text named by many labels counts for each of them);
// - at most kFormPaintLimit pixels painted by its rectangles: the form itself, its fields,
//   controls, line labels and pictures (a picture as large as its bitmap), each counting as
//   much of it as lies within the form and on the screen.
// A form past any of them is refused with status 0x0104, as a damaged one is.
constexpr size_t kFormObjectLimit = 1024;
constexpr size_t kFormTextLimit = 16384;
constexpr size_t kFormPaintLimit = size_t{16} * 640 * 400;

// Reads form resource id of the file opened last, with its pictures, into form. False with a
// non-zero status when there is no such form or it (or a picture of it) is damaged.
bool ReadForm(uint16_t id, FormResource& form, uint16_t* status);

// Supplies the decoded bitmap with a resource id, or null with a status.
using BitmapSource = std::function<std::shared_ptr<const Bitmap>(uint16_t id, uint16_t* status)>;

// Reads a form resource: every section and text checked against
// the resource's size, bounds of -1 resolved to the full screen, picture sizes of -1 to the
// bitmap's size. False with a non-zero status (and a reason) for a damaged resource.
bool ParseFormResource(const uint8_t* data, size_t size, const BitmapSource& bitmaps,
                       FormResource& form, uint16_t* status, std::string* error = nullptr);

// Drops every open file and every resource copy (library close).
void CloseAll();

}  // namespace penlib::rsc
