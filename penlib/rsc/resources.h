// The resource manager: resource files and their containers, resource copies, and forms built
// from form resources. The operations of the library's call table call these; other parts of
// the library and tests may call them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "penlib/core/state.h"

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

// Builds a form from form resource id of the file opened last and registers it as a window.
// Returns its handle, or 0xFFFF with a non-zero status.
uint16_t InitForm(uint16_t id, uint16_t* status);
// Frees the form whose handle *handle holds and sets *handle to 0xFFFF.
void DeleteForm(uint16_t* handle, uint16_t* status);

constexpr uint16_t kNotFound = 0xFFFF;
uint16_t GetControlIndex(uint16_t form, uint16_t id);
uint16_t GetFieldIndex(uint16_t form, uint16_t id);
uint16_t GetControlValue(uint16_t form, uint16_t index);
void SetControlValue(uint16_t form, uint16_t index, uint16_t value);
// Object data of kind 3: a field's text. Get points the descriptor at the library's own
// zero-terminated copy; Set copies the text given.
constexpr uint16_t kObjectDataFieldText = 3;
void GetObjectData(uint16_t form, uint16_t index, uint16_t kind, TextDescriptor* text);
void SetObjectData(uint16_t form, uint16_t index, uint16_t kind, const TextDescriptor* text);

// Supplies the decoded bitmap with a resource id, or null with a status.
using BitmapSource = std::function<std::shared_ptr<const Bitmap>(uint16_t id, uint16_t* status)>;

// Turns a form resource into the library's form model: every section and text checked against
// the resource's size, bounds of -1 resolved to the full screen, picture sizes of -1 to the
// bitmap's size. False with a non-zero status (and a reason) for a damaged resource.
bool ParseFormResource(const uint8_t* data, size_t size, const BitmapSource& bitmaps, Form& form,
                       uint16_t* status, std::string* error = nullptr);

// Drops every open file and every resource copy (library close).
void CloseAll();

}  // namespace penlib::rsc
