// Summing up visit logs visit by visit: each visit adds to the whole's figures and to its
// stand's, and to the counts by day, hour and dish, each of a bounded size.
#include "tools/visits/visits_summary.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace visits {

const char* const kStepNames[kStepCount] = {
    "Left or right hand",     "Bill of Fare",
    "Main Course Selections", "Soup, Salad, Dessert & Beverage",
    "Nutritional analysis",   "The check",
    "Closing words",          "Last page",
    "Pressed QUIT",
};
const int kMainCoursePages[3] = {PageIndex("chicken"), PageIndex("seafood"), PageIndex("beef")};

const char* const kEndings[] = {"quit",           "idle reset",      "attract loop",
                                "attract played", "attract stopped", "crash",
                                "hung",           "run end"};
const int kEndingCount = static_cast<int>(std::size(kEndings));

namespace {

// The step each page of kPages stands for (-1: a main course, beside the way).
constexpr int kStepOfPage[] = {
    kStepHand,   kStepBillOfFare, kStepMainCourses, -1,           -1,           -1,
    kStepExtras, kStepNutrition,  kStepCheck,       kStepClosing, kStepLastPage};

constexpr int kSecondBins = 3600;          // 0 s to 1 h, each a second
constexpr int kMinuteBins = 24 * 60 - 60;  // 1 h to a day, each a minute
constexpr int kHourBins = 1193 - 24 + 1;   // a day to 49.7 days, each an hour

uint32_t PageMask(const Visit& v) {
  uint32_t mask = 0;
  for (const std::string& p : v.pages) {
    int i = PageIndex(p);
    if (i >= 0) mask |= 1u << i;
  }
  return mask;
}

void AddTo(Figures& f, const Visit& v) {
  if (f.endings.empty()) {
    f.endings.assign(static_cast<size_t>(kEndingCount) + 1, 0);
    f.reached.assign(static_cast<size_t>(kPageCount), 0);
    f.noticesOn.assign(static_cast<size_t>(kPageCount), 0);
  }
  ++f.visits;
  int ending = kEndingCount;
  for (int i = 0; i < kEndingCount; ++i) {
    if (v.ended == kEndings[i]) ending = i;
  }
  ++f.endings[static_cast<size_t>(ending)];
  if (v.ended == "crash" || v.ended == "hung") ++f.crashes;
  if (v.start >= 0 && (f.first < 0 || v.start < f.first)) f.first = v.start;
  int64_t end = v.end >= 0 ? v.end : v.start;
  if (end >= 0 && end > f.last) f.last = end;
  if (v.attract) {
    ++f.attract;
    return;
  }
  if (v.inputs == 0) {
    ++f.untouched;
    return;
  }
  ++f.byVisitors;
  uint32_t mask = PageMask(v);
  for (int i = 0; i < kPageCount; ++i) {
    if (mask & (1u << i)) ++f.reached[static_cast<size_t>(i)];
  }
  for (int s = 0; s <= LastStep(v); ++s) ++f.steps[static_cast<size_t>(s)];
  for (size_t c = 0; c < 3; ++c) {
    if (mask & (1u << kMainCoursePages[c])) ++f.mainCourses[c];
  }
  f.length.Add(v.ms);
  int64_t engaged = EngagedMs(v);
  if (engaged >= 0) f.engaged.Add(engaged);
  if (v.totalCents >= 0) {
    ++f.checks;
    f.totalCents += v.totalCents;
    f.dishCount += static_cast<long>(v.dishes.size());
    if (v.tipCents > 0) {
      ++f.tipped;
      f.tipCents += v.tipCents;
      if (v.subtotalCents > 0) {
        f.tipShare += static_cast<double>(v.tipCents) / static_cast<double>(v.subtotalCents);
        ++f.tipShared;
      }
    }
  }
  if (!v.notices.empty()) ++f.withNotice;
  f.notices += static_cast<long>(v.notices.size());
  for (const std::string& page : v.notices) {
    int i = PageIndex(page);
    if (i >= 0) ++f.noticesOn[static_cast<size_t>(i)];
  }
  if (v.calculator > 0) ++f.withCalculator;
  f.calculator += v.calculator;
  if (v.hand == "left") ++f.leftHand;
  if (v.hand == "right") ++f.rightHand;
  f.taken += v.taken;
  f.declined += v.declined;
}

}  // namespace

