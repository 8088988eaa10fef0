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

namespace {

// What the reader of a glyph source holds between lines.
struct GlyphReader {
  GlyphFont& font;
  std::vector<std::vector<uint8_t>> byCode = std::vector<std::vector<uint8_t>>(kCodes + 1);
  std::vector<bool> seen = std::vector<bool>(kCodes + 1, false);
  int current = -1;  // code of the glyph being drawn, or kAfterLast
  int rows = 0;
  bool haveCell = false;

  bool InGlyph() const { return current >= 0 && rows < font.height; }
};

// One keyword line: the keyword, its words after it, and the whole line (for a quoted text).
struct KeywordLine {
  const std::string& key;
  const std::vector<std::string>& args;
  const std::string& line;
  // Argument i as a number or a quoted character.
  bool Number(size_t i, int* v) const { return i < args.size() && ParseCode(args[i], v); }
};

// Each keyword's reader gives back what is wrong, or "" when the line is read.
using KeywordRead = std::string (*)(GlyphReader& r, const KeywordLine& l);

std::string ReadNotice(GlyphReader& r, const KeywordLine& l) {
  size_t q1 = l.line.find('"'), q2 = l.line.rfind('"');
  if (q1 == std::string::npos || q2 == q1) return "notice wants a quoted text";
  r.font.notice = l.line.substr(q1 + 1, q2 - q1 - 1);
  if (r.font.notice.size() >= sizeof(rscfmt::FontHeader::notice)) return "notice too long";
  return "";
}

std::string ReadCell(GlyphReader& r, const KeywordLine& l) {
  int a = 0, b = 0;
  if (!l.Number(0, &a) || !l.Number(1, &b) || a < 1 || a > kMaxCellWidth || b < 1 ||
      b > kMaxCellHeight) {
    return "cell wants a width (1.." + std::to_string(kMaxCellWidth) + ") and a height (1.." +
           std::to_string(kMaxCellHeight) + ")";
  }
  r.font.width = a;
  r.font.height = b;
  r.haveCell = true;
  return "";
}

std::string ReadChar(GlyphReader& r, const KeywordLine& l) {
  if (!r.haveCell) return "cell must come before the first glyph";
  int a = 0;
  if (!l.args.empty() && l.args[0] == "after-last") {
    r.current = kAfterLast;
  } else if (l.Number(0, &a) && a >= 0 && a < kCodes) {
    r.current = a;
  } else {
    return "char wants a code, a quoted character or after-last";
  }
  if (r.seen[r.current]) return "this glyph is drawn twice";
  r.seen[r.current] = true;
  r.byCode[r.current].assign(static_cast<size_t>(r.font.width) * r.font.height, 0);
  r.rows = 0;
  return "";
}

// A keyword that sets one number of the font.
template <int GlyphFont::*kField>
std::string ReadNumber(GlyphReader& r, const KeywordLine& l) {
  return l.Number(0, &(r.font.*kField)) ? "" : l.key + " wants a number";
}

std::string ReadResolution(GlyphReader& r, const KeywordLine& l) {
  if (!l.Number(0, &r.font.vertRes) || !l.Number(1, &r.font.horizRes)) {
    return "resolution wants vertical and horizontal dots per inch";
  }
  return "";
}

// A keyword that sets one character code of the font.
template <uint8_t GlyphFont::*kField>
std::string ReadCode(GlyphReader& r, const KeywordLine& l) {
  int a = 0;
  if (!l.Number(0, &a) || a < 0 || a >= kCodes) return l.key + " wants a character code";
  r.font.*kField = static_cast<uint8_t>(a);
  return "";
}

// The keywords of a glyph source (docs/resources.md), one entry a keyword.
struct Keyword {
  const char* name;
  KeywordRead read;
};
constexpr Keyword kKeywords[] = {
    {"notice", ReadNotice},
    {"cell", ReadCell},
    {"char", ReadChar},
    {"points", ReadNumber<&GlyphFont::points>},
    {"ascent", ReadNumber<&GlyphFont::ascent>},
    {"internal-leading", ReadNumber<&GlyphFont::internalLeading>},
    {"external-leading", ReadNumber<&GlyphFont::externalLeading>},
    {"weight", ReadNumber<&GlyphFont::weight>},
    {"charset", ReadNumber<&GlyphFont::charSet>},
    {"pitch-family", ReadNumber<&GlyphFont::pitchFamily>},
    {"resolution", ReadResolution},
    {"first", ReadCode<&GlyphFont::first>},
    {"last", ReadCode<&GlyphFont::last>},
    {"default", ReadCode<&GlyphFont::defaultChar>},
    {"break", ReadCode<&GlyphFont::breakChar>},
};

// One line of the source, trimmed: a pixel row inside a glyph, a comment, or a keyword line.
std::string ReadLine(GlyphReader& r, const std::string& line) {
  GlyphFont& font = r.font;
  // Inside a glyph a line of '#' and '.' is a pixel row; elsewhere '#' starts a comment.
  if (r.InGlyph() && !line.empty() && line.find_first_not_of("#.") == std::string::npos) {
    if (line.size() != static_cast<size_t>(font.width)) {
      return "a glyph row has " + std::to_string(line.size()) + " pixels, not " +
             std::to_string(font.width);
    }
    for (int x = 0; x < font.width; ++x) {
      r.byCode[r.current][static_cast<size_t>(r.rows) * font.width + x] = line[x] == '#' ? 1 : 0;
    }
    ++r.rows;
    return "";
  }
  if (line.empty() || line[0] == '#') return "";
  if (r.InGlyph()) return "the glyph before has too few rows";
  std::istringstream words(line);
  std::string key;
  words >> key;
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w);
  for (const Keyword& k : kKeywords) {
    if (key == k.name) return k.read(r, KeywordLine{key, args, line});
  }
  return "unknown keyword '" + key + "'";
}

