// The library's call entry: every operation call arrives here with its number and arguments,
// is performed by the operation's code and, when a trace is wanted, written as one line.
#include <cstdio>
#include <cstring>
#include <string>

#include "penlib/core/library.h"
#include "penlib/core/ops.h"

namespace penlib {
namespace {

// Where the library places its header: segment 0x9F00, offset 0x0010.
constexpr machine::FarAddress kHeaderAddress{0x9F00, 0x0010};

void AppendQuoted(std::string& out, const char* text, size_t length) {
  out += '"';
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\a':
        out += "\\a";
        break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// A font address by name: the library's own system font, or a font of the program.
const char* FontName(const void* font) {
  if (!font) return "null";
  return font == Library().systemFont ? "system font" : "font";
}

std::string FormatRect(const Rect* r) {
  if (!r) return "null";
  return "{" + std::to_string(r->left) + ", " + std::to_string(r->top) + ", " +
         std::to_string(r->width) + ", " + std::to_string(r->height) + "}";
}

// One trace line. Arguments that the operation writes (statuses, rectangles, texts, events) are
// shown as they are after the call; a handle variable as it was before.
std::string FormatCall(const ops::OperationInfo& info, const Call& call,
                       const std::string& handleBefore, const machine::FarResult& result) {
  using ops::Arg;
  std::string line = info.name;
  line += '(';
  bool first = true;
  for (size_t i = 0; i < info.argCount && i < call.count(); ++i) {
    if (!first) line += ", ";
    first = false;
    switch (info.args[i].kind) {
      case Arg::kWord:
        line += std::to_string(call.Word(i));
        break;
      case Arg::kSigned:
        line += std::to_string(call.Signed(i));
        break;
      case Arg::kByte:
        line += std::to_string(call.Byte(i));
        break;
      case Arg::kStatus: {
        auto* e = call.As<uint16_t>(i);
        line += e ? "&" + std::to_string(*e) : "null";
        break;
      }
      case Arg::kRect:
        line += FormatRect(call.As<Rect>(i));
        break;
      case Arg::kText: {
        auto* d = call.As<TextDescriptor>(i);
        if (!d) {
          line += "null";
        } else {
          line += "{";
          if (d->text) {
            AppendQuoted(line, d->text, d->length);
          } else {
            line += "null";
          }
          line += ", " + std::to_string(d->length) + "}";
        }
        break;
      }
      case Arg::kCounted: {
        const char* t = call.As<const char>(i);
        size_t len = i + 1 < call.count() ? call.Word(i + 1) : 0;
        if (t) {
          AppendQuoted(line, t, len);
        } else {
          line += "null";
        }
        break;
      }
      case Arg::kPath: {
        const char* z = call.As<const char>(i);
        if (z) {
          AppendQuoted(line, z, std::strlen(z));
        } else {
          line += "null";
        }
        break;
      }
      case Arg::kVariable:
        line += "&" + handleBefore;
        break;
      case Arg::kEvent: {
        auto* ev = call.As<EventRecord>(i);
        if (!ev) {
          line += "null";
        } else {
          line += "{type " + std::to_string(ev->eType);
          if (ev->eType == kControlSelectedEvent || ev->eType == kFormDeactivatedEvent) {
            line += ", word " + std::to_string(ev->word17);
          } else if (ev->eType >= kPenDownEvent && ev->eType <= kPenMoveEvent) {
            line += ", " + std::to_string(ev->penX) + ", " + std::to_string(ev->penY);
          } else if (ev->eType == kKeyDownEvent) {
            line += ", key " + std::to_string(ev->key);
          }
          line += "}";
        }
        break;
      }
      case Arg::kControl:
        line += "control";
        break;
      case Arg::kFont:
        line += FontName(call.Pointer(i));
        break;
    }
  }
  line += ')';
  switch (info.result) {
    case ops::Result::kWord:
      line += " -> " + std::to_string(result.ax);
      break;
    case ops::Result::kSigned:
      line += " -> " + std::to_string(static_cast<int16_t>(result.ax));
      break;
    case ops::Result::kByte:
      line += " -> " + std::to_string(result.ax & 0xFF);
      break;
    case ops::Result::kFont:
      line += std::string(" -> ") + FontName(result.pointer);
      break;
    case ops::Result::kPointer:
      // A resource is shown like a font that is not the system font.
      line += std::string(" -> ") + (result.pointer ? "font" : "null");
      break;
    case ops::Result::kNone:
      break;
  }
  return line;
}

[[noreturn]] void NotProvided(uint8_t number) {
  char what[64];
  std::snprintf(what, sizeof what, "operation 0x%02X (%u) is not provided by this library", number,
                number);
  LibraryFault(what);
}

machine::FarResult Entry(const machine::FarCallFrame& frame) {
  Call call(frame);
  uint8_t number = frame.al;
  OpHandler handler = FindOp(number);
  if (!handler) NotProvided(number);
  const ops::OperationInfo* info = FindOpInfo(number);
  const auto& trace = Library().config.trace;
  std::string handleBefore;
  if (trace && info) {
    for (size_t i = 0; i < info->argCount && i < call.count(); ++i) {
      if (info->args[i].kind == ops::Arg::kVariable) {
        auto* h = call.As<uint16_t>(i);
        handleBefore = h ? std::to_string(*h) : "null";
      }
    }
  }
  machine::FarResult result = handler(call);
  if (trace && info) trace(FormatCall(*info, call, handleBefore, result));
  return result;
}

}  // namespace

uint16_t Call::Word(size_t i) const {
  if (i >= frame_.count) return 0;
  const machine::FarArg& a = frame_.args[i];
  return a.kind == machine::FarArg::Kind::kWord ? a.word : 0;
}

void* Call::Pointer(size_t i) const {
  if (i >= frame_.count) return nullptr;
  const machine::FarArg& a = frame_.args[i];
  return a.kind == machine::FarArg::Kind::kPointer ? a.pointer : nullptr;
}

void PlaceEntry(uint8_t vector) {
  // Header: a short jump over the header (not read by callers), the far call entry at +2,
  // the signature at +4.
  uint8_t header[16] = {0xEB, 0x0E, 0xCB, 0x90};
  std::memcpy(header + 4, ops::kLibrarySignature, sizeof ops::kLibrarySignature);
  for (uint16_t i = 0; i < sizeof header; ++i) {
    machine::PokeByte(kHeaderAddress.segment, static_cast<uint16_t>(kHeaderAddress.offset + i),
                      header[i]);
  }
  machine::MapCode({kHeaderAddress.segment, static_cast<uint16_t>(kHeaderAddress.offset + 2)},
                   Entry);
  machine::SetVector(vector, kHeaderAddress);
}

void RemoveEntry(uint8_t vector) {
  machine::UnmapCode({kHeaderAddress.segment, static_cast<uint16_t>(kHeaderAddress.offset + 2)});
  for (uint16_t i = 0; i < 16; ++i) {
    machine::PokeByte(kHeaderAddress.segment, static_cast<uint16_t>(kHeaderAddress.offset + i), 0);
  }
  machine::SetVector(vector, {0, 0});
}

}  // namespace penlib
