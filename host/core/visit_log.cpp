// Building a visit's log line: the call observer turns the library's calls, read by their
// arguments' names, into notes (the forms shown, named by resource id, the notices, the check as
// drawn), the observed backend adds the entries taken or declined, and the visit record writes
// them with the times as JSON. Used by main and the visits loop, and by the kiosk soak bench.
#include "host/core/visit_log.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "formats/operations.h"
#include "host/core/run_end.h"

namespace {

// The program's forms by the resource ids their sources give them.
struct FormName {
  unsigned id;
  const char* name;
};
constexpr FormName kForms[] = {
    {0x801D, "intro"},   {0x802C, "instructions"}, {0x8022, "entree"},     {0x8011, "chicken"},
    {0x8017, "seafood"}, {0x800B, "beef"},         {0x802E, "extras"},     {0x8027, "nutrition"},
    {0x8042, "check"},   {0x8040, "closing"},      {0x804A, "calculator"}, {0x804C, "final"},
};

const char* FormNameOf(unsigned id) {
  for (const FormName& f : kForms) {
    if (f.id == id) return f.name;
  }
  return nullptr;
}

// The word and the address of the argument `name` of a performed call, by the list of
// operations (zero and null when the operation has no such argument).
penlib::CallArgument Argument(const penlib::PerformedCall& call, std::string_view name) {
  const ops::OperationInfo* info = ops::FindOperation(call.number);
  if (!info) return {};
  const size_t i = ops::ArgIndex(*info, name);
  return i < call.count ? call.args[i] : penlib::CallArgument{};
}

// An amount as the check writes it: digits, thousands commas and a point.
bool IsAmount(const std::string& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == ',' || c == '.';
  });
}