// After the last line: every character between first and last drawn, the codes in range, and
// the glyphs within the 16-bit offsets.
std::string Finish(GlyphReader& r) {
  GlyphFont& font = r.font;
  if (r.InGlyph()) return "the last glyph has too few rows";
  if (!r.haveCell) return "no cell size";
  if (font.first > font.last) return "first is above last";
  if (font.defaultChar < font.first || font.defaultChar > font.last) {
    return "the default character lies outside first..last";
  }
  if (font.breakChar < font.first || font.breakChar > font.last) {
    return "the break character lies outside first..last";
  }
  for (int c = font.first; c <= font.last; ++c) {
    if (!r.seen[c]) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "character 0x%02X has no glyph", c);
      return buf;
    }
    font.glyphs.push_back(r.byCode[c]);
  }
  if (!r.seen[kAfterLast]) {
    r.byCode[kAfterLast].assign(static_cast<size_t>(font.width) * font.height, 0);
  }
  font.glyphs.push_back(r.byCode[kAfterLast]);
  // The last glyph's offset must fit its 16-bit word.
  const Layout layout = LayoutOf(font);
  if (layout.GlyphAt(layout.entries - 1) > kMaxGlyphOffset) {
    return "the glyphs reach past the 16-bit glyph offsets: fewer characters or a smaller cell";
  }
  return "";
}

}  // namespace

bool ParseGlyphSource(const std::string& text, GlyphFont& font, std::string* error) {
  font = GlyphFont{};
  GlyphReader reader{font};
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  std::string wrong;
  while (wrong.empty() && std::getline(in, raw)) {
    ++lineNo;
    wrong = ReadLine(reader, Trim(raw));
  }
  if (wrong.empty()) wrong = Finish(reader);
  if (wrong.empty()) return true;
  if (error) *error = "line " + std::to_string(lineNo) + ": " + wrong;
  return false;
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
