// One line of a stand's visit log (`cafe-orsa --visit-log`), read strictly: a JSON object whose
// known members have the types and ranges the host writes. Members the reader does not know
// are passed over, so newer lines stay readable; a member it knows with another type, a number
// out of its range or a duplicated member refuses the line with a reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace visits {

// The pages of the demonstration in the order a visit meets them, as the log names them, and
// as a visitor sees them (each page's heading, or what it is).
struct Page {
  const char* id;
  const char* shown;
};
extern const Page kPages[];
extern const int kPageCount;
// The index of a page in kPages, or -1.
int PageIndex(std::string_view id);

// The longest stand or dish name a line may give, in bytes.
constexpr size_t kMaxNameBytes = 64;

// One visit, as read from its log line. Amounts are in cents, times in milliseconds; -1 where
// the line does not tell (older lines have no stand, hand or touch times).
struct Visit {
  std::string ended;
  bool attract = false;
  long inputs = 0;
  long ms = 0;
  std::vector<std::string> pages;  // in the order reached
  int taken = 0, declined = 0;
  std::string total;  // the check's total as shown, empty when the check was not reached

  std::string stand;   // empty: the line does not name it
  int64_t start = -1;  // seconds since 1970 (UTC)
  int64_t end = -1;
  int signal = -1, exit = -1;  // how a crash or the run's end came
  int64_t firstInputMs = -1;   // from the visit's start to its first and last input
  int64_t lastInputMs = -1;
  std::string hand;  // "left", "right", or empty
  std::vector<std::string> dishes;
  int64_t subtotalCents = -1, taxCents = -1, tipCents = -1, totalCents = -1;
  std::vector<std::string> notices;  // the page of each notice opened
  long calculator = 0;
};

// Reads one log line (without its line end; a byte-order mark in front is passed over). False
// when it is not a visit's line, with the reason in `why` ("not JSON: ...", "\"ms\" is not a
// whole number from 0 to 4294967295", ...).
bool ParseVisit(std::string_view line, Visit& visit, std::string& why);
bool ParseVisit(const std::string& line, Visit& visit);

// An amount as the check shows it ("1,234.50", "0.75") in cents; -1 when it is not one.
int64_t ParseAmount(std::string_view text);
// "YYYY-MM-DDTHH:MM:SSZ" in seconds since 1970; -1 when it is not one.
int64_t ParseUtcTime(std::string_view text);

}  // namespace visits