std::string Trim(const std::string& t) {
  size_t b = t.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

std::string JsonText(std::string_view t) {
  std::string out = "\"";
  for (char ch : t) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string IsoTime(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

int64_t WallSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The stand's name, set once at the start.
std::string standName = "stand";

}  // namespace

void SetStandName(const std::string& name) {
  standName = name;
}

const std::string& StandName() {
  return standName;
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "stand";
  return name;
}

std::string CallObserver::FieldName(uint16_t fieldId) {
  switch (fieldId) {
    case 0x8045:
      return "tip";
    case 0x8047:
      return "room";
    default:
      return "field " + std::to_string(fieldId);
  }
}

void CallObserver::Call(const penlib::PerformedCall& call) {
  using K = VisitNote::Kind;
  switch (static_cast<ops::Op>(call.number)) {
    case ops::Op::FrmInitForm:
      formOfHandle_[call.result] = Argument(call, "resourceId").word;
      break;
    case ops::Op::FrmDrawForm: {
      if ((Argument(call, "what").word & 0xFF) != 1) return;  // a part drawn again, not a page
      auto form = formOfHandle_.find(Argument(call, "form").word);
      const char* name = form == formOfHandle_.end() ? nullptr : FormNameOf(form->second);
      if (!name) return;
      if (std::string_view(name) == "calculator") {
        notes_.Note({K::kCalculator, {}});
        return;
      }
      onCheck_ = std::string_view(name) == "check";
      if (onCheck_) {
        readingCheck_ = true;
        checkTexts_.clear();
      }
      if (page_ != name) {
        page_ = name;
        notes_.Note({K::kPage, page_});
      }
      break;
    }
    case ops::Op::FrmSetActiveForm:
      if (readingCheck_) ReadCheck();
      readingCheck_ = false;
      break;
    case ops::Op::WinCreateWindow:
      notes_.Note({K::kNotice, page_});
      break;
    case ops::Op::WinDrawChars: {
      if (!onCheck_) return;
      const penlib::CallArgument chars = Argument(call, "text");
      if (!chars.pointer) return;
      std::string text =
          Trim(std::string(static_cast<const char*>(chars.pointer), Argument(call, "length").word));
      if (text.empty()) return;
      int y = static_cast<int16_t>(Argument(call, "y").word);
      if (readingCheck_) {
        checkTexts_.push_back({text, y});
      } else if (IsAmount(text) && (y == tipRow_ || y == totalRow_)) {
        // GRAND TOTAL works out the tip and the total again.
        notes_.Note({y == tipRow_ ? K::kTip : K::kTotal, text});
      }
      break;
    }
    default:
      break;
  }
}

void CallObserver::ReadCheck() {
  using K = VisitNote::Kind;
  // The check as drawn: rows of a dish and its price, then the rows of amounts alone
  // (subtotal, tax, tip, total) and the date.
  std::vector<int> rows;
  for (const Text& t : checkTexts_) {
    if (std::find(rows.begin(), rows.end(), t.y) == rows.end()) rows.push_back(t.y);
  }
  std::sort(rows.begin(), rows.end());
  notes_.Note({K::kCheck, {}});
  const K kAmountRows[] = {K::kSubtotal, K::kTax, K::kTip, K::kTotal};
  size_t amountRow = 0;
  for (int y : rows) {
    std::string name, amount;
    bool date = false;
    for (const Text& t : checkTexts_) {
      if (t.y != y) continue;
      if (t.text.find('/') != std::string::npos) {
        date = true;
      } else if (IsAmount(t.text)) {
        amount = t.text;  // the last one drawn in the row is what it shows
      } else {
        name = t.text;
      }
    }
    if (date || amount.empty()) continue;
    if (!name.empty()) {
      notes_.Note({K::kDish, name + "\t" + amount});
    } else if (amountRow < std::size(kAmountRows)) {
      if (kAmountRows[amountRow] == K::kTip) tipRow_ = y;
      if (kAmountRows[amountRow] == K::kTotal) totalRow_ = y;
      notes_.Note({kAmountRows[amountRow++], amount});
    }
  }
}

const char* VisitEndingName(VisitEnding ending) {
  switch (ending) {
    case VisitEnding::kQuit:
      return "quit";
    case VisitEnding::kIdle:
      return "idle reset";
    case VisitEnding::kAttract:
      return "attract loop";
    case VisitEnding::kAttractEnded:
      return "attract played";
    case VisitEnding::kAttractStopped:
      return "attract stopped";
    case VisitEnding::kCrash:
      return "crash";
    case VisitEnding::kHung:
      return "hung";
    case VisitEnding::kRunEnd:
      return "run end";
  }
  return "";
}

VisitRecord::VisitRecord(std::function<uint32_t()> clock, bool attract)
    : clock_(std::move(clock)), attract_(attract), startedAt_(WallSeconds()), start_(clock_()) {}

void VisitRecord::Note(const VisitNote& note) {
  using K = VisitNote::Kind;
  switch (note.kind) {
    case K::kPage:
      pages_.push_back({note.text, clock_()});
      break;
    case K::kNotice:
      notices_.push_back(note.text);
      break;
    case K::kCalculator:
      ++calculator_;
      break;
    case K::kCheck:
      dishes_.clear();
      subtotal_ = tax_ = tip_ = total_ = {};
      break;
    case K::kDish: {
      size_t tab = note.text.find('\t');
      dishes_.emplace_back(note.text.substr(0, tab),
                           tab == std::string::npos ? std::string() : note.text.substr(tab + 1));
      break;
    }
    case K::kSubtotal:
      subtotal_ = note.text;
      break;
    case K::kTax:
      tax_ = note.text;
      break;
    case K::kTip:
      tip_ = note.text;
      break;
    case K::kTotal:
      total_ = note.text;
      break;
    case K::kEntryTaken:
      ++taken_;
      break;
    case K::kEntryDeclined:
      ++declined_;
      break;
    case K::kHand:
      // A visit that chose left-hand mode at any time is a left-handed visitor's.
      if (note.text == "left") leftHand_ = true;
      break;
  }
}

void VisitRecord::CountInput() {
  uint32_t at = clock_() - start_;
  if (inputs_ == 0) firstInput_ = at;
  lastInput_ = at;
  ++inputs_;
}

std::string VisitRecord::Json(VisitEnding ending, int code) const {
  uint32_t now = clock_();
  std::string j =
      "{\"stand\":" + JsonText(standName) + ",\"start\":" + JsonText(IsoTime(startedAt_)) +
      ",\"end\":" + JsonText(IsoTime(WallSeconds())) + ",\"ms\":" + std::to_string(now - start_) +
      ",\"ended\":" + JsonText(VisitEndingName(ending));
  if (ending == VisitEnding::kCrash || ending == VisitEnding::kRunEnd) {
    if (code > 128) {
      j += ",\"signal\":" + std::to_string(code - 128);
    } else {
      j += ",\"exit\":" + std::to_string(code);
    }
  }
  j += ",\"attract\":" + std::string(attract_ ? "true" : "false");
  j += ",\"inputs\":" + std::to_string(inputs_);
  if (inputs_) {
    j += ",\"firstInputMs\":" + std::to_string(firstInput_) +
         ",\"lastInputMs\":" + std::to_string(lastInput_);
  }
  j += std::string(",\"hand\":") + (leftHand_ ? "\"left\"" : "\"right\"");
  j += ",\"pages\":[";
  for (size_t i = 0; i < pages_.size(); ++i) {
    uint32_t until = i + 1 < pages_.size() ? pages_[i + 1].at : now;
    if (i) j += ",";
    j += "{\"page\":" + JsonText(pages_[i].name) +
         ",\"ms\":" + std::to_string(until - pages_[i].at) + "}";
  }
  j += "],\"order\":{\"dishes\":[";
  for (size_t i = 0; i < dishes_.size(); ++i) {
    if (i) j += ",";
    j += "{\"dish\":" + JsonText(dishes_[i].first) + ",\"price\":" + JsonText(dishes_[i].second) +
         "}";
  }
  j += "],\"subtotal\":" + JsonText(subtotal_) + ",\"tax\":" + JsonText(tax_) +
       ",\"tip\":" + JsonText(tip_) + ",\"total\":" + JsonText(total_) + "}";
  j += ",\"handwriting\":{\"taken\":" + std::to_string(taken_) +
       ",\"declined\":" + std::to_string(declined_) + "}";
  j += ",\"notices\":[";
  for (size_t i = 0; i < notices_.size(); ++i) j += (i ? "," : "") + JsonText(notices_[i]);
  j += "],\"calculator\":" + std::to_string(calculator_) + "}";
  return j;
}

bool VisitLog::Write(const std::string& line) {
  file_.Append(line + "\n");
  if (file_.Flush()) return true;
  NoteOutputFailure("cannot write the visit log '" + file_.path() + "': " + file_.error());
  return false;
}

bool ObservedBackend::WaitInput(penlib::InputEvent& event, int timeoutMs) {
  if (beforeWait_) beforeWait_();
  bool got = inner_.WaitInput(event, timeoutMs);
  if (got && record_) record_->CountInput();
  return got;
}

void ObservedBackend::OrientationSet(int orientation) {
  inner_.OrientationSet(orientation);
  // 0 is the right hand's way, 2 the left's; 1 (portrait) is a notice's, not a hand's.
  if (notes_ && (orientation == 0 || orientation == 2)) {
    notes_->Note({VisitNote::Kind::kHand, orientation == 2 ? "left" : "right"});
  }
}

void ObservedBackend::NoteHandwritingEntry(uint16_t fieldId, bool taken) {
  if (!notes_) return;
  notes_->Note({taken ? VisitNote::Kind::kEntryTaken : VisitNote::Kind::kEntryDeclined,
                CallObserver::FieldName(fieldId)});
}
