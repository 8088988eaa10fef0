// The summary's outputs, made from one list of sections: the terminal's table and the HTML page
// show the same rows; the page adds a chart to the sections that have one. The CSV rows come
// from each visit as it is read, the gnuplot program from the steps' counts.
#include "tools/visits/visits_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace visits {

namespace {

constexpr int kNameWidth = 32;
constexpr int kValueWidth = 10;
constexpr size_t kTopDishes = 10;

std::string Percent(long part, long whole) {
  if (whole <= 0) return "-";
  char buf[24];
  std::snprintf(buf, sizeof buf, "%ld%%",
                std::lround(100.0 * static_cast<double>(part) / static_cast<double>(whole)));
  return buf;
}

std::string Number(long n) {
  return std::to_string(n);
}

std::string Decimal(double x, int places) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", places, x);
  return buf;
}

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A time on the local clock: "2026-03-14", with " 09:00" for `minutes`, with ":05" for
// `seconds`, and " Sat" for `weekday`.
std::string Format(const LocalTime& l, bool minutes, bool seconds, bool weekday) {
  char buf[48];
  size_t n = static_cast<size_t>(
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", l.year, l.month, l.mday));
  if (minutes)
    n +=
        static_cast<size_t>(std::snprintf(buf + n, sizeof buf - n, " %02d:%02d", l.hour, l.minute));
  if (seconds) n += static_cast<size_t>(std::snprintf(buf + n, sizeof buf - n, ":%02d", l.second));
  if (weekday) std::snprintf(buf + n, sizeof buf - n, " %s", kWeekdays[l.weekday]);
  return buf;
}

std::string Clock(int64_t utc, bool minutes, bool seconds = false, bool weekday = false) {
  return Format(ToLocal(utc), minutes, seconds, weekday);
}

// A local day (days since 1970) as "2026-03-14 Sat".
std::string Day(int64_t day) {
  return Format(Civil(day * 86400), false, false, true);
}

std::string Median(const Durations& d) {
  return d.count() ? Duration(d.MedianSeconds()) : "-";
}

ReportSection VisitsSection(const Summary& s) {
  const Figures& f = s.all;
  ReportSection r{"Visits", {}, {}};
  if (f.first >= 0) {
    r.title +=
        " from " + Clock(f.first, true, false, true) + " to " + Clock(f.last, true, false, true);
  }
  r.rows.push_back({"all", Number(f.visits), {}});
  r.rows.push_back({"by visitors", Number(f.byVisitors), {}});
  r.rows.push_back({"attract loop plays", Number(f.attract), {}});
  r.rows.push_back({"nobody touched", Number(f.untouched), {}});
  std::string told = "first to last touch";
  if (f.engaged.count() == 0 && f.byVisitors > 0) {
    told += " (older lines do not tell it)";
  } else if (f.engaged.count() < f.byVisitors) {
    told += ", told by " + Number(f.engaged.count()) + " of " + Number(f.byVisitors) + " visits";
  }
  r.rows.push_back({"median time engaged", Median(f.engaged), {told}});
  r.rows.push_back(
      {"median visit", Median(f.length), {"start to end, with any wait for the idle reset"}});
  r.rows.push_back({"reached a total", Number(f.checks), {Percent(f.checks, f.byVisitors)}});
  return r;
}

ReportSection DaysSection(const Summary& s) {
  ReportSection r{"Visits by day", {"day", "all", "by visitors"}, {}};
  for (const auto& [day, count] : s.days) {
    r.rows.push_back({Day(day), Number(count.visits), {Number(count.byVisitors)}});
  }
  if (s.otherDays) r.rows.push_back({"more days", Number(s.otherDays), {}});
  return r;
}

ReportSection HoursSection(const Summary& s) {
  ReportSection r{"Visitors' visits by hour", {}, {}};
  auto used = [&](size_t h) { return s.hours[h] > 0; };
  size_t first = 0, last = 23;
  while (first < 24 && !used(first)) ++first;
  while (last > first && !used(last)) --last;
  for (size_t h = first; h <= last && first < 24; ++h) {
    char name[16];
    std::snprintf(name, sizeof name, "%02zu:00", h);
    r.rows.push_back({name, Number(s.hours[h]), {Percent(s.hours[h], s.all.byVisitors)}});
  }
  return r;
}

ReportSection EndingsSection(const Figures& f) {
  ReportSection r{"How visits ended", {}, {}};
  for (int i = 0; i <= kEndingCount; ++i) {
    long n = f.endings.empty() ? 0 : f.endings[static_cast<size_t>(i)];
    if (n) r.rows.push_back({i < kEndingCount ? kEndings[i] : "other", Number(n), {}});
  }
  return r;
}

ReportSection StepsSection(const Figures& f) {
  ReportSection r{
      "Steps visitors went on to", {"step", "visits", "of all", "of the step before"}, {}};
  for (int i = 0; i < kStepCount; ++i) {
    long n = f.steps[static_cast<size_t>(i)];
    std::vector<std::string> more{Percent(n, f.byVisitors)};
    if (i > 0) more.push_back(Percent(n, f.steps[static_cast<size_t>(i - 1)]));
    r.rows.push_back({kStepNames[i], Number(n), more});
  }
  return r;
}

ReportSection MainCoursesSection(const Figures& f) {
  ReportSection r{"Main courses looked at (each an alternative to the others)",
                  {"page", "visits", "of those on Main Course Selections"},
                  {}};
  for (size_t c = 0; c < 3; ++c) {
    r.rows.push_back({kPages[kMainCoursePages[c]].shown,
                      Number(f.mainCourses[c]),
                      {Percent(f.mainCourses[c], f.steps[kStepMainCourses])}});
  }
  return r;
}

ReportSection OrdersSection(const Figures& f) {
  ReportSection r{"Orders (the checks visitors reached a total on)", {}, {}};
  r.rows.push_back(
      {"checks", Number(f.checks), {Percent(f.checks, f.byVisitors) + " of visitors"}});
  if (f.checks) {
    r.rows.push_back({"average total", Cents((f.totalCents + f.checks / 2) / f.checks), {}});
    r.rows.push_back({"average dishes on a check",
                      Decimal(static_cast<double>(f.dishCount) / static_cast<double>(f.checks), 1),
                      {}});
  }
  r.rows.push_back({"checks with a tip", Number(f.tipped), {Percent(f.tipped, f.checks)}});
  if (f.tipped) {
    std::vector<std::string> more;
    if (f.tipShared) {
      more.push_back(Decimal(100 * f.tipShare / static_cast<double>(f.tipShared), 0) +
                     "% of the subtotal");
    }
    r.rows.push_back({"average tip", Cents((f.tipCents + f.tipped / 2) / f.tipped), more});
  }
  return r;
}

ReportSection DishesSection(const Summary& s) {
  ReportSection r{"Dishes most chosen", {"dish", "checks", "of all checks"}, {}};
  std::vector<std::pair<std::string, long>> dishes(s.dishes.begin(), s.dishes.end());
  std::stable_sort(dishes.begin(), dishes.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  for (size_t i = 0; i < dishes.size() && i < kTopDishes; ++i) {
    r.rows.push_back(
        {dishes[i].first, Number(dishes[i].second), {Percent(dishes[i].second, s.all.checks)}});
  }
  long rest = s.otherDishes;
  for (size_t i = kTopDishes; i < dishes.size(); ++i) rest += dishes[i].second;
  if (rest) r.rows.push_back({"other dishes", Number(rest), {}});
  return r;
}

ReportSection NoticesSection(const Figures& f) {
  ReportSection r{"Notices and the calculator", {}, {}};
  r.rows.push_back(
      {"visits that opened a notice", Number(f.withNotice), {Percent(f.withNotice, f.byVisitors)}});
  r.rows.push_back({"notices opened", Number(f.notices), {}});
  for (int i = 0; i < kPageCount && !f.noticesOn.empty(); ++i) {
    long n = f.noticesOn[static_cast<size_t>(i)];
    if (n) r.rows.push_back({std::string("  on ") + kPages[i].shown, Number(n), {}});
  }
  r.rows.push_back({"visits that used the calculator",
                    Number(f.withCalculator),
                    {Percent(f.withCalculator, f.byVisitors)}});
  r.rows.push_back({"calculator opened", Number(f.calculator), {}});
  return r;
}

ReportSection HandsSection(const Figures& f) {
  ReportSection r{"Hands", {}, {}};
  long told = f.leftHand + f.rightHand;
  r.rows.push_back({"left", Number(f.leftHand), {Percent(f.leftHand, told)}});
  r.rows.push_back({"right", Number(f.rightHand), {Percent(f.rightHand, told)}});
  if (told < f.byVisitors) {
    r.rows.push_back({"not told (older lines)", Number(f.byVisitors - told), {}});
  }
  return r;
}

ReportSection HandwritingSection(const Figures& f) {
  ReportSection r{"Hand-writing", {}, {}};
  r.rows.push_back({"entries taken", Number(f.taken), {Percent(f.taken, f.taken + f.declined)}});
  r.rows.push_back({"entries declined", Number(f.declined), {}});
  return r;
}

ReportSection FailuresSection(const Summary& s) {
  ReportSection r{"Failures", {}, {}};
  r.rows.push_back({"crashed or hung visits", Number(s.all.crashes), {}});
  if (s.unreadable) r.rows.push_back({"lines not read", Number(s.unreadable), {}});
  return r;
}

ReportSection StandsSection(const Summary& s) {
  ReportSection r{"By stand",
                  {"stand", "visits", "by visitors", "reached a total", "median engaged",
                   "left hand", "crashed or hung", "from", "to"},
                  {}};
  auto row = [&](const std::string& name, const Figures& f) {
    r.rows.push_back(
        {name,
         Number(f.visits),
         {Number(f.byVisitors), Number(f.checks), Median(f.engaged), Number(f.leftHand),
          Number(f.crashes), f.first >= 0 ? Clock(f.first, false) : "-",
          f.last >= 0 ? Clock(f.last, false) : "-"}});
  };
  for (const auto& [name, f] : s.stands) row(name, f);
  if (s.otherStands.visits) row("other stands", s.otherStands);
  return r;
}

// A number, a share or a duration: what a column lines up to the right.
bool Numeric(const std::string& t) {
  return t.empty() || t == "-" || (t[0] >= '0' && t[0] <= '9' && t.find(' ') == std::string::npos);
}

void Pad(std::string& line, const std::string& text, size_t width, bool right) {
  if (right && text.size() < width) line.append(width - text.size(), ' ');
  line += text;
  if (!right && text.size() < width) line.append(width - text.size(), ' ');
}

std::string Escape(const std::string& t) {
  std::string out;
  for (char c : t) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

double Value(const std::string& t) {
  return Numeric(t) && !t.empty() ? std::atof(t.c_str()) : 0;
}

// Horizontal bars, one a row, labelled with the row's name and value.
std::string HorizontalBars(const ReportSection& r) {
  double most = 1;
  for (const ReportRow& row : r.rows) most = std::max(most, Value(row.value));
  const int rowHeight = 22, labelWidth = 250, barWidth = 330;
  int height = rowHeight * static_cast<int>(r.rows.size()) + 8;
  std::string svg = "<svg class=\"chart\" width=\"660\" height=\"" + std::to_string(height) +
                    "\" viewBox=\"0 0 660 " + std::to_string(height) +
                    "\" role=\"img\" aria-label=\"" + Escape(r.title) + "\">\n";
  int y = 4;
  for (const ReportRow& row : r.rows) {
    int w = static_cast<int>(std::lround(barWidth * Value(row.value) / most));
    svg += "<text x=\"" + std::to_string(labelWidth - 6) + "\" y=\"" + std::to_string(y + 15) +
           "\" text-anchor=\"end\">" + Escape(row.name) + "</text>";
    svg += "<rect x=\"" + std::to_string(labelWidth) + "\" y=\"" + std::to_string(y + 3) +
           "\" width=\"" + std::to_string(w) + "\" height=\"16\"/>";
    svg += "<text x=\"" + std::to_string(labelWidth + w + 6) + "\" y=\"" + std::to_string(y + 15) +
           "\">" + Escape(row.value) + "</text>\n";
    y += rowHeight;
  }
  return svg + "</svg>\n";
}

// Vertical bars, one a row, with the row's name under each.
std::string VerticalBars(const ReportSection& r, size_t labelChars) {
  double most = 1;
  for (const ReportRow& row : r.rows) most = std::max(most, Value(row.value));
  const size_t n = std::max<size_t>(r.rows.size(), 1);
  const double step = std::min(40.0, 600.0 / static_cast<double>(n));
  const size_t every = static_cast<size_t>(std::ceil(16.0 / step));
  const int top = 20, plot = 160;
  std::string svg =
      "<svg class=\"chart\" width=\"660\" height=\"250\" viewBox=\"0 0 660 250\" "
      "role=\"img\" aria-label=\"" +
      Escape(r.title) + "\">\n";
  for (size_t i = 0; i < r.rows.size(); ++i) {
    const ReportRow& row = r.rows[i];
    double h = plot * Value(row.value) / most;
    double x = 50 + step * static_cast<double>(i);
    svg += "<rect x=\"" + Decimal(x + step * 0.1, 1) + "\" y=\"" + Decimal(top + plot - h, 1) +
           "\" width=\"" + Decimal(step * 0.8, 1) + "\" height=\"" + Decimal(h, 1) + "\"/>";
    // Values over bars wide enough for them (the table below has them all), and with many
    // bars a name every few, so that none overlap.
    if (step >= 24) {
      svg += "<text x=\"" + Decimal(x + step / 2, 1) + "\" y=\"" + Decimal(top + plot - h - 4, 1) +
             "\" text-anchor=\"middle\" class=\"small\">" + Escape(row.value) + "</text>";
    }
    if (i % every != 0) continue;
    double lx = x + step / 2, ly = top + plot + 14;
    svg += "<text x=\"" + Decimal(lx, 1) + "\" y=\"" + Decimal(ly, 1) +
           "\" transform=\"rotate(-45 " + Decimal(lx, 1) + " " + Decimal(ly, 1) +
           ")\" text-anchor=\"end\" class=\"small\">" + Escape(row.name.substr(0, labelChars)) +
           "</text>\n";
  }
  return svg + "</svg>\n";
}

// CSV: a text field quoted where it must be, and kept from being read as a formula.
std::string Field(const std::string& t) {
  std::string text = t;
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                        text[0] == '\t' || text[0] == '\r')) {
    text.insert(0, "'");
  }
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string PlainCents(int64_t cents) {
  if (cents < 0) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return buf;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& i : items) out += (out.empty() ? "" : "; ") + i;
  return out;
}

}  // namespace

