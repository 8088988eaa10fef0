// Summing up visit logs: a minimal JSON reader for one log line, the counts gathered visit by
// visit with the median stay, and the outputs (the text table, the chart's data and the gnuplot
// program that draws it). Called by the visits tool, the kiosk soak bench and the visit log tests.
#include "tools/visits/visits_summary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace visits {

// The order here is that of the table's rows, the chart's bars and the indexes of
// Summary::reached. Names must match the log's "page" texts exactly; a page that is not listed is
// not counted.
const char* const kPages[] = {"intro",  "instructions", "entree", "chicken", "seafood", "beef",
                              "extras", "nutrition",    "check",  "closing", "final"};
const int kPageCount = static_cast<int>(std::size(kPages));

namespace {

// A JSON value, as much of it as the log needs.
struct Value {
  // Only the field that belongs to the kind is filled and the others keep their defaults.
  // ParseVisit leans on this: a field of the wrong type reads as 0, false or empty instead of
  // failing the line.
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;

  // Returns the first member of that name if there are several. A value that is no object has no
  // members and gives null, so callers can ask without checking the kind. The pointer is valid
  // only as long as this value is unchanged.
  const Value* Get(const std::string& key) const {
    for (const auto& m : members) {
      if (m.first == key) return &m.second;
    }
    return nullptr;
  }
};

// Recursive descent with one position, i_, that only moves forward. The first mismatch returns
// false all the way up, and the value may then be half filled. The text is held by reference and
// must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  // Demands that nothing but white space follows the value, so a line with two objects run
  // together is refused.
  bool Document(Value& v) {
    if (!Parse(v, 0)) return false;
    Space();
    return i_ == s_.size();
  }

 private:
  // Limits the recursion, so that a line of endless brackets cannot exhaust the stack. The
  // outermost value has depth 0, so 33 nested arrays pass and a 34th fails.
  static constexpr int kMaxDepth = 32;

  void Space() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  // Skips white space first, and on a mismatch has consumed nothing else, so it also serves to
  // test for an optional comma or closing bracket.
  bool Eat(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // Does not look at what follows the word: in "truex" it takes "true", and the x then fails in
  // the caller, which expects a comma, a bracket or the end.
  bool Word(const char* w) {
    size_t n = std::char_traits<char>::length(w);
    if (s_.compare(i_, n, w) != 0) return false;
    i_ += n;
    return true;
  }
  // Appends to out, so it must be passed in empty. A text that ends before the closing quote is a
  // failure, which is how a line cut off inside a string is noticed.
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '"') return true;
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
      // text would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return false;
      char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          // All four digits must be there before any is read.
          if (i_ + 4 > s_.size()) return false;
          unsigned code = 0;
          for (int k = 0; k < 4; ++k) {
            char h = s_[i_++];
            if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
            code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                         ? h - '0'
                                                         : std::tolower(h) - 'a' + 10);
          }
          out += code < 0x80 ? static_cast<char>(code) : '?';
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  // Chooses by the first character after white space. What is no object, array, string or known
  // word is tried as a number. Expects v to be newly made, as it adds to its lists and text.
  bool Parse(Value& v, int depth) {
    if (depth > kMaxDepth) return false;
    Space();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    if (c == '{') {
      ++i_;
      v.kind = Value::Kind::kObject;
      // The empty object needs its own test because the loop below demands a member each time
      // round; for the same reason a comma before the closing brace is refused. Arrays work the
      // same way.
      if (Eat('}')) return true;
      do {
        std::string key;
        Value member;
        if (!String(key) || !Eat(':') || !Parse(member, depth + 1)) return false;
        v.members.emplace_back(std::move(key), std::move(member));
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++i_;
      v.kind = Value::Kind::kArray;
      if (Eat(']')) return true;
      do {
        Value item;
        if (!Parse(item, depth + 1)) return false;
        v.items.push_back(std::move(item));
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') {
      v.kind = Value::Kind::kString;
      return String(v.text);
    }
    if (Word("true") || Word("false")) {
      v.kind = Value::Kind::kBool;
      // Tells the two words apart by the last two characters consumed: "true" ends in "ue",
      // "false" in "se".
      v.boolean = s_[i_ - 1] == 'e' && s_[i_ - 2] == 'u';
      return true;
    }
    // The kind needs no setting, as a new value is already null.
    if (Word("null")) return true;
    const char* start = s_.c_str() + i_;
    char* end = nullptr;
    v.number = std::strtod(start, &end);
    // strtod took nothing, so this is no value at all. Without this test it would pass as the
    // number 0.
    if (end == start) return false;
    v.kind = Value::Kind::kNumber;
    i_ += static_cast<size_t>(end - start);
    return true;
  }

  const std::string& s_;
  size_t i_ = 0;
};

// Rounds before it splits into minutes, so 59.6 becomes "1m 00s" and not "60s"; 125 gives "2m
// 05s".
std::string Duration(double seconds) {
  long s = std::lround(seconds);
  char buf[32];
  if (s >= 60) {
    std::snprintf(buf, sizeof buf, "%ldm %02lds", s / 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%lds", s);
  }
  return buf;
}

// The dash stands for "nothing to divide by", as opposed to a true 0%. Rounds to whole per cent: 2
// of 3 is 67%.
std::string Percent(long part, long whole) {
  if (whole <= 0) return "-";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%ld%%",
                std::lround(100.0 * static_cast<double>(part) / static_cast<double>(whole)));
  return buf;
}

// The widths are minimums, so a longer name pushes the columns to the right, and snprintf cuts the
// row at 159 characters. Blanks left by an empty last column are trimmed.
std::string Row(const std::string& name, const std::string& value, const std::string& extra = {}) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "  %-24s %10s  %s", name.c_str(), value.c_str(), extra.c_str());
  std::string line = buf;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

}  // namespace

