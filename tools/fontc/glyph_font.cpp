// The font compiler's core (glyph_font.h): parsing glyph pictures, laying out the font's tables
// within their 16-bit offsets, and writing the resource or a C++ initializer of it.
#include "tools/fontc/glyph_font.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "formats/resource_format.h"

namespace fontc {
namespace {

// Character codes are bytes; the glyph behind the last character is kept after them.
constexpr int kCodes = 256;
constexpr int kAfterLast = kCodes;
// The largest cell the compiler takes: wider than any panel font needs, and small enough that
// the glyphs of a font of a few characters stay within the 16-bit glyph offsets of the table.
constexpr int kMaxCellWidth = 32, kMaxCellHeight = 64;
// Glyph offsets in the character table are 16-bit words.
constexpr size_t kMaxGlyphOffset = 0xFFFF;

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// A number (decimal or 0x hex) or a quoted character such as 'A'.
bool ParseCode(const std::string& token, int* value) {
  if (token.size() == 3 && token[0] == '\'' && token[2] == '\'') {
    *value = static_cast<unsigned char>(token[1]);
    return true;
  }
  if (token.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(token.c_str(), &end, 0);
  if (*end != '\0') return false;
  *value = static_cast<int>(v);
  return true;
}

// Where a font's parts lie in its resource: the header and one character-table entry per glyph
// (first..last and the glyph after the last), then the glyphs, each `glyphBytes` long.
struct Layout {
  size_t entries = 0;     // glyphs, and so character-table entries
  int columns = 0;        // bytes across one glyph row
  size_t glyphBytes = 0;  // bytes of one glyph
  size_t bitsOffset = 0;  // where the first glyph begins
  size_t GlyphAt(size_t k) const { return bitsOffset + k * glyphBytes; }
  size_t Total() const { return GlyphAt(entries); }
};

Layout LayoutOf(const GlyphFont& font) {
  Layout l;
  l.entries = static_cast<size_t>(font.last - font.first) + 2;
  l.columns = (font.width + 7) / 8;
  l.glyphBytes = static_cast<size_t>(l.columns) * static_cast<size_t>(font.height);
  l.bitsOffset = rscfmt::FontCharEntryAt(l.entries);
  return l;
}

}  // namespace

bool ParseGlyphSource(const std::string& text, GlyphFont& font, std::string* error) {
  font = GlyphFont{};
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  std::vector<std::vector<uint8_t>> byCode(kCodes + 1);
  std::vector<bool> seen(kCodes + 1, false);
  int current = -1;  // code of the glyph being drawn, or kAfterLast
  int rows = 0;
  bool haveCell = false;
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Trim(raw);
    bool inGlyph = current >= 0 && rows < font.height;
    // Inside a glyph a line of '#' and '.' is a pixel row; elsewhere '#' starts a comment.
    if (inGlyph && !line.empty() && line.find_first_not_of("#.") == std::string::npos) {
      if (line.size() != static_cast<size_t>(font.width)) {
        return fail("a glyph row has " + std::to_string(line.size()) + " pixels, not " +
                    std::to_string(font.width));
      }
      for (int x = 0; x < font.width; ++x) {
        byCode[current][static_cast<size_t>(rows) * font.width + x] = line[x] == '#' ? 1 : 0;
      }
      ++rows;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (current >= 0 && rows < font.height) return fail("the glyph before has too few rows");
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "notice") {
      size_t q1 = line.find('"'), q2 = line.rfind('"');
      if (q1 == std::string::npos || q2 == q1) return fail("notice wants a quoted text");
      font.notice = line.substr(q1 + 1, q2 - q1 - 1);
      if (font.notice.size() >= sizeof(rscfmt::FontHeader::notice)) return fail("notice too long");
      continue;
    }
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    auto number = [&](size_t i, int* v) { return i < args.size() && ParseCode(args[i], v); };
    int a = 0, b = 0;
    if (key == "cell") {
      if (!number(0, &a) || !number(1, &b) || a < 1 || a > kMaxCellWidth || b < 1 ||
          b > kMaxCellHeight) {
        return fail("cell wants a width (1.." + std::to_string(kMaxCellWidth) +
                    ") and a height (1.." + std::to_string(kMaxCellHeight) + ")");
      }
      font.width = a;
      font.height = b;
      haveCell = true;
    } else if (key == "char") {
      if (!haveCell) return fail("cell must come before the first glyph");
      if (!args.empty() && args[0] == "after-last") {
        current = kAfterLast;
      } else if (number(0, &a) && a >= 0 && a < kCodes) {
        current = a;
      } else {
        return fail("char wants a code, a quoted character or after-last");
      }
      if (seen[current]) return fail("this glyph is drawn twice");
      seen[current] = true;
      byCode[current].assign(static_cast<size_t>(font.width) * font.height, 0);
      rows = 0;
    } else {
      int* target = nullptr;
      if (key == "points") target = &font.points;
      if (key == "ascent") target = &font.ascent;
      if (key == "internal-leading") target = &font.internalLeading;
      if (key == "external-leading") target = &font.externalLeading;
      if (key == "weight") target = &font.weight;
      if (key == "charset") target = &font.charSet;
      if (key == "pitch-family") target = &font.pitchFamily;
      if (target) {
        if (!number(0, target)) return fail(key + " wants a number");
      } else if (key == "resolution") {
        if (!number(0, &font.vertRes) || !number(1, &font.horizRes)) {
          return fail("resolution wants vertical and horizontal dots per inch");
        }
      } else if (key == "first" || key == "last" || key == "default" || key == "break") {
        if (!number(0, &a) || a < 0 || a >= kCodes) return fail(key + " wants a character code");
        uint8_t c = static_cast<uint8_t>(a);
        if (key == "first") font.first = c;
        if (key == "last") font.last = c;
        if (key == "default") font.defaultChar = c;
        if (key == "break") font.breakChar = c;
      } else {
        return fail("unknown keyword '" + key + "'");
      }
    }
  }
  if (current >= 0 && rows < font.height) return fail("the last glyph has too few rows");
  if (!haveCell) return fail("no cell size");
  if (font.first > font.last) return fail("first is above last");
  if (font.defaultChar < font.first || font.defaultChar > font.last) {
    return fail("the default character lies outside first..last");
  }
  if (font.breakChar < font.first || font.breakChar > font.last) {
    return fail("the break character lies outside first..last");
  }
  for (int c = font.first; c <= font.last; ++c) {
    if (!seen[c]) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "character 0x%02X has no glyph", c);
      return fail(buf);
    }
    font.glyphs.push_back(byCode[c]);
  }
  if (!seen[kAfterLast]) {
    byCode[kAfterLast].assign(static_cast<size_t>(font.width) * font.height, 0);
  }
  font.glyphs.push_back(byCode[kAfterLast]);
  // The last glyph's offset must fit its 16-bit word.
  const Layout layout = LayoutOf(font);
  if (layout.GlyphAt(layout.entries - 1) > kMaxGlyphOffset) {
    return fail(
        "the glyphs reach past the 16-bit glyph offsets: fewer characters or a smaller cell");
  }
  return true;
}

