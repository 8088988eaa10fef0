// The form source language (form_source.h): a line tokenizer, the parser into a FormSource with
// every number checked against its field's range, and the compiler to the form resource's
// packed records. Used by the container build step.
#include "resources/tools/form_source.h"

#include <cstdlib>
#include <limits>

#include "formats/resource_format.h"

namespace rscbuild {
namespace {

// The ranges of the record fields a source fills: ids, text numbers, groups and attribute
// words are 16-bit words, rectangles signed 16-bit words, the field bytes bytes.
constexpr long kWordMax = std::numeric_limits<uint16_t>::max();
// Width and height share this range with the positions, so negative sizes are accepted as well.
constexpr long kCoordMin = std::numeric_limits<int16_t>::min();
constexpr long kCoordMax = std::numeric_limits<int16_t>::max();
constexpr long kByteMax = std::numeric_limits<uint8_t>::max();

// The quoted flag keeps "12" apart from 12: Number and the option words refuse quoted tokens,
// while a text record demands one.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into words and quoted texts; '#' outside quotes starts a comment.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string* error) {
  // Here error must not be null, as messages are written without a test; ParseFormSource passes
  // its own string. Tokens found before an error stay in out.
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // Skipping '\r' lets sources with CRLF line ends parse the same way.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t;
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          t.text += d;
          continue;
        }
        // A backslash as the last character leaves closed false, so the line is reported as
        // unterminated text.
        if (i >= line.size()) break;
        char e = line[i++];
        switch (e) {
          case 'r':
            t.text += '\r';
            break;
          case 'n':
            t.text += '\n';
            break;
          case 't':
            t.text += '\t';
            break;
          case '"':
          case '\\':
            t.text += e;
            break;
          case 'x': {
            // Both digits must still lie within the line. In \x4" the closing quote is taken as
            // the second digit, and the check on end then rejects it.
            if (i + 2 > line.size()) {
              *error = "\\x wants two hex digits";
              return false;
            }
            std::string hex = line.substr(i, 2);
            char* end = nullptr;
            long v = std::strtol(hex.c_str(), &end, 16);
            // Zero is refused because CompileForm ends each text with a zero byte. \x41 gives the
            // byte 0x41, 'A'.
            if (*end != '\0' || v == 0) {
              *error = "\\x wants two hex digits (not 00)";
              return false;
            }
            t.text += static_cast<char>(v);
            i += 2;
            break;
          }
          default:
            *error = std::string("unknown escape \\") + e;
            return false;
        }
      }
      if (!closed) {
        *error = "unterminated text";
        return false;
      }
      // An empty pair of quotes still yields a token, with empty text and quoted set.
      out.push_back(t);
    } else {
      Token t;
      // A quote ends a word even without a space, so 1"Yes" gives two tokens. A '#' inside a word
      // does not: 12#x is one token, and a comment starts only where a new token could.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '"') {
        t.text += line[i++];
      }
      out.push_back(t);
    }
  }
  return true;
}

// Base 0 takes decimal, 0x for hex and a leading 0 for octal, so 010 is 8. The whole token must be
// used up, which rejects 12abc. A number too large for long comes back as its limit and fails the
// range test. On failure *v is left alone.
bool Number(const Token& t, long lo, long hi, long* v) {
  if (t.quoted || t.text.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(t.text.c_str(), &end, 0);
  if (*end != '\0' || n < lo || n > hi) return false;
  *v = n;
  return true;
}

}  // namespace

namespace {

// One line of a form source: its tokens, the first the record kind, and the place of the next
// one to read.
struct SourceLine {
  const std::vector<Token>& tok;
  size_t at = 1;