bool ParseVisit(const std::string& line, Visit& visit) {
  Value v;
  if (!Reader(line).Document(v) || v.kind != Value::Kind::kObject) return false;
  const Value* ended = v.Get("ended");
  // "ended" is the one field a line must have. Until this point visit is untouched, so a refused
  // line leaves the caller's value as it was.
  if (!ended || ended->kind != Value::Kind::kString) return false;
  // Clears what an earlier line may have left, since the fields below are set only when present.
  visit = Visit{};
  visit.ended = ended->text;
  if (const Value* a = v.Get("attract")) visit.attract = a->boolean;
  if (const Value* n = v.Get("inputs")) visit.inputs = static_cast<long>(n->number);
  if (const Value* n = v.Get("ms")) visit.ms = static_cast<long>(n->number);
  if (const Value* pages = v.Get("pages")) {
    for (const Value& p : pages->items) {
      if (const Value* name = p.Get("page")) visit.pages.push_back(name->text);
    }
  }
  if (const Value* h = v.Get("handwriting")) {
    if (const Value* n = h->Get("taken")) visit.taken = static_cast<int>(n->number);
    if (const Value* n = h->Get("declined")) visit.declined = static_cast<int>(n->number);
  }
  if (const Value* order = v.Get("order")) {
    // The total counts only as text: a JSON number here leaves it empty, and Add then sees no
    // total.
    if (const Value* t = order->Get("total")) visit.total = t->text;
  }
  return true;
}

// Puts each visit in exactly one of three groups, so visits is the sum of attract, untouched and
// byVisitors. Endings and crashes are counted before the split and cover all three; pages,
// hand-writing and totals cover visitors only.
void Add(Summary& s, const Visit& v) {
  if (s.reached.empty()) s.reached.assign(static_cast<size_t>(kPageCount), 0);
  ++s.visits;
  ++s.endings[v.ended];
  if (v.ended == "crash" || v.ended == "hung") ++s.crashes;
  if (v.attract) {
    ++s.attract;
    return;
  }
  if (v.inputs == 0) {
    ++s.untouched;
    return;
  }
  ++s.byVisitors;
  for (int i = 0; i < kPageCount; ++i) {
    // Asks whether the page occurs at all, so a visitor who returns to it three times still counts
    // once.
    if (std::find(v.pages.begin(), v.pages.end(), kPages[i]) != v.pages.end()) {
      ++s.reached[static_cast<size_t>(i)];
    }
  }
  s.taken += v.taken;
  s.declined += v.declined;
  if (!v.total.empty()) ++s.checks;
}

