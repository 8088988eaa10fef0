// Reading one visit log line: the JSON is parsed event by event (nlohmann's SAX interface, which
// holds no document), and each event lands in the visit's field it belongs to, checked for its
// type and range on the way. Nothing of the line is kept beyond the visit's own fields.
#include "tools/visits/visit_line.h"

#include <array>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace visits {

const Page kPages[] = {
    {"intro", "Left or right hand"},
    {"instructions", "Bill of Fare"},
    {"entree", "Main Course Selections"},
    {"chicken", "Chicken Dishes"},
    {"seafood", "Fish Dishes"},
    {"beef", "Beef Dishes"},
    {"extras", "Soup, Salad, Dessert & Beverage"},
    {"nutrition", "Nutritional analysis"},
    {"check", "The check"},
    {"closing", "Closing words"},
    {"final", "Last page"},
};
const int kPageCount = static_cast<int>(std::size(kPages));

int PageIndex(std::string_view id) {
  for (int i = 0; i < kPageCount; ++i) {
    if (id == kPages[i].id) return i;
  }
  return -1;
}

int64_t ParseAmount(std::string_view t) {
  // Digits with thousands commas, then a point and two digits: what the check draws.
  size_t point = t.find('.');
  if (point == std::string_view::npos || t.size() - point != 3 || point == 0) return -1;
  int64_t cents = 0;
  int digits = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (i == point) continue;
    if (c == ',' && i < point && i > 0) continue;
    if (c < '0' || c > '9') return -1;
    if (++digits > 15) return -1;
    cents = cents * 10 + (c - '0');
  }
  return cents;
}

namespace {

bool Digits(std::string_view t, size_t at, size_t n, int& value) {
  value = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    value = value * 10 + (t[i] - '0');
  }
  return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

int64_t ParseUtcTime(std::string_view t) {
  if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':' || t[19] != 'Z') {
    return -1;
  }
  int y, mo, d, h, mi, s;
  if (!Digits(t, 0, 4, y) || !Digits(t, 5, 2, mo) || !Digits(t, 8, 2, d) || !Digits(t, 11, 2, h) ||
      !Digits(t, 14, 2, mi) || !Digits(t, 17, 2, s)) {
    return -1;
  }
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > kMonthDays[mo - 1] ||
      (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 || s > 59) {
    return -1;
  }
  return DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 +
         mi * 60 + s;
}

namespace {

using nlohmann::json;

// Where a value stands: in which object or array, under which member.
enum class Where : uint8_t {
  kOutside,  // before the line's object
  kVisit,    // the line's object
  kPages,
  kPage,
  kOrder,
  kDishes,
  kDish,
  kHandwriting,
  kNotices,
  kSkip,  // inside a member the reader does not know
};

// The members the reader knows, each with the place it may stand.
enum class Member : uint8_t {
  kNone,
  kStart,
  kEnd,
  kMs,
  kEnded,
  kSignal,
  kExit,
  kAttract,
  kInputs,
  kPages,
  kOrder,
  kHandwriting,
  kNotices,
  kCalculator,
  kStand,
  kHand,
  kFirstInputMs,
  kLastInputMs,
  kPageName,
  kPageMs,
  kDishes,
  kSubtotal,
  kTax,
  kTip,
  kTotal,
  kDishName,
  kDishPrice,
  kTaken,
  kDeclined,
};

struct KnownMember {
  Where where;
  std::string_view key;
  Member member;
  const char* path;  // as a message names it
};

constexpr KnownMember kMembers[] = {
    {Where::kVisit, "start", Member::kStart, "start"},
    {Where::kVisit, "end", Member::kEnd, "end"},
    {Where::kVisit, "ms", Member::kMs, "ms"},
    {Where::kVisit, "ended", Member::kEnded, "ended"},
    {Where::kVisit, "signal", Member::kSignal, "signal"},
    {Where::kVisit, "exit", Member::kExit, "exit"},
    {Where::kVisit, "attract", Member::kAttract, "attract"},
    {Where::kVisit, "inputs", Member::kInputs, "inputs"},
    {Where::kVisit, "pages", Member::kPages, "pages"},
    {Where::kVisit, "order", Member::kOrder, "order"},
    {Where::kVisit, "handwriting", Member::kHandwriting, "handwriting"},
    {Where::kVisit, "notices", Member::kNotices, "notices"},
    {Where::kVisit, "calculator", Member::kCalculator, "calculator"},
    {Where::kVisit, "stand", Member::kStand, "stand"},
    {Where::kVisit, "hand", Member::kHand, "hand"},
    {Where::kVisit, "firstInputMs", Member::kFirstInputMs, "firstInputMs"},
    {Where::kVisit, "lastInputMs", Member::kLastInputMs, "lastInputMs"},
    {Where::kPage, "page", Member::kPageName, "pages[].page"},
    {Where::kPage, "ms", Member::kPageMs, "pages[].ms"},
    {Where::kOrder, "dishes", Member::kDishes, "order.dishes"},
    {Where::kOrder, "subtotal", Member::kSubtotal, "order.subtotal"},
    {Where::kOrder, "tax", Member::kTax, "order.tax"},
    {Where::kOrder, "tip", Member::kTip, "order.tip"},
    {Where::kOrder, "total", Member::kTotal, "order.total"},
    {Where::kDish, "dish", Member::kDishName, "order.dishes[].dish"},
    {Where::kDish, "price", Member::kDishPrice, "order.dishes[].price"},
    {Where::kHandwriting, "taken", Member::kTaken, "handwriting.taken"},
    {Where::kHandwriting, "declined", Member::kDeclined, "handwriting.declined"},
};
static_assert(std::size(kMembers) < 64, "a frame's seen mask has 64 bits");

constexpr uint64_t kMaxMs = std::numeric_limits<uint32_t>::max();  // the backend's clock
constexpr uint64_t kMaxCount = std::numeric_limits<int32_t>::max();

// The events of one line's JSON, put into a visit.
class VisitEvents {
 public:
  explicit VisitEvents(Visit& visit) : v_(visit) {}

