// Shared helpers of the resource tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "penlib/ui/form.h"

namespace rsctest {

std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A fresh file name in the test's temporary folder.
std::string TempPath(const std::string& name);

// One resource of the built container, by id (empty when missing).
std::vector<uint8_t> BuiltResource(uint16_t id);

// Builds the form with resource id from the built container and returns the library's form.
// The form stays registered until the window table is reset.
penlib::Form* LoadBuiltForm(uint16_t id, uint16_t* handle = nullptr);

// The library installed (without a backend) for as long as the object lives: the resource
// manager and the forms work only in an installed library.
struct InstalledLibrary {
  InstalledLibrary();
  ~InstalledLibrary();
  InstalledLibrary(const InstalledLibrary&) = delete;
  InstalledLibrary& operator=(const InstalledLibrary&) = delete;
};

}  // namespace rsctest
