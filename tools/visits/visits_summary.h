// Summing up a stand's visit logs (the lines `cafe-orsa --visit-log` writes): how many came,
// how far they got, how long they stayed, how hand-writing went for them, what failed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace visits {

// One visit, as read from its log line.
struct Visit {
  std::string ended;
  bool attract = false;
  long inputs = 0;
  long ms = 0;
  std::vector<std::string> pages;  // in the order reached
  int taken = 0, declined = 0;
  std::string total;  // the check's total, empty when the check was not reached
};

// Reads one log line; false when it is not a visit's line.
bool ParseVisit(const std::string& line, Visit& visit);

// The pages of the demonstration in their order.
extern const char* const kPages[];
extern const int kPageCount;

struct Summary {
  long lines = 0;
  long unreadable = 0;  // lines that are not a visit's
  long visits = 0;      // every visit
  long byVisitors = 0;  // visits with input that were not the attract loop
  long attract = 0;     // attract loop plays
  long untouched = 0;   // visits nobody touched (not the attract loop)
  std::map<std::string, long> endings;
  std::vector<long> reached;  // for each of kPages: visitors' visits that reached it
  double medianSeconds = 0;   // of the visitors' visits
  long taken = 0, declined = 0;
  long crashes = 0;  // crashed and hung visits
  long checks = 0;   // visitors' visits that reached a total on the check
};

void Add(Summary& s, const Visit& v);
// After the last Add: works out the median.
void Finish(Summary& s, std::vector<long> visitorMs);

// The summary as a table for a terminal.
std::string Table(const Summary& s);

// A gnuplot program that draws the summary into the PNG file `chart`, reading its numbers
// from the data file `data` (DataFile()'s text).
std::string DataFile(const Summary& s);
std::string GnuplotProgram(const Summary& s, const std::string& data, const std::string& chart);

}  // namespace visits