// Takes its own copy of the times because it sorts them.
void Finish(Summary& s, std::vector<long> visitorMs) {
  // Add has sized this already unless there was no visit; the outputs index it for each page
  // either way.
  if (s.reached.empty()) s.reached.assign(static_cast<size_t>(kPageCount), 0);
  if (visitorMs.empty()) return;
  std::sort(visitorMs.begin(), visitorMs.end());
  size_t n = visitorMs.size();
  // With an even count it is the mean of the middle two: 1000, 3000, 8000 and 10000 ms give 5500,
  // so 5.5 seconds. With three values it is the one at index 1.
  double median =
      n % 2
          ? static_cast<double>(visitorMs[n / 2])
          : (static_cast<double>(visitorMs[n / 2 - 1]) + static_cast<double>(visitorMs[n / 2])) / 2;
  s.medianSeconds = median / 1000;
}

// Needs a summary that has been through Finish, as it indexes reached without checking its size.
std::string Table(const Summary& s) {
  std::string t = "Visits\n";
  t += Row("all", std::to_string(s.visits));
  t += Row("by visitors", std::to_string(s.byVisitors));
  t += Row("attract loop plays", std::to_string(s.attract));
  t += Row("nobody touched", std::to_string(s.untouched));
  t += Row("median visit (visitors)", s.byVisitors ? Duration(s.medianSeconds) : "-");
  t += Row("reached a total", std::to_string(s.checks), Percent(s.checks, s.byVisitors));
  t += "How visits ended\n";
  for (const auto& [ending, count] : s.endings) t += Row(ending, std::to_string(count));
  t += "Pages reached by visitors\n";
  for (int i = 0; i < kPageCount; ++i) {
    long n = s.reached[static_cast<size_t>(i)];
    t += Row(kPages[i], std::to_string(n), Percent(n, s.byVisitors));
  }
  t += "Hand-writing\n";
  // The share is of all entries, not of visits: 3 taken and 1 declined show 75%.
  t += Row("entries taken", std::to_string(s.taken), Percent(s.taken, s.taken + s.declined));
  t += Row("entries declined", std::to_string(s.declined));
  t += "Failures\n";
  t += Row("crashed or hung visits", std::to_string(s.crashes));
  if (s.unreadable) t += Row("lines not read", std::to_string(s.unreadable));
  return t;
}

// One line for each page, such as "4 seafood 12". gnuplot splits at blanks and the program below
// picks columns by number, so page names must hold no blank and the column order must stay.
std::string DataFile(const Summary& s) {
  std::string d;
  for (int i = 0; i < kPageCount; ++i) {
    d += std::to_string(i) + " " + kPages[i] + " " +
         std::to_string(s.reached[static_cast<size_t>(i)]) + "\n";
  }
  return d;
}

std::string GnuplotProgram(const Summary& s, const std::string& data, const std::string& chart) {
  // Inside gnuplot's single quotes only the quote itself is special, and it is written twice:
  // bob's.png becomes 'bob''s.png'.
  auto quoted = [](const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
  };
  std::string title = std::to_string(s.byVisitors) + " visits by visitors, median " +
                      (s.byVisitors ? Duration(s.medianSeconds) : std::string("-")) +
                      "; hand-writing " + Percent(s.taken, s.taken + s.declined) + " taken; " +
                      std::to_string(s.crashes) + " crashed";
  // Column 1 places the bar, 3 is its height and 2 its label. The empty file name in the second
  // plot means the same data again, now to write each count just above its bar.
  return "set terminal pngcairo size 1000,560 font 'sans,11'\n"
         "set output " +
         quoted(chart) +
         "\n"
         "set title " +
         quoted("Pages reached: " + title) +
         "\n"
         "set style fill solid 0.8 border -1\n"
         "set boxwidth 0.7\n"
         "set yrange [0:*]\n"
         "set ylabel 'visits'\n"
         "set xtics rotate by -35 nomirror\n"
         "set grid ytics\n"
         "unset key\n"
         "plot " +
         quoted(data) +
         " using 1:3:xticlabels(2) with boxes lc rgb '#3a6ea5', '' using 1:3:3 with labels offset "
         "0,0.7\n";
}

}  // namespace visits