std::string Duration(double seconds) {
  long s = std::lround(seconds);
  char buf[48];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%ldh %02ldm", s / 3600, s / 60 % 60);
  } else if (s >= 60) {
    std::snprintf(buf, sizeof buf, "%ldm %02lds", s / 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%lds", s);
  }
  return buf;
}

std::string Cents(int64_t cents) {
  char digits[32];
  int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(cents / 100));
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%02d", static_cast<int>(cents % 100));
  return out + fraction;
}

std::vector<ReportSection> Sections(const Summary& s) {
  std::vector<ReportSection> sections = {
      VisitsSection(s),          DaysSection(s),
      HoursSection(s),           EndingsSection(s.all),
      StepsSection(s.all),       MainCoursesSection(s.all),
      OrdersSection(s.all),      DishesSection(s),
      NoticesSection(s.all),     HandsSection(s.all),
      HandwritingSection(s.all), FailuresSection(s),
  };
  if (s.stands.size() + (s.otherStands.visits ? 1 : 0) > 1) sections.push_back(StandsSection(s));
  return sections;
}

std::string Table(const Summary& s) {
  std::string t;
  for (const ReportSection& r : Sections(s)) {
    t += r.title + "\n";
    // Each column as wide as its heading and its widest cell; the numbers of a column to the
    // right of the widest one's room, the column's texts to the left.
    size_t columns = std::max<size_t>(r.headings.size(), 2);
    for (const ReportRow& row : r.rows) columns = std::max(columns, row.more.size() + 2);
    std::vector<size_t> width(columns, 0), cells(columns, 0);
    std::vector<bool> numbers(columns, true);
    cells[0] = kNameWidth;
    cells[1] = kValueWidth;
    numbers[0] = false;
    auto cell = [](const ReportRow& row, size_t c) -> const std::string* {
      if (c == 0) return &row.name;
      if (c == 1) return &row.value;
      return c - 2 < row.more.size() ? &row.more[c - 2] : nullptr;
    };
    for (size_t c = 0; c < columns; ++c) {
      for (const ReportRow& row : r.rows) {
        if (const std::string* text = cell(row, c)) {
          cells[c] = std::max(cells[c], text->size());
          if (c > 1 && !Numeric(*text)) numbers[c] = false;
        }
      }
      width[c] = std::max(cells[c], c < r.headings.size() ? r.headings[c].size() : 0);
    }
    auto line = [&](const std::vector<const std::string*>& row, bool heading) {
      std::string l;
      for (size_t c = 0; c < row.size(); ++c) {
        l += c == 1 ? " " : "  ";
        std::string text = row[c] ? *row[c] : std::string();
        if (c == 1) {
          Pad(l, text, width[c], true);  // the values to the right of their column
        } else if (numbers[c] && !heading) {
          std::string cellText;
          Pad(cellText, text, cells[c], true);
          Pad(l, cellText, width[c], false);
        } else {
          Pad(l, text, width[c], false);
        }
      }
      while (!l.empty() && l.back() == ' ') l.pop_back();
      t += l + "\n";
    };
    if (!r.headings.empty()) {
      std::vector<const std::string*> row;
      for (const std::string& h : r.headings) row.push_back(&h);
      line(row, true);
    }
    for (const ReportRow& row : r.rows) {
      std::vector<const std::string*> cellsOfRow;
      for (size_t c = 0; c < columns; ++c) cellsOfRow.push_back(cell(row, c));
      line(cellsOfRow, false);
    }
  }
  return t;
}