  const std::string& Kind() const { return tok[0].text; }
  // The next token as a number in lo..hi.
  bool Word(long lo, long hi, long* v) { return at < tok.size() && Number(tok[at++], lo, hi, v); }
  bool Id(uint16_t* out) {
    long v;
    if (!Word(0, kWordMax, &v)) return false;
    *out = static_cast<uint16_t>(v);
    return true;
  }
  bool Rect(SrcRect* r) {
    long v[4];
    for (long& x : v) {
      if (!Word(kCoordMin, kCoordMax, &x)) return false;
    }
    r->left = static_cast<int16_t>(v[0]);
    r->top = static_cast<int16_t>(v[1]);
    r->width = static_cast<int16_t>(v[2]);
    r->height = static_cast<int16_t>(v[3]);
    return true;
  }
  // An optional word (a "name value" pair's name, or a flag) after the fixed part.
  bool Option(const char* name) {
    if (at < tok.size() && !tok[at].quoted && tok[at].text == name) {
      ++at;
      return true;
    }
    return false;
  }
};

// Each record kind's reader gives back what is wrong, or "" when the line is read.
using RecordRead = std::string (*)(SourceLine& l, FormSource& form);

std::string ReadForm(SourceLine& l, FormSource& form) {
  if (!l.Id(&form.id) || !l.Option("bounds") || !l.Rect(&form.bounds)) {
    return "want: form ID bounds LEFT TOP WIDTH HEIGHT";
  }
  return "";
}

std::string ReadText(SourceLine& l, FormSource& form) {
  long n;
  if (!l.Word(1, kWordMax, &n) || l.at >= l.tok.size() || !l.tok[l.at].quoted) {
    return "want: text NUMBER \"...\"";
  }
  if (static_cast<size_t>(n) != form.texts.size() + 1) {
    return "texts are numbered 1, 2, 3 ... in order; expected " +
           std::to_string(form.texts.size() + 1);
  }
  if (l.tok[l.at].text.find('\0') != std::string::npos) return "a text holds a zero byte";
  form.texts.push_back(l.tok[l.at++].text);
  return "";
}

std::string ReadField(SourceLine& l, FormSource& form) {
  SrcField f;
  long attr;
  if (!l.Id(&f.id) || !l.Rect(&f.bounds) || !l.Option("attr") || !l.Word(0, kWordMax, &attr) ||
      !l.Option("bytes")) {
    return "want: field ID LEFT TOP WIDTH HEIGHT attr WORD bytes B33 B34 B63 B65";
  }
  f.attributes = static_cast<uint16_t>(attr);
  for (uint8_t& b : f.bytes) {
    long v;
    if (!l.Word(0, kByteMax, &v)) return "bytes wants four values 0..255";
    b = static_cast<uint8_t>(v);
  }
  form.fields.push_back(f);
  return "";
}

// button and checkbox.
std::string ReadControl(SourceLine& l, FormSource& form) {
  SrcControl c;
  c.style = l.Kind() == "button" ? rscfmt::kStylePushButton : rscfmt::kStyleCheckBox;
  if (!l.Id(&c.id) || !l.Rect(&c.bounds)) return "want: " + l.Kind() + " ID LEFT TOP WIDTH HEIGHT";
  while (l.at < l.tok.size()) {
    long v;
    if (l.Option("text")) {
      if (!l.Word(1, kWordMax, &v)) return "text wants a text number";
      c.textIndex = static_cast<uint16_t>(v);
    } else if (l.Option("group")) {
      if (!l.Word(0, kWordMax, &v)) return "group wants a number";
      c.group = static_cast<uint16_t>(v);
    } else if (l.Option("hidden")) {
      c.drawn = 0;
    } else {
      return "unknown word '" + l.tok[l.at].text + "'";
    }
  }
  form.controls.push_back(c);
  return "";
}

// label and line.
std::string ReadLabel(SourceLine& l, FormSource& form) {
  SrcLabel label;
  const bool text = l.Kind() == "label";
  label.kind = text ? rscfmt::kLabelKindText : rscfmt::kLabelKindLine;
  if (!l.Id(&label.id) || !l.Rect(&label.rect)) {
    return "want: " + l.Kind() + " ID LEFT TOP WIDTH HEIGHT";
  }
  if (text) {
    long v;
    if (!l.Option("text") || !l.Word(1, kWordMax, &v)) return "a label wants: text NUMBER";
    label.textIndex = static_cast<uint16_t>(v);
  }
  form.labels.push_back(label);
  return "";
}

std::string ReadPicture(SourceLine& l, FormSource& form) {
  SrcPicture p;
  if (!l.Id(&p.id) || !l.Rect(&p.rect) || !l.Option("bitmap") || !l.Id(&p.bitmapId)) {
    return "want: picture ID LEFT TOP WIDTH HEIGHT bitmap ID";
  }
  form.pictures.push_back(p);
  return "";
}

// The record kinds of a form source (docs/resources.md), one entry a kind.
struct RecordKind {
  const char* name;
  RecordRead read;
};
constexpr RecordKind kRecordKinds[] = {
    {"form", ReadForm},        {"text", ReadText},   {"field", ReadField}, {"button", ReadControl},
    {"checkbox", ReadControl}, {"label", ReadLabel}, {"line", ReadLabel},  {"picture", ReadPicture},
};

// One line: nothing (blank or a comment) or one record, all of its words read.
std::string ReadLine(const std::string& text, FormSource& form, bool& haveForm) {
  std::vector<Token> tok;
  std::string msg;
  if (!Tokenize(text, tok, &msg)) return msg;
  if (tok.empty()) return "";
  SourceLine l{tok};
  if (!haveForm && l.Kind() != "form") return "the source must begin with 'form'";
  if (haveForm && l.Kind() == "form") return "a second 'form' line";
  const RecordKind* kind = nullptr;
  for (const RecordKind& k : kRecordKinds) {
    if (l.Kind() == k.name) kind = &k;
  }
  if (!kind) return "unknown record kind '" + l.Kind() + "'";
  if (std::string wrong = kind->read(l, form); !wrong.empty()) return wrong;
  haveForm = true;
  if (l.at != tok.size()) return "unexpected '" + tok[l.at].text + "'";
  return "";
}

// After the last line: the form line there, and every text a control or label names.
std::string Finish(const FormSource& form, bool haveForm) {
  if (!haveForm) return "no 'form' line";
  for (const SrcControl& c : form.controls) {
    if (c.textIndex > form.texts.size()) {
      return "control " + std::to_string(c.id) + " names a text that is not there";
    }
  }
  for (const SrcLabel& l : form.labels) {
    if (l.textIndex > form.texts.size()) {
      return "label " + std::to_string(l.id) + " names a text that is not there";
    }
  }
  return "";
}

}  // namespace

