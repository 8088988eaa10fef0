// The call trace's lines (docs/trace-format.md): how each kind of argument and result is shown.
#include "penlib/core/trace.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "penlib/core/library.h"

namespace penlib {
namespace {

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

// What one argument shows in the trace: the call, the argument's place, and the word variable
// as it was before the call (the operation may set it).
struct TracedArg {
  const Call& call;
  size_t i;
  const std::string& variableBefore;
};

void ShowWord(std::string& line, const TracedArg& a) {
  line += std::to_string(a.call.Word(a.i));
}

void ShowSigned(std::string& line, const TracedArg& a) {
  line += std::to_string(a.call.Signed(a.i));
}

void ShowByte(std::string& line, const TracedArg& a) {
  line += std::to_string(a.call.Byte(a.i));
}

void ShowStatus(std::string& line, const TracedArg& a) {
  const auto* e = a.call.As<uint16_t>(a.i);
  line += e ? "&" + std::to_string(*e) : "null";
}

void ShowRect(std::string& line, const TracedArg& a) {
  const Rect* r = a.call.As<Rect>(a.i);
  if (!r) {
    line += "null";
    return;
  }
  line += "{" + std::to_string(r->left) + ", " + std::to_string(r->top) + ", " +
          std::to_string(r->width) + ", " + std::to_string(r->height) + "}";
}

void ShowText(std::string& line, const TracedArg& a) {
  const auto* d = a.call.As<TextDescriptor>(a.i);
  if (!d) {
    line += "null";
    return;
  }
  line += "{";
  if (d->text) {
    AppendQuoted(line, d->text, d->length);
  } else {
    line += "null";
  }
  line += ", " + std::to_string(d->length) + "}";
}

// Characters with their count in the next argument.
void ShowCounted(std::string& line, const TracedArg& a) {
  const char* t = a.call.As<const char>(a.i);
  if (!t) {
    line += "null";
    return;
  }
  AppendQuoted(line, t, a.i + 1 < a.call.count() ? a.call.Word(a.i + 1) : 0);
}

void ShowPath(std::string& line, const TracedArg& a) {
  const char* z = a.call.As<const char>(a.i);
  if (z) {
    AppendQuoted(line, z, std::strlen(z));
  } else {
    line += "null";
  }
}

void ShowVariable(std::string& line, const TracedArg& a) {
  line += "&" + a.variableBefore;
}

void ShowEvent(std::string& line, const TracedArg& a) {
  const auto* ev = a.call.As<EventRecord>(a.i);
  if (!ev) {
    line += "null";
    return;
  }
  line += "{type " + std::to_string(ev->eType);
  if (ev->eType == kControlSelectedEvent || ev->eType == kFormDeactivatedEvent) {
    line += ", word " + std::to_string(ev->eData);
  } else if (ev->eType >= kPenDownEvent && ev->eType <= kPenMoveEvent) {
    line += ", " + std::to_string(ev->ePenX) + ", " + std::to_string(ev->ePenY);
  } else if (ev->eType == kKeyDownEvent) {
    line += ", key " + std::to_string(ev->eKey);
  }
  line += "}";
}

void ShowControl(std::string& line, const TracedArg&) {
  line += "control";
}

void ShowFont(std::string& line, const TracedArg& a) {
  line += FontName(a.call.Pointer(a.i));
}

// How the trace shows each kind of argument (docs/trace-format.md), one entry a kind.
struct ArgShown {
  ops::Arg kind;
  void (*show)(std::string& line, const TracedArg& a);
};
constexpr ArgShown kArgsShown[] = {
    {ops::Arg::kWord, ShowWord},         {ops::Arg::kSigned, ShowSigned},
    {ops::Arg::kByte, ShowByte},         {ops::Arg::kStatus, ShowStatus},
    {ops::Arg::kRect, ShowRect},         {ops::Arg::kText, ShowText},
    {ops::Arg::kCounted, ShowCounted},   {ops::Arg::kPath, ShowPath},
    {ops::Arg::kVariable, ShowVariable}, {ops::Arg::kEvent, ShowEvent},
    {ops::Arg::kControl, ShowControl},   {ops::Arg::kFont, ShowFont},
};

// How the trace shows each kind of result, after " -> " (nothing for an operation without one).
struct ResultShown {
  ops::Result kind;
  std::string (*show)(const machine::FarResult& result);
};
constexpr ResultShown kResultsShown[] = {
    {ops::Result::kWord, [](const machine::FarResult& r) { return std::to_string(r.ax); }},
    {ops::Result::kSigned,
     [](const machine::FarResult& r) { return std::to_string(static_cast<int16_t>(r.ax)); }},
    {ops::Result::kByte,
     [](const machine::FarResult& r) { return std::to_string(static_cast<uint8_t>(r.ax)); }},
    {ops::Result::kFont,
     [](const machine::FarResult& r) { return std::string(FontName(r.pointer)); }},
    // A resource is shown like a font that is not the system font.
    {ops::Result::kPointer,
     [](const machine::FarResult& r) { return std::string(r.pointer ? "font" : "null"); }},
};

}  // namespace

std::string TraceVariableBefore(const ops::OperationInfo& info, const Call& call) {
  std::string before;
  for (size_t i = 0; i < info.argCount && i < call.count(); ++i) {
    if (info.args[i].kind == ops::Arg::kVariable) {
      auto* h = call.As<uint16_t>(i);
      before = h ? std::to_string(*h) : "null";
    }
  }
  return before;
}

std::string TraceLine(const ops::OperationInfo& info, const Call& call,
                      const std::string& variableBefore, const machine::FarResult& result) {
  std::string line = info.name;
  line += '(';
  for (size_t i = 0; i < info.argCount && i < call.count(); ++i) {
    if (i > 0) line += ", ";
    for (const ArgShown& shown : kArgsShown) {
      if (shown.kind == info.args[i].kind) shown.show(line, TracedArg{call, i, variableBefore});
    }
  }
  line += ')';
  for (const ResultShown& shown : kResultsShown) {
    if (shown.kind == info.result) line += " -> " + shown.show(result);
  }
  return line;
}

}  // namespace penlib
