// The visit logs' summary (cafe-orsa-visits): the strict reader of a log line, lines read
// through a fixed buffer, and the command on small fixed logs of two stands: its table, CSV
// rows, HTML page and chart, and how it refuses inputs that are not visit logs and says when an
// output cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/files.h"
#include "tests/support/run_command.h"
#include "tools/visits/line_reader.h"
#include "tools/visits/visits_summary.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CommandRun;

const std::string kLogs = std::string(ORSA_SOURCE_DIR) + "/tests/visits/logs/";

std::string ReadFile(const fs::path& p) {
  return testing_support::ReadWholeFile<std::string>(p.string());
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A line as the host writes it, with `members` put in before "pages".
std::string Line(const std::string& members = "") {
  return "{\"stand\":\"hall-a\",\"start\":\"2026-03-14T09:00:05Z\",\"end\":\"2026-03-14T09:02:"
         "10Z\",\"ms\":125000,\"ended\":\"quit\",\"attract\":false,\"inputs\":60,"
         "\"firstInputMs\":3000,\"lastInputMs\":118000,\"hand\":\"left\"," +
         members +
         "\"pages\":[{\"page\":\"intro\",\"ms\":5000},{\"page\":\"check\",\"ms\":40000}],"
         "\"order\":{\"dishes\":[{\"dish\":\"Boeuf Bourgignon\",\"price\":\"12.50\"}],"
         "\"subtotal\":\"1,012.50\",\"tax\":\"0.75\",\"tip\":\"1.88\",\"total\":\"15.13\"},"
         "\"handwriting\":{\"taken\":2,\"declined\":1},\"notices\":[\"instructions\"],"
         "\"calculator\":3}";
}

TEST(VisitLine, ReadsEveryFieldTheHostWrites) {
  visits::Visit v;
  std::string why;
  ASSERT_TRUE(visits::ParseVisit(Line(), v, why)) << why;
  EXPECT_EQ(v.stand, "hall-a");
  EXPECT_EQ(v.start, 1773478805);  // 2026-03-14T09:00:05Z
  EXPECT_EQ(v.end - v.start, 125);
  EXPECT_EQ(v.ms, 125000);
  EXPECT_EQ(v.ended, "quit");
  EXPECT_EQ(v.inputs, 60);
  EXPECT_EQ(visits::EngagedMs(v), 115000);
  EXPECT_EQ(v.hand, "left");
  EXPECT_EQ(v.pages, (std::vector<std::string>{"intro", "check"}));
  EXPECT_EQ(v.dishes, std::vector<std::string>{"Boeuf Bourgignon"});
  EXPECT_EQ(v.subtotalCents, 101250);
  EXPECT_EQ(v.totalCents, 1513);
  EXPECT_EQ(v.total, "15.13");
  EXPECT_EQ(v.taken, 2);
  EXPECT_EQ(v.declined, 1);
  EXPECT_EQ(v.notices, std::vector<std::string>{"instructions"});
  EXPECT_EQ(v.calculator, 3);
}

TEST(VisitLine, PassesOverWhatItDoesNotKnowAndAByteOrderMark) {
  visits::Visit v;
  std::string why;
  EXPECT_TRUE(visits::ParseVisit(
      "\xEF\xBB\xBF" + Line("\"later\":{\"ms\":-2.5e40,\"x\":[null,true,\"y\"]},"), v, why))
      << why;
  EXPECT_EQ(v.ms, 125000);
  // An older line: no stand, hand or touch times.
  ASSERT_TRUE(visits::ParseVisit("{\"ended\":\"idle reset\",\"inputs\":6}", v, why)) << why;
  EXPECT_EQ(v.stand, "");
  EXPECT_EQ(v.hand, "");
  EXPECT_EQ(visits::EngagedMs(v), -1);
}

TEST(VisitLine, RefusesWhatJsonOrTheLogDoesNotAllowWithItsReason) {
  const struct {
    std::string line;
    const char* reason;
  } cases[] = {
      {"{\"ended\":\"quit\",\"ms\":nan}", "not JSON (column"},
      {"{\"ended\":\"quit\",\"ms\":inf}", "not JSON"},
      {"{\"ended\":\"quit\",\"ms\":-Infinity}", "not JSON"},
      {"{\"ended\":\"quit\",\"inputs\":0x10}", "not JSON"},
      {"{\"ended\":\"quit\",\"ms\":12", "not JSON"},
      {"{\"ended\":\"quit\",\"ms\":1e10}", "\"ms\" is not a whole number from 0 to 4294967295"},
      {"{\"ended\":\"quit\",\"ms\":1e308}", "\"ms\" is not a whole number"},
      {"{\"ended\":\"quit\",\"later\":-1e400}", "a number too large to read (number overflow"},
      {"{\"ended\":\"quit\",\"ms\":4294967296}", "\"ms\" is not a whole number"},
      {"{\"ended\":\"quit\",\"ms\":99999999999999999999999}", "\"ms\" is not a whole number"},
      {"{\"ended\":\"quit\",\"inputs\":-1}", "\"inputs\" is not a whole number"},
      {"{\"ended\":\"quit\",\"handwriting\":{\"taken\":2.5}}",
       "\"handwriting.taken\" is not a whole number from 0 to 2147483647"},
      {"{\"ended\":\"quit\",\"signal\":300}", "\"signal\" is not a whole number from 0 to 255"},
      {"{\"ended\":\"quit\",\"ms\":\"12\"}", "\"ms\" is not a whole number"},
      {"{\"ended\":\"quit\",\"attract\":1}", "\"attract\" is not true or false"},
      {"{\"ended\":\"quit\",\"pages\":{}}", "\"pages\" is not a list"},
      {"{\"ended\":\"quit\",\"pages\":[3]}", "\"pages\" holds a number, not a page"},
      {"{\"ended\":\"quit\",\"pages\":[{\"page\":\"intro\",\"ms\":-5}]}",
       "\"pages[].ms\" is not a whole number"},
      {"{\"ended\":\"quit\",\"ended\":\"crash\"}", "\"ended\" is given twice"},
      {"{\"ms\":5}", "no \"ended\""},
      {"[{\"ended\":\"quit\"}]", "the line is not a JSON object"},
      {"\"quit\"", "the line is not a JSON object"},
      {"{\"ended\":\"quit\",\"start\":\"2026-02-30T09:00:00Z\"}", "\"start\" is not a time"},
      {"{\"ended\":\"quit\",\"order\":{\"total\":\"12.5\"}}", "\"order.total\" is not an amount"},
      {"{\"ended\":\"quit\",\"stand\":\"a\\nb\"}", "\"stand\" is not a name of 1 to 64 bytes"},
      {"{\"ended\":\"quit\",\"stand\":\"" + std::string(65, 's') + "\"}",
       "\"stand\" is not a name"},
      {"{\"ended\":\"quit\",\"hand\":\"both\"}", "\"hand\" is neither \"left\" nor \"right\""},
      {std::string("{\"ended\":\"quit\"}\0\x01", 18), "not text (a NUL byte at column 17)"},
  };
  for (const auto& c : cases) {
    visits::Visit v;
    std::string why;
    EXPECT_FALSE(visits::ParseVisit(c.line, v, why)) << c.line;
    EXPECT_TRUE(Has(why, c.reason)) << c.line << "\n  gave: " << why;
    EXPECT_EQ(v.ms, 0) << c.line;  // nothing of a refused line is kept
  }
}

class VisitsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("orsa-visits-tool-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The command in the test's folder, local time UTC, standard output and error together.
  CommandRun Summarise(const std::string& args, const std::string& env = "") {
    return testing_support::RunCommand("cd '" + dir_.string() + "' && env TZ=UTC " + env + " " +
                                       ORSA_VISITS + " " + args + " 2>&1 </dev/null");
  }
  std::string TwoStands() const { return kLogs + "hall-a.log " + kLogs + "hall-b.log"; }

  fs::path dir_;
};

TEST_F(VisitsTest, TwoStandsLogsSummedUpForTheSalesTeam) {
  CommandRun r = Summarise(TwoStands());
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const char* rows[] = {
      "Visits from 2026-03-14 09:00 Sat to 2026-03-15 15:01 Sun\n",
      "  all                                       7\n",
      "  by visitors                               5\n",
      "  attract loop plays                        1\n",
      "  nobody touched                            1\n",
      // First to last touch, not the idle reset's wait: 29, 39, 60, 115 and 230 s.
      "  median time engaged                  1m 00s  first to last touch\n",
      "  median visit                         2m 30s",
      "  reached a total                           2  40%\n",
      "  2026-03-14 Sat                            4  3\n",
      "  2026-03-15 Sun                            3  2\n",
      "  09:00                                     2  40%\n",
      "  12:00                                     0   0%\n",
      "  14:00                                     2  40%\n",
      "  attract played                            1\n",
      // A funnel: each step counts the visits that went on to it, of all and of the step before.
      "  Left or right hand                        5  100%\n",
      "  Main Course Selections                    4   80%     80%\n",
      "  Soup, Salad, Dessert & Beverage           3   60%     75%\n",
      "  The check                                 2   40%     67%\n",
      "  Pressed QUIT                              2   40%    100%\n",
      // One visitor looked at fish, then chicken: alternatives, each counted once.
      "  Chicken Dishes                            1  25%\n",
      "  Fish Dishes                               1  25%\n",
      "  Beef Dishes                               1  25%\n",
      "  checks                                    2  40% of visitors\n",
      "  average total                         15.75\n",
      "  checks with a tip                         1  50%\n",
      "  average tip                            2.36  15% of the subtotal\n",
      "  French Onion                              1  50%\n",
      "  visits that opened a notice                   2  40%\n",
      "    on Soup, Salad, Dessert & Beverage          1\n",
      "  visits that used the calculator               1  20%\n",
      "  left                                      2  40%\n",
      "  right                                     3  60%\n",
      "  entries taken                             3  75%\n",
      "  crashed or hung visits                    1\n",
      "  lines not read                            1\n",
      "  hall-a                                    5  4            2                1m 17s         "
      " 2"
      "          1                2026-03-14  2026-03-15\n",
      "  hall-b                                    2  1            0                1m 00s         "
      " 0",
  };
  for (const char* row : rows) EXPECT_TRUE(Has(r.output, row)) << row << "\n" << r.output;
  // The cut line is named with its reason, and nothing is written unasked.
  EXPECT_TRUE(Has(r.output, "hall-b.log:3: line not read: not JSON (column 71")) << r.output;
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(VisitsTest, OlderLinesAreReadAndTheirStandIsTheirLog) {
  CommandRun r = Summarise(kLogs + "older.log " + kLogs + "hall-b.log");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* row : {"  median time engaged                  1m 00s  first to last touch, "
                          "told by 1 of 5 visits\n",
                          "  median visit                         2m 30s",
                          "  not told (older lines)                    4\n",
                          "  older.log                                 6  4"}) {
    EXPECT_TRUE(Has(r.output, row)) << row << "\n" << r.output;
  }
  // From standard input, a log's lines are its own stand's.
  r = testing_support::RunCommand("env TZ=UTC " + std::string(ORSA_VISITS) + " - " + kLogs +
                                  "hall-b.log <" + kLogs + "older.log 2>&1");
  EXPECT_TRUE(Has(r.output, "  standard input                            6  4")) << r.output;
}

TEST_F(VisitsTest, CsvHasOneRowPerVisitForASpreadsheet) {
  CommandRun r = Summarise("--csv visits.csv " + TwoStands());
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::string csv = ReadFile(dir_ / "visits.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
            "stand,start,end,ended,by visitor,attract,inputs,seconds,engaged seconds,last step,"
            "main courses,hand,dishes,subtotal,tax,tip,total,notices,calculator,entries taken,"
            "entries declined,signal,exit\r\n");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 7);
  EXPECT_TRUE(Has(csv,
                  "\r\nhall-a,2026-03-15 14:02:00,2026-03-15 14:06:00,quit,yes,no,90,240.0,230.0,"
                  "Pressed QUIT,Fish Dishes; Chicken Dishes,left,Fried Calamari; Wine,11.75,0.70,"
                  "0.00,12.45,0,0,1,0,,\r\n"))
      << csv;
  EXPECT_TRUE(Has(csv,
                  "\r\nhall-a,2026-03-14 10:20:00,2026-03-14 10:20:40,crash,yes,no,12,40.0,"
                  "39.0,Bill of Fare,,right,,,,,,0,0,0,0,11,\r\n"))
      << csv;
  // A text a spreadsheet would take for a formula is kept a text; commas and quotes are quoted.
  std::ofstream(dir_ / "odd.log") << "{\"stand\":\"=HYPERLINK(\\\"x\\\",1)\",\"ended\":\"quit\","
                                     "\"inputs\":1,\"order\":{\"dishes\":[{\"dish\":\"Soup, "
                                     "cold\",\"price\":\"1.00\"}],\"total\":\"1.00\"}}\n";
  r = Summarise("--csv odd.csv odd.log");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  csv = ReadFile(dir_ / "odd.csv");
  EXPECT_TRUE(Has(csv, "\r\n\"'=HYPERLINK(\"\"x\"\",1)\",,,quit,yes,no,1,0.0,,")) << csv;
  EXPECT_TRUE(Has(csv, ",\"Soup, cold\",")) << csv;
}