void Durations::Add(int64_t ms) {
  if (bins_.empty()) bins_.assign(kSecondBins + kMinuteBins + kHourBins, 0);
  int64_t s = (std::max<int64_t>(ms, 0) + 500) / 1000;
  int64_t bin = s < kSecondBins ? s
                : s < 86400     ? kSecondBins + (s - 3600) / 60
                                : kSecondBins + kMinuteBins + (s - 86400) / 3600;
  bin = std::min<int64_t>(bin, static_cast<int64_t>(bins_.size()) - 1);
  ++bins_[static_cast<size_t>(bin)];
  ++count_;
}

double Durations::Kth(long k) const {
  long seen = 0;
  for (size_t b = 0; b < bins_.size(); ++b) {
    seen += bins_[b];
    if (seen > k) {
      const int64_t i = static_cast<int64_t>(b);
      if (i < kSecondBins) return static_cast<double>(i);
      if (i < kSecondBins + kMinuteBins)
        return 3600.0 + 60.0 * static_cast<double>(i - kSecondBins) + 30;
      return 86400.0 + 3600.0 * static_cast<double>(i - kSecondBins - kMinuteBins) + 1800;
    }
  }
  return 0;
}

double Durations::MedianSeconds() const {
  if (count_ == 0) return 0;
  if (count_ % 2) return Kth(count_ / 2);
  return (Kth(count_ / 2 - 1) + Kth(count_ / 2)) / 2;
}

bool ByVisitor(const Visit& v) {
  return !v.attract && v.inputs > 0;
}

int LastStep(const Visit& v) {
  if (!ByVisitor(v)) return -1;
  if (v.ended == "quit") return kStepQuit;
  int last = -1;
  for (const std::string& p : v.pages) {
    int i = PageIndex(p);
    if (i >= 0) last = std::max(last, kStepOfPage[i]);
  }
  return last;
}

int64_t EngagedMs(const Visit& v) {
  if (v.firstInputMs < 0 || v.lastInputMs < v.firstInputMs) return -1;
  return v.lastInputMs - v.firstInputMs;
}

LocalTime ToLocal(int64_t utc) {
  thread_local int64_t quarter = INT64_MIN;
  thread_local long offset = 0;
  if (utc / 900 != quarter) {
    quarter = utc / 900;
    std::time_t t = static_cast<std::time_t>(utc);
    std::tm tm{};
    offset = localtime_r(&t, &tm) ? tm.tm_gmtoff : 0;
  }
  return Civil(utc + offset);
}

LocalTime Civil(int64_t local) {
  LocalTime l;
  l.day = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  const int64_t inDay = local - l.day * 86400;
  l.hour = static_cast<int>(inDay / 3600);
  l.minute = static_cast<int>(inDay / 60 % 60);
  l.second = static_cast<int>(inDay % 60);
  l.weekday = static_cast<int>(((l.day % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // The civil date of the day (the proleptic Gregorian calendar).
  const int64_t z = l.day + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  l.mday = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  l.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  l.year = static_cast<int>(yoe + era * 400 + (l.month <= 2));
  return l;
}

void Add(Summary& s, const Visit& v, const std::string& stand) {
  AddTo(s.all, v);
  const std::string& name = v.stand.empty() ? stand : v.stand;
  auto it = s.stands.find(name);
  if (it == s.stands.end() && s.stands.size() < kMaxStands) {
    it = s.stands.emplace(name, Figures{}).first;
  }
  AddTo(it == s.stands.end() ? s.otherStands : it->second, v);
  const bool visitor = ByVisitor(v);
  if (v.start >= 0) {
    const LocalTime local = ToLocal(v.start);
    const int64_t day = local.day;
    const int hour = local.hour;
    auto d = s.days.find(day);
    if (d == s.days.end() && s.days.size() < kMaxDays) d = s.days.emplace(day, DayCount{}).first;
    if (d == s.days.end()) {
      ++s.otherDays;
    } else {
      ++d->second.visits;
      if (visitor) ++d->second.byVisitors;
    }
    if (visitor) ++s.hours[static_cast<size_t>(hour)];
  }
  if (visitor && v.totalCents >= 0) {
    for (const std::string& dish : v.dishes) {
      auto d = s.dishes.find(dish);
      if (d == s.dishes.end() && s.dishes.size() < kMaxDishes) d = s.dishes.emplace(dish, 0).first;
      if (d == s.dishes.end()) {
        ++s.otherDishes;
      } else {
        ++d->second;
      }
    }
  }
}

}  // namespace visits