std::string Html(const Summary& s) {
  const Figures& f = s.all;
  std::string range =
      f.first >= 0 ? Clock(f.first, false) + " to " + Clock(f.last, false) : "no dates";
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n"
      "<title>Le Cafe Orsa: visits, " +
      Escape(range) +
      "</title>\n<style>\n"
      "body { font-family: sans-serif; margin: 2em; color: #222; max-width: 60em; }\n"
      "h1 { font-size: 1.5em; } h2 { font-size: 1.15em; margin-top: 1.6em; }\n"
      "table { border-collapse: collapse; } td, th { padding: 0.15em 0.8em; text-align: right; }\n"
      "td:first-child, th:first-child { text-align: left; } td.sub { padding-left: 2em; }\n"
      "td.text { text-align: left; }\n"
      "thead th { border-bottom: 1px solid #999; font-weight: normal; color: #555; }\n"
      "svg.chart { display: block; margin: 0.5em 0; font-size: 13px; }\n"
      "svg.chart rect { fill: #3a6ea5; } svg.chart .small { font-size: 11px; }\n"
      "</style>\n</head>\n<body>\n<h1>Le Cafe Orsa: the stand's visits</h1>\n<p>" +
      Escape(range) + ": " + Number(f.visits) + " visits, " + Number(f.byVisitors) +
      " by visitors, " + Number(f.checks) + " reached a total.</p>\n";
  for (const ReportSection& r : Sections(s)) {
    h += "<h2>" + Escape(r.title) + "</h2>\n";
    if (r.title == "Visits by day" && !r.rows.empty()) {
      ReportSection visitors = r;
      for (ReportRow& row : visitors.rows) row.value = row.more.empty() ? "0" : row.more[0];
      h += VerticalBars(visitors, 10);
    } else if (r.title == "Visitors' visits by hour" && !r.rows.empty()) {
      h += VerticalBars(r, 5);
    } else if (r.title == "Steps visitors went on to" || r.title.rfind("Main courses", 0) == 0 ||
               r.title == "Dishes most chosen") {
      if (!r.rows.empty()) h += HorizontalBars(r);
    }
    h += "<table>\n";
    if (!r.headings.empty()) {
      h += "<thead><tr>";
      for (const std::string& c : r.headings) h += "<th>" + Escape(c) + "</th>";
      h += "</tr></thead>\n";
    }
    h += "<tbody>\n";
    for (const ReportRow& row : r.rows) {
      bool sub = row.name.rfind("  ", 0) == 0;
      h += std::string(sub ? "<tr><td class=\"sub\">" : "<tr><td>") +
           Escape(sub ? row.name.substr(2) : row.name) + "</td><td>" + Escape(row.value) + "</td>";
      for (const std::string& c : row.more) {
        h += (Numeric(c) ? "<td>" : "<td class=\"text\">") + Escape(c) + "</td>";
      }
      h += "</tr>\n";
    }
    h += "</tbody>\n</table>\n";
  }
  return h + "</body>\n</html>\n";
}