std::vector<uint8_t> CompileFont(const GlyphFont& font) {
  using namespace rscfmt;
  const Layout layout = LayoutOf(font);
  const size_t entries = layout.entries;
  const int columns = layout.columns;
  const size_t total = layout.Total();
  FontHeader h{};
  h.version = kFontVersion;
  h.size = static_cast<uint32_t>(total);
  std::copy(font.notice.begin(), font.notice.end(), h.notice);
  h.type = 0;  // raster
  h.points = static_cast<uint16_t>(font.points);
  h.vertRes = static_cast<uint16_t>(font.vertRes);
  h.horizRes = static_cast<uint16_t>(font.horizRes);
  h.ascent = static_cast<int16_t>(font.ascent);
  h.internalLeading = static_cast<uint16_t>(font.internalLeading);
  h.externalLeading = static_cast<uint16_t>(font.externalLeading);
  h.weight = static_cast<uint16_t>(font.weight);
  h.charSet = static_cast<uint8_t>(font.charSet);
  h.pixelWidth = static_cast<uint16_t>(font.width);
  h.pixelHeight = static_cast<int16_t>(font.height);
  h.pitchFamily = static_cast<uint8_t>(font.pitchFamily);
  h.avgWidth = static_cast<uint16_t>(font.width);
  h.maxWidth = static_cast<uint16_t>(font.width);
  h.firstChar = font.first;
  h.lastChar = font.last;
  h.defaultChar = static_cast<uint8_t>(font.defaultChar - font.first);
  h.breakChar = static_cast<uint8_t>(font.breakChar - font.first);
  // Bytes of one pixel row across every glyph, rounded up to an even count.
  size_t widthBytes = entries * columns;
  widthBytes += widthBytes & 1;
  h.widthBytes = static_cast<uint16_t>(widthBytes);
  h.bitsOffset = static_cast<uint32_t>(layout.bitsOffset);
  std::vector<uint8_t> out;
  out.reserve(total);
  AppendRecord(out, h);
  for (size_t k = 0; k < entries; ++k) {
    FontCharEntry e;
    e.width = static_cast<uint16_t>(font.width);
    e.offset = static_cast<uint16_t>(layout.GlyphAt(k));
    AppendRecord(out, e);
  }
  // Each glyph as byte-columns of height bytes, most significant bit leftmost.
  for (size_t k = 0; k < entries; ++k) {
    const std::vector<uint8_t>& g = font.glyphs[k];
    for (int col = 0; col < columns; ++col) {
      for (int y = 0; y < font.height; ++y) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          int x = col * 8 + bit;
          if (x < font.width && g[static_cast<size_t>(y) * font.width + x]) {
            byte |= static_cast<uint8_t>(0x80 >> bit);
          }
        }
        out.push_back(byte);
      }
    }
  }
  return out;
}

std::string AsInitializer(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "0x%02X,", bytes[i]);
    out += buf;
    out += (i % 16 == 15) ? '\n' : ' ';
  }
  out += '\n';
  return out;
}

}  // namespace fontc