  const std::string& why() const { return why_; }
  bool Complete() {
    if (!sawEnded_) return Fail("no \"ended\": not a visit's line");
    return true;
  }

  // nlohmann's SAX interface.
  bool null() { return Scalar("null"); }
  bool boolean(bool b) {
    int k = Slot();
    if (k < 0) return k == kSkipped || NotInArray("true or false");
    if (kMembers[k].member != Member::kAttract) return WrongType(k);
    v_.attract = b;
    return true;
  }
  bool number_integer(json::number_integer_t n) {
    // Only negative whole numbers come here; every count and time is from 0 up.
    return Number(static_cast<uint64_t>(0), n < 0, false);
  }
  bool number_unsigned(json::number_unsigned_t n) { return Number(n, false, false); }
  bool number_float(json::number_float_t, const json::string_t&) { return Number(0, false, true); }
  bool string(json::string_t& s) {
    int k = Slot();
    if (k < 0) {
      if (k == kSkipped) return true;
      if (Top() == Where::kNotices) {
        v_.notices.push_back(s);
        return true;
      }
      return NotInArray("a text");
    }
    switch (kMembers[k].member) {
      case Member::kStart:
      case Member::kEnd:
        return Time(k, s);
      case Member::kEnded:
        if (s.empty() || s.size() > kMaxNameBytes || !Printable(s)) {
          return Fail(Quoted(k) + " is not a visit's ending");
        }
        v_.ended = s;
        sawEnded_ = true;
        return true;
      case Member::kStand:
      case Member::kDishName:
        return Name(k, s);
      case Member::kHand:
        if (s != "left" && s != "right")
          return Fail(Quoted(k) + " is neither \"left\" nor \"right\"");
        v_.hand = s;
        return true;
      case Member::kPageName:
        v_.pages.push_back(s);
        return true;
      case Member::kSubtotal:
      case Member::kTax:
      case Member::kTip:
      case Member::kTotal:
      case Member::kDishPrice:
        return Amount(k, s);
      default:
        return WrongType(k);
    }
  }
  bool binary(json::binary_t&) { return Fail("binary data"); }
  bool start_object(std::size_t) { return Open(true); }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_array() { return Close(); }
  bool key(json::string_t& k) {
    Frame& f = frames_.back();
    f.key = -1;
    if (f.where == Where::kSkip) return true;
    for (int i = 0; i < static_cast<int>(std::size(kMembers)); ++i) {
      if (kMembers[i].key.size() == k.size() && kMembers[i].where == f.where &&
          std::memcmp(kMembers[i].key.data(), k.data(), k.size()) == 0) {
        uint64_t bit = uint64_t{1} << i;
        if (f.seen & bit) return Fail(Quoted(i) + " is given twice");
        f.seen |= bit;
        f.key = i;
        return true;
      }
    }
    return true;  // a member this reader does not know: passed over
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
    // "[json.exception.out_of_range.406] number overflow parsing '1e400'"
    std::string what = ex.what();
    size_t column = what.find("column ");
    size_t bracket = what.find("] ");
    bool range = what.find("out_of_range") != std::string::npos && bracket != std::string::npos;
    std::string said = column != std::string::npos    ? what.substr(column)
                       : bracket != std::string::npos ? what.substr(bracket + 2)
                                                      : what;
    // The parser quotes what it read last, which may be a whole long token of any bytes: the
    // message stays one short line of plain characters.
    if (said.size() > kMaxSaid) said = said.substr(0, kMaxSaid) + "...";
    for (char& c : said) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    }
    why_ = (range ? "a number too large to read (" : "not JSON (") + said + ")";
    return false;
  }

