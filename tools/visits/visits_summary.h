// Summing up a stand's visit logs (the lines `cafe-orsa --visit-log` writes): when the visits
// came, how far visitors went, how long they were busy, what they ordered, what they opened,
// which hand they chose, how hand-writing went for them, what failed; for all the logs together
// and for each stand. The figures take the same memory however many lines and however long.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/visits/visit_line.h"

namespace visits {

// Times counted in bins for their median: whole seconds up to an hour, minutes up to a day,
// hours beyond (the backend's clock goes to 49 days), so that a median takes a fixed room.
class Durations {
 public:
  void Add(int64_t ms);
  long count() const { return count_; }
  // The median in seconds (0 when there is none).
  double MedianSeconds() const;

 private:
  double Kth(long k) const;  // the k-th smallest, from 0, in seconds
  std::vector<uint32_t> bins_;
  long count_ = 0;
};

// The steps of a visit in their order: the pages every visit goes through to the end (a main
// course page is a choice beside the way, counted apart), then QUIT.
enum Step : int {
  kStepHand,
  kStepBillOfFare,
  kStepMainCourses,
  kStepExtras,
  kStepNutrition,
  kStepCheck,
  kStepClosing,
  kStepLastPage,
  kStepQuit,
  kStepCount
};
extern const char* const kStepNames[kStepCount];
// The main courses, alternatives of each other: their pages' indexes in kPages.
extern const int kMainCoursePages[3];

// How visits ended, in the order the summary lists them; others are counted as "other".
extern const char* const kEndings[];
extern const int kEndingCount;

// The figures of a set of visits: one stand's, or every stand's.
struct Figures {
  long visits = 0;
  long byVisitors = 0;            // visits with input that were not the attract loop
  long attract = 0;               // attract loop plays
  long untouched = 0;             // visits nobody touched (not the attract loop)
  std::vector<long> endings;      // for each of kEndings, and "other" last
  long crashes = 0;               // crashed and hung visits
  int64_t first = -1, last = -1;  // the first visit's start, the last one's end (seconds, UTC)

  // Of the visitors' visits:
  std::array<long, kStepCount> steps{};  // that went on to each step
  std::array<long, 3> mainCourses{};     // that opened each main course page
  std::vector<long> reached;             // for each of kPages: that showed it
  Durations length;                      // start to end
  Durations engaged;                     // first to last input, where the line tells it
  long checks = 0;                       // that reached a total on the check
  int64_t totalCents = 0;
  long dishCount = 0;
  long tipped = 0;  // checks with a tip
  int64_t tipCents = 0;
  double tipShare = 0;  // the tips' sum of tip / subtotal
  long tipShared = 0;
  long withNotice = 0, notices = 0;
  std::vector<long> noticesOn;  // for each of kPages: notices opened on it
  long withCalculator = 0, calculator = 0;
  long leftHand = 0, rightHand = 0;
  long taken = 0, declined = 0;
};

// The most stands, dishes and days the summary names; beyond them a visit is counted in the
// totals and under "other".
constexpr size_t kMaxStands = 256;
constexpr size_t kMaxDishes = 256;
constexpr size_t kMaxDays = 3660;

struct DayCount {
  long visits = 0, byVisitors = 0;
};

struct Summary {
  long lines = 0;
  long unreadable = 0;  // lines that are not a visit's
  Figures all;
  std::map<std::string, Figures> stands;  // by the stand each line names
  Figures otherStands;                    // the stands beyond kMaxStands
  std::map<std::string, long> dishes;     // checks that hold each dish
  long otherDishes = 0;
  std::map<int64_t, DayCount> days;  // by the day of the visit's start (local time)
  long otherDays = 0;
  std::array<long, 24> hours{};  // visitors' visits by the hour of their start (local time)
};

// Adds one visit; `stand` names it where the line does not.
void Add(Summary& s, const Visit& v, const std::string& stand);

// The step a visitor's visit went on to last, or -1 for none.
int LastStep(const Visit& v);
// Whether a visit counts as a visitor's.
bool ByVisitor(const Visit& v);
// The engaged time of a visit in ms, or -1 when its line does not tell it.
int64_t EngagedMs(const Visit& v);

// A UTC time on the local clock (TZ): the day (days since 1970 of the local date) and its
// parts. The zone's offset is looked up once for each quarter of an hour, the steps a zone's
// offset changes by, so that threads converting times do not queue for the C library's lock.
struct LocalTime {
  int64_t day = 0;
  int year = 1970, month = 1, mday = 1, weekday = 4;  // weekday 0 is Sunday
  int hour = 0, minute = 0, second = 0;
};
LocalTime ToLocal(int64_t utcSeconds);
// The same of a time counted on the local clock (seconds since 1970-01-01 00:00 local).
LocalTime Civil(int64_t localSeconds);

}  // namespace visits
