// orsa-rscbuild: compiles form sources, PNG pictures and font files into one resource
// container, with directory offsets for a container at offset 0 of its own file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "formats/png.h"
#include "formats/resource_format.h"
#include "resources/tools/bitmap_encode.h"
#include "resources/tools/container.h"
#include "resources/tools/form_source.h"

namespace {

// Opened in binary so that font bytes arrive unchanged. An empty file succeeds with an empty
// string.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// "0x8000=path" into id and path.
bool SplitIdPath(const std::string& arg, uint16_t* id, std::string* path) {
  // Splits at the first '=', so the path itself may contain more of them.
  size_t eq = arg.find('=');
  if (eq == std::string::npos) return false;
  char* end = nullptr;
  std::string num = arg.substr(0, eq);
  long v = std::strtol(num.c_str(), &end, 0);
  // An empty number needs its own test, because strtol turns it into 0 with nothing left over.
  // Base 0 reads 0x8000 as 32768, and values above 65535 are refused.
  if (num.empty() || *end != '\0' || v < 0 || v > std::numeric_limits<uint16_t>::max())
    return false;
  *id = static_cast<uint16_t>(v);
  *path = arg.substr(eq + 1);
  return !path->empty();
}

int Usage() {
  std::fprintf(stderr,
               "usage: orsa-rscbuild -o CONTAINER [--form FILE.form]... [--bitmap ID=FILE.png]..."
               " [--font ID=FILE.fnt]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::vector<rscbuild::Resource> resources;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    std::string v = argv[++i];
    std::string error, text, path;
    rscbuild::Resource r;
    if (a == "-o") {
      output = v;
      continue;
    } else if (a == "--form") {
      rscbuild::FormSource form;
      if (!ReadFile(v, text)) {
        std::fprintf(stderr, "orsa-rscbuild: cannot read '%s'\n", v.c_str());
        return 1;
      }
      if (!rscbuild::ParseFormSource(text, form, &error)) {
        std::fprintf(stderr, "%s: %s\n", v.c_str(), error.c_str());
        return 1;
      }
      r.id = form.id;
      r.type = rscfmt::kRscTypeForm;
      r.data = rscbuild::CompileForm(form);
    } else if (a == "--bitmap" && SplitIdPath(v, &r.id, &path)) {
      pictures::Picture picture;
      if (!pictures::ReadPng(path, picture, error)) {
        std::fprintf(stderr, "orsa-rscbuild: %s\n", error.c_str());
        return 1;
      }
      r.type = rscfmt::kRscTypeBitmap;
      r.data = rscbuild::EncodeBitmap(picture);
    } else if (a == "--font" && SplitIdPath(v, &r.id, &path)) {
      if (!ReadFile(path, text)) {
        std::fprintf(stderr, "orsa-rscbuild: cannot read '%s'\n", path.c_str());
        return 1;
      }
      r.type = rscfmt::kRscTypeFont;
      r.data.assign(text.begin(), text.end());
    } else {
      return Usage();
    }
    resources.push_back(std::move(r));
  }
  if (output.empty()) return Usage();
  std::vector<uint8_t> container;
  std::string error;
  if (!rscbuild::BuildContainer(resources, 0, container, &error)) {
    std::fprintf(stderr, "orsa-rscbuild: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(container.data()),
            static_cast<std::streamsize>(container.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "orsa-rscbuild: cannot write '%s'\n", output.c_str());
    return 1;
  }
  return 0;
}