bool ParseFormSource(const std::string& text, FormSource& form, std::string* error) {
  form = FormSource{};
  bool haveForm = false;
  int lineNo = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    if (std::string wrong = ReadLine(line, form, haveForm); !wrong.empty()) {
      if (error) *error = "line " + std::to_string(lineNo) + ": " + wrong;
      return false;
    }
  }
  if (std::string wrong = Finish(form, haveForm); !wrong.empty()) {
    if (error) *error = wrong;
    return false;
  }
  return true;
}

// Works out where each block starts, then appends the blocks in that same order without gaps;
// changing one order without the other would make the header's pointers wrong. The form's id is
// not part of the bytes: the caller puts it in the directory. Every control's textIndex must be at
// most the number of texts.
std::vector<uint8_t> CompileForm(const FormSource& form) {
  using namespace rscfmt;
  const size_t fieldsAt = sizeof(FormResourceHeader);
  const size_t controlsAt = fieldsAt + form.fields.size() * sizeof(FieldRecord);
  const size_t labelsAt = controlsAt + form.controls.size() * sizeof(ControlRecord);
  const size_t picturesAt = labelsAt + form.labels.size() * sizeof(LabelRecord);
  const size_t tableAt = picturesAt + form.pictures.size() * sizeof(PictureRecord);
  const size_t n = form.texts.size();
  std::vector<size_t> textAt;  // offsets from the table start
  size_t tableSize = 0;
  if (n) {
    // The table is its header, n + 1 offsets and the zero-ended texts. For "Yes" and "No" the
    // first text starts at T, right behind three offsets, the second at T + 4, and the table ends
    // at T + 7.
    tableSize = sizeof(StringTableHeader) + sizeof(Le16) * (n + 1);
    for (const std::string& t : form.texts) {
      textAt.push_back(tableSize);
      tableSize += t.size() + 1;
    }
  }
  auto rect = [](const SrcRect& r) {
    RscRect out;
    out.left = r.left;
    out.top = r.top;
    out.width = r.width;
    out.height = r.height;
    return out;
  };
  // An empty list gets a null pointer instead of the offset where its records would have been,
  // which is where the next block starts.
  auto relPtr = [](size_t count, size_t at) {
    RelPtr p{};  // null without records
    if (count) {
      p.offset = static_cast<uint16_t>(at);
      p.marker = kRelPtrMarker;
    }
    return p;
  };
  FormResourceHeader h{};
  h.bounds = rect(form.bounds);
  h.fieldCount = static_cast<uint16_t>(form.fields.size());
  h.controlCount = static_cast<uint16_t>(form.controls.size());
  h.labelCount = static_cast<uint16_t>(form.labels.size());
  h.pictureCount = static_cast<uint16_t>(form.pictures.size());
  h.fields = relPtr(form.fields.size(), fieldsAt);
  h.controls = relPtr(form.controls.size(), controlsAt);
  h.labels = relPtr(form.labels.size(), labelsAt);
  h.pictures = relPtr(form.pictures.size(), picturesAt);
  h.strings = relPtr(n, tableAt);
  std::vector<uint8_t> out;
  out.reserve(tableAt + tableSize);
  AppendRecord(out, h);

  for (const SrcField& f : form.fields) {
    FieldRecord r{};
    r.id = f.id;
    r.bounds = rect(f.bounds);
    r.attributes = f.attributes;
    r.byte33 = f.bytes[0];
    r.byte34 = f.bytes[1];
    r.byte63 = f.bytes[2];
    r.byte65 = f.bytes[3];
    AppendRecord(out, r);
  }
  for (const SrcControl& c : form.controls) {
    ControlRecord r{};
    r.textIndex = c.textIndex;
    r.group = c.group;
    r.bounds = rect(c.bounds);
    r.id = c.id;
    r.style = c.style;
    r.drawn = c.drawn;
    std::copy(std::begin(kControlConstant), std::end(kControlConstant), r.constant);
    // The caption pointer holds the caption's offset within this resource (0 without one).
    if (c.textIndex) r.caption = static_cast<uint32_t>(tableAt + textAt[c.textIndex - 1]);
    AppendRecord(out, r);
  }
  for (const SrcLabel& l : form.labels) {
    LabelRecord r{};
    r.id = l.id;
    r.textIndex = l.textIndex;
    r.kind = l.kind;
    r.rect = rect(l.rect);
    AppendRecord(out, r);
  }
  for (const SrcPicture& pic : form.pictures) {
    PictureRecord r{};
    r.id = pic.id;
    r.rect = rect(pic.rect);
    r.bitmapId = pic.bitmapId;
    AppendRecord(out, r);
  }
  // Without texts no table is written at all, matching the null strings pointer in the header.
  if (n) {
    StringTableHeader t{};
    std::copy(std::begin(kStringTableMark), std::end(kStringTableMark), t.mark);
    t.count = static_cast<uint16_t>(n);
    AppendRecord(out, t);
    Le16 offset;
    for (size_t k = 0; k < n; ++k) {
      offset = static_cast<uint16_t>(textAt[k]);
      AppendRecord(out, offset);
    }
    // The extra offset marks the end of the table, so the length of a text is the next offset
    // minus its own, minus 1 for the zero byte. For "Yes" that is 4 - 1 = 3.
    offset = static_cast<uint16_t>(tableSize);
    AppendRecord(out, offset);
    // Must follow the order and the one extra byte per text that the offsets were computed with.
    for (const std::string& text : form.texts) {
      out.insert(out.end(), text.begin(), text.end());
      out.push_back(0);
    }
  }
  return out;
}

}  // namespace rscbuild