 private:
  static constexpr size_t kMaxSaid = 160;  // of the parser's own message
  static constexpr int kSkipped = -2;      // inside an unknown member
  static constexpr int kNoMember = -1;

  struct Frame {
    Where where;
    bool object;
    int key = -1;
    uint64_t seen = 0;
  };

  Where Top() const { return frames_.empty() ? Where::kOutside : frames_.back().where; }

  // The known member the next value is for; kSkipped inside (or for) an unknown one, kNoMember
  // for an array's item.
  int Slot() const {
    if (frames_.empty()) return kNoMember;
    const Frame& f = frames_.back();
    if (f.where == Where::kSkip) return kSkipped;
    if (!f.object) return kNoMember;
    return f.key < 0 ? kSkipped : f.key;
  }

  static bool Printable(const std::string& s) {
    for (char c : s) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
  }

  static std::string Quoted(int k) { return std::string("\"") + kMembers[k].path + "\""; }

  bool Fail(std::string why) {
    why_ = std::move(why);
    return false;
  }
  bool WrongType(int k) {
    switch (kMembers[k].member) {
      case Member::kAttract:
        return Fail(Quoted(k) + " is not true or false");
      case Member::kPages:
      case Member::kNotices:
      case Member::kDishes:
        return Fail(Quoted(k) + " is not a list");
      case Member::kOrder:
      case Member::kHandwriting:
        return Fail(Quoted(k) + " is not an object");
      case Member::kMs:
      case Member::kInputs:
      case Member::kCalculator:
      case Member::kSignal:
      case Member::kExit:
      case Member::kFirstInputMs:
      case Member::kLastInputMs:
      case Member::kPageMs:
      case Member::kTaken:
      case Member::kDeclined:
        return Fail(Quoted(k) + " is not a whole number from 0 to " + std::to_string(Limit(k)));
      default:
        return Fail(Quoted(k) + " is not a text");
    }
  }
  bool NotInArray(const char* what) {
    switch (Top()) {
      case Where::kOutside:
        return Fail("not a visit's line: the line is not a JSON object");
      case Where::kPages:
        return Fail(std::string("\"pages\" holds ") + what + ", not a page");
      case Where::kDishes:
        return Fail(std::string("\"order.dishes\" holds ") + what + ", not a dish");
      case Where::kNotices:
        return Fail(std::string("\"notices\" holds ") + what + ", not a page's name");
      default:
        return Fail(std::string("unexpected ") + what);
    }
  }
  bool Scalar(const char* what) {
    int k = Slot();
    if (k == kSkipped) return true;
    if (k == kNoMember) return NotInArray(what);
    return WrongType(k);
  }

  // The texts of the members that hold one: a time, a name, an amount.
  bool Time(int k, const std::string& s) {
    int64_t t = ParseUtcTime(s);
    if (t < 0) return Fail(Quoted(k) + " is not a time of the form 2026-03-14T09:00:05Z");
    (kMembers[k].member == Member::kStart ? v_.start : v_.end) = t;
    return true;
  }
  bool Name(int k, const std::string& s) {
    if (s.empty() || s.size() > kMaxNameBytes || !Printable(s)) {
      return Fail(Quoted(k) + " is not a name of 1 to " + std::to_string(kMaxNameBytes) +
                  " bytes without control characters");
    }
    if (kMembers[k].member == Member::kStand) {
      v_.stand = s;
    } else {
      v_.dishes.push_back(s);
    }
    return true;
  }
  bool Amount(int k, const std::string& s) {
    int64_t cents = s.empty() ? -1 : ParseAmount(s);
    if (!s.empty() && cents < 0) return Fail(Quoted(k) + " is not an amount such as 12.50");
    Member m = kMembers[k].member;
    if (m == Member::kSubtotal) v_.subtotalCents = cents;
    if (m == Member::kTax) v_.taxCents = cents;
    if (m == Member::kTip) v_.tipCents = cents;
    if (m == Member::kTotal) {
      v_.totalCents = cents;
      v_.total = s;
    }
    return true;
  }

