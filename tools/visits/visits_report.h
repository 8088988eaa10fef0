// The summary's outputs: the table for a terminal, the page to mail to the team (the same
// sections as HTML tables, with charts as SVG drawn here), one CSV row per visit for a
// spreadsheet, and the gnuplot program of the chart. Nothing read from a log reaches the gnuplot
// program: its texts are the summary's own words, its data numbers.
#pragma once

#include <string>
#include <vector>

#include "tools/visits/visits_summary.h"

namespace visits {

// A section of the summary: a title, optional column headings, and rows of a name, a value and
// more columns.
struct ReportRow {
  std::string name;
  std::string value;
  std::vector<std::string> more;
};
struct ReportSection {
  std::string title;
  std::vector<std::string> headings;  // for the name, the value and the further columns
  std::vector<ReportRow> rows;
};
std::vector<ReportSection> Sections(const Summary& s);

// The summary as a table for a terminal.
std::string Table(const Summary& s);

// The summary as one HTML page with no outside resources (its charts drawn in SVG).
std::string Html(const Summary& s);

// One CSV row per visit: the heading row, then each visit's (CRLF ends each row). `stand` names
// the visit's stand where its line does not.
std::string CsvHeading();
std::string CsvRow(const Visit& v, const std::string& stand);

// A gnuplot program that draws the steps visitors went on to as a PNG on its standard output.
std::string ChartProgram(const Summary& s);

// A duration such as "2m 05s"; an amount of cents such as "1,234.50".
std::string Duration(double seconds);
std::string Cents(int64_t cents);

}  // namespace visits