TEST_F(VisitsTest, HtmlIsOnePageWithTheTablesAndChartsAndNothingFromOutside) {
  std::ofstream(dir_ / "odd.log") << "{\"stand\":\"<script>alert(1)</script>\",\"ended\":"
                                     "\"quit\",\"inputs\":1}\n";
  CommandRun r = Summarise("--html report.html " + TwoStands() + " odd.log");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::string html = ReadFile(dir_ / "report.html");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_TRUE(Has(html, "<h2>Steps visitors went on to</h2>\n<svg")) << html;
  EXPECT_TRUE(Has(html, "<h2>Visitors&#39; visits by hour</h2>\n<svg")) << html;
  EXPECT_TRUE(Has(html,
                  "<tr><td>Soup, Salad, Dessert &amp; Beverage</td><td>4</td><td>67%</td>"
                  "<td>80%</td></tr>"))
      << html;
  EXPECT_TRUE(Has(html, "<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>")) << html;
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import"}) {
    EXPECT_FALSE(Has(html, outside)) << outside;
  }
  EXPECT_TRUE(Has(html, "Content-Security-Policy\" content=\"default-src 'none'"));
}

TEST_F(VisitsTest, AChartOnlyWhereAskedAndNoNameChangesWhatGnuplotRuns) {
  if (::system("command -v gnuplot >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "gnuplot is not installed (tools/setup-deps installs it)";
  }
  // A name with line breaks is only a name.
  const std::string name = "steps\n!touch INJECTED\n'.png";
  CommandRun r =
      Summarise("--chart \"$(printf 'steps\\n!touch INJECTED\\n'\"'\"'.png')\" " + TwoStands());
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(ReadFile(dir_ / name).substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_FALSE(fs::exists(dir_ / "INJECTED"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  // What cannot be written is said, with the system's reason, and the exit code says so.
  r = Summarise("--chart /dev/full " + TwoStands());
  EXPECT_EQ(r.exitCode, 5) << r.output;
  EXPECT_TRUE(Has(r.output,
                  "cafe-orsa-visits: cannot write the chart '/dev/full': No space left "
                  "on device"))
      << r.output;
  r = Summarise("--chart missing/steps.png " + TwoStands());
  EXPECT_EQ(r.exitCode, 5) << r.output;
  EXPECT_TRUE(Has(r.output,
                  "cannot write the chart 'missing/steps.png': No such file or "
                  "directory"))
      << r.output;
}

TEST_F(VisitsTest, WithoutGnuplotTheTableIsGivenAndTheMissingChartSaidPlainly) {
  CommandRun r = Summarise("--chart chart.png " + TwoStands(), "PATH=" + (dir_ / "none").string());
  EXPECT_EQ(r.exitCode, 3) << r.output;
  EXPECT_TRUE(Has(r.output, "  by visitors                               5\n")) << r.output;
  EXPECT_TRUE(Has(r.output, "cafe-orsa-visits: gnuplot is not installed, so no chart was written"))
      << r.output;
  EXPECT_FALSE(fs::exists(dir_ / "chart.png"));
}

TEST_F(VisitsTest, InputsThatHoldNoVisitLineAreRefusedWithTheirReason) {
  std::ofstream(dir_ / "empty.log").close();
  std::ofstream(dir_ / "calls.trace") << "FrmInitForm(0x801D) -> 0x0001\n";
  fs::create_directory(dir_ / "logs");
  const struct {
    std::string log;
    const char* said;
  } cases[] = {
      {"empty.log", "'empty.log' holds no visit line: it is empty"},
      {"calls.trace", "'calls.trace' holds no visit line (line 1: not JSON"},
      {ORSA_VISITS, "holds no visit line (line 1: not"},
      {"logs", "cannot read 'logs': it is a folder, not a visit log"},
      {"nowhere.log", "cannot read 'nowhere.log': No such file or directory"},
  };
  for (const auto& c : cases) {
    CommandRun r = Summarise("'" + c.log + "'");
    EXPECT_EQ(r.exitCode, 4) << c.log << "\n" << r.output;
    EXPECT_TRUE(Has(r.output, c.said)) << c.log << "\n" << r.output;
    EXPECT_TRUE(Has(r.output, "cafe-orsa-visits: no visit to sum up")) << r.output;
    // With a good log beside it the summary is still given, and the exit code still says so.
    r = Summarise("'" + c.log + "' " + kLogs + "hall-a.log");
    EXPECT_EQ(r.exitCode, 4) << c.log << "\n" << r.output;
    EXPECT_TRUE(Has(r.output, "  all                                       5\n")) << r.output;
  }
}

TEST_F(VisitsTest, ALineTooLongIsPassedOverAndTheRestRead) {
  {
    std::ofstream log(dir_ / "long.log");
    log << Line() << "\n{\"ended\":\"quit\",\"x\":\"" << std::string(visits::kMaxLineBytes, 'x')
        << "\"}\n"
        << Line() << "\r\n";
  }
  CommandRun r = Summarise("long.log");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "long.log:2: line not read: longer than 1048576 bytes")) << r.output;
  EXPECT_TRUE(Has(r.output, "  all                                       2\n")) << r.output;
}

TEST_F(VisitsTest, AFullStandardOutputAndAnOutputThatIsALogAreErrors) {
  CommandRun r = testing_support::RunCommand(std::string(ORSA_VISITS) + " " + TwoStands() +
                                             " 2>&1 >/dev/full");
  EXPECT_EQ(r.exitCode, 5) << r.output;
  EXPECT_TRUE(Has(r.output, "cannot write the table to standard output: No space left on device"))
      << r.output;

  fs::copy_file(kLogs + "hall-a.log", dir_ / "hall-a.log");
  fs::create_symlink("hall-a.log", dir_ / "link.log");
  r = Summarise("--csv link.log hall-a.log");
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_TRUE(Has(r.output,
                  "the CSV file 'link.log' is the log 'hall-a.log': an output never "
                  "replaces a log"))
      << r.output;
  EXPECT_EQ(ReadFile(dir_ / "hall-a.log"), ReadFile(kLogs + "hall-a.log"));
  r = Summarise("--csv same --html same hall-a.log");
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_FALSE(fs::exists(dir_ / "same"));
}

TEST(LineReader, GivesEachLineAndPassesOverOnesPastItsLimitKeepingNothingOfThem) {
  fs::path file = fs::temp_directory_path() / ("orsa-lines-" + std::to_string(::getpid()));
  std::ofstream(file) << "one\r\n" << std::string(200000, 'x') << "\n\nfour-is-16-bytes\nlast";
  int fd = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  visits::LineReader reader(fd, 16);
  std::string_view line;
  using Got = visits::LineReader::Got;
  ASSERT_EQ(reader.Next(line), Got::kLine);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(reader.Next(line), Got::kTooLong);
  EXPECT_EQ(reader.number(), 2);
  ASSERT_EQ(reader.Next(line), Got::kLine);
  EXPECT_EQ(line, "");
  ASSERT_EQ(reader.Next(line), Got::kLine);
  EXPECT_EQ(line, "four-is-16-bytes");
  ASSERT_EQ(reader.Next(line), Got::kLine);  // cut short at the end: still a line
  EXPECT_EQ(line, "last");
  EXPECT_EQ(reader.number(), 5);
  EXPECT_EQ(reader.Next(line), Got::kEnd);
  ::close(fd);
  fs::remove(file);
}

}  // namespace