  static uint64_t Limit(int k) {
    switch (kMembers[k].member) {
      case Member::kSignal:
      case Member::kExit:
        return 255;
      case Member::kInputs:
      case Member::kCalculator:
      case Member::kTaken:
      case Member::kDeclined:
        return kMaxCount;
      default:
        return kMaxMs;
    }
  }

  bool Number(uint64_t n, bool negative, bool notWhole) {
    int k = Slot();
    if (k == kSkipped) return true;
    if (k == kNoMember) return NotInArray("a number");
    if (negative || notWhole || n > Limit(k)) return WrongType(k);
    switch (kMembers[k].member) {
      case Member::kMs:
        v_.ms = static_cast<long>(n);
        return true;
      case Member::kInputs:
        v_.inputs = static_cast<long>(n);
        return true;
      case Member::kCalculator:
        v_.calculator = static_cast<long>(n);
        return true;
      case Member::kSignal:
        v_.signal = static_cast<int>(n);
        return true;
      case Member::kExit:
        v_.exit = static_cast<int>(n);
        return true;
      case Member::kFirstInputMs:
        v_.firstInputMs = static_cast<int64_t>(n);
        return true;
      case Member::kLastInputMs:
        v_.lastInputMs = static_cast<int64_t>(n);
        return true;
      case Member::kTaken:
        v_.taken = static_cast<int>(n);
        return true;
      case Member::kDeclined:
        v_.declined = static_cast<int>(n);
        return true;
      case Member::kPageMs:
        return true;  // a page's time is not summed up
      default:
        return WrongType(k);
    }
  }

  bool Open(bool object) {
    Where where = Where::kSkip;
    if (frames_.empty()) {
      if (!object) return Fail("not a visit's line: the line is not a JSON object");
      where = Where::kVisit;
    } else {
      int k = Slot();
      if (k == kNoMember) {
        Where top = Top();
        if (object && top == Where::kPages) {
          where = Where::kPage;
        } else if (object && top == Where::kDishes) {
          where = Where::kDish;
        } else {
          return NotInArray(object ? "an object" : "a list");
        }
      } else if (k >= 0) {
        Member m = kMembers[k].member;
        if (!object && m == Member::kPages) {
          where = Where::kPages;
        } else if (!object && m == Member::kNotices) {
          where = Where::kNotices;
        } else if (!object && m == Member::kDishes) {
          where = Where::kDishes;
        } else if (object && m == Member::kOrder) {
          where = Where::kOrder;
        } else if (object && m == Member::kHandwriting) {
          where = Where::kHandwriting;
        } else {
          return WrongType(k);
        }
      }
    }
    frames_.push_back({where, object});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return true;
  }

  Visit& v_;
  std::vector<Frame> frames_;
  std::string why_;
  bool sawEnded_ = false;
};

void Clear(Visit& v) {
  // The lists keep their room from the line before.
  v.ended.clear();
  v.attract = false;
  v.inputs = v.ms = 0;
  v.pages.clear();
  v.taken = v.declined = 0;
  v.total.clear();
  v.stand.clear();
  v.start = v.end = -1;
  v.signal = v.exit = -1;
  v.firstInputMs = v.lastInputMs = -1;
  v.hand.clear();
  v.dishes.clear();
  v.subtotalCents = v.taxCents = v.tipCents = v.totalCents = -1;
  v.notices.clear();
  v.calculator = 0;
}

}  // namespace

bool ParseVisit(std::string_view line, Visit& visit, std::string& why) {
  if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  Clear(visit);
  if (size_t nul = line.find('\0'); nul != std::string_view::npos) {
    why = "not text (a NUL byte at column " + std::to_string(nul + 1) + ")";
    return false;
  }
  VisitEvents events(visit);
  bool read = json::sax_parse(line.begin(), line.end(), &events) && events.Complete();
  if (!read) {
    why = events.why().empty() ? "not a visit's line" : events.why();
    Clear(visit);
  }
  return read;
}

bool ParseVisit(const std::string& line, Visit& visit) {
  std::string why;
  return ParseVisit(std::string_view(line), visit, why);
}

}  // namespace visits