std::string CsvHeading() {
  return "stand,start,end,ended,by visitor,attract,inputs,seconds,engaged seconds,last step,"
         "main courses,hand,dishes,subtotal,tax,tip,total,notices,calculator,entries taken,"
         "entries declined,signal,exit\r\n";
}

std::string CsvRow(const Visit& v, const std::string& stand) {
  // The main course pages in the order the visitor opened them.
  std::vector<std::string> mains;
  for (const std::string& page : v.pages) {
    int i = PageIndex(page);
    bool main = std::find(std::begin(kMainCoursePages), std::end(kMainCoursePages), i) !=
                std::end(kMainCoursePages);
    if (main && std::find(mains.begin(), mains.end(), kPages[i].shown) == mains.end()) {
      mains.push_back(kPages[i].shown);
    }
  }
  int step = LastStep(v);
  int64_t engaged = EngagedMs(v);
  std::string fields[] = {
      Field(v.stand.empty() ? stand : v.stand),
      v.start >= 0 ? Clock(v.start, true, true) : "",
      v.end >= 0 ? Clock(v.end, true, true) : "",
      Field(v.ended),
      ByVisitor(v) ? "yes" : "no",
      v.attract ? "yes" : "no",
      Number(v.inputs),
      Decimal(static_cast<double>(v.ms) / 1000, 1),
      engaged >= 0 ? Decimal(static_cast<double>(engaged) / 1000, 1) : "",
      step >= 0 ? Field(kStepNames[step]) : "",
      Field(Joined(mains)),
      v.hand,
      Field(Joined(v.dishes)),
      PlainCents(v.subtotalCents),
      PlainCents(v.taxCents),
      PlainCents(v.tipCents),
      PlainCents(v.totalCents),
      Number(static_cast<long>(v.notices.size())),
      Number(v.calculator),
      Number(v.taken),
      Number(v.declined),
      v.signal >= 0 ? Number(v.signal) : "",
      v.exit >= 0 ? Number(v.exit) : "",
  };
  std::string row;
  for (size_t i = 0; i < std::size(fields); ++i) row += (i ? "," : "") + fields[i];
  return row + "\r\n";
}

std::string ChartProgram(const Summary& s) {
  const Figures& f = s.all;
  std::string title = "Steps visitors went on to: " + Number(f.byVisitors) +
                      " visits by visitors, " + Number(f.checks) + " reached a total, median " +
                      "time engaged " + Median(f.engaged);
  std::string data;
  for (int i = 0; i < kStepCount; ++i) {
    data += std::to_string(i) + " \"" + kStepNames[i] + "\" " +
            Number(f.steps[static_cast<size_t>(i)]) + "\n";
  }
  data += "e\n";
  return "set terminal pngcairo size 1000,560 font 'sans,11' noenhanced\n"
         "set title '" +
         title +
         "'\n"
         "set style fill solid 0.8 border -1\n"
         "set boxwidth 0.7\n"
         "set yrange [0:*]\n"
         "set offsets 0, 0, graph 0.1, 0\n"
         "set rmargin 8\n"
         "set ylabel 'visits'\n"
         "set xtics rotate by -35 nomirror\n"
         "set grid ytics\n"
         "unset key\n"
         "plot '-' using 1:3:xticlabels(2) with boxes lc rgb '#3a6ea5', "
         "'-' using 1:3:3 with labels offset 0,0.7\n" +
         data + data;
}

}  // namespace visits
