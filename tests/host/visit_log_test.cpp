// The visit log (--visit-log): one line per visit with how it ended, what it saw and ordered,
// from real runs of the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_command.h"
#include "tools/visits/visits_summary.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives no lines, and a last line without a newline is still
// returned.
std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Read as binary so that the chart's leading bytes compare exactly. A missing file gives an empty
// string, which is why the tests check their scripts for emptiness before running them.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class VisitLogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // directories.
    dir_ =
        fs::temp_directory_path() / ("orsa-visit-log-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program headless on `script` with the visit log; returns the log's visits.
  std::vector<visits::Visit> Run(const std::string& script, const std::string& extra,
                                 std::vector<std::string>* lines = nullptr) {
    // The stream is a temporary, closed at the end of this statement, so the script is fully
    // written before the program starts.
    std::ofstream(dir_ / "visit.script") << script;
    // The order of the redirections matters: standard error goes to the captured output first,
    // then standard output alone is discarded, so a failure shows just the program's messages.
    auto r = testing_support::RunCommand(
        std::string(ORSA_PROGRAM) + " --headless --date 1990-03-15 --script " +
        (dir_ / "visit.script").string() + " --snapshots " + dir_.string() + " --visit-log " +
        (dir_ / "visits.log").string() + " " + extra + " 2>&1 >/dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<visits::Visit> out;
    // Takes in the whole log, not just this run's lines, so a test that calls Run twice removes
    // the log in between.
    for (const std::string& line : Lines(dir_ / "visits.log")) {
      visits::Visit v;
      // A line that does not parse fails the test but is still pushed, so the visits and the raw
      // lines keep the same indices.
      EXPECT_TRUE(visits::ParseVisit(line, v)) << line;
      out.push_back(v);
      if (lines) lines->push_back(line);
    }
    return out;
  }

  fs::path dir_;
};

TEST_F(VisitLogTest, AKioskLogsEachVisitWithHowItEnded) {
  std::string tour = ReadFile(fs::path(ORSA_SOURCE_DIR) / "examples" / "tour.script");
  ASSERT_FALSE(tour.empty());
  std::ofstream(dir_ / "attract.script") << "tap 400 150\ntap 321 372\nwait 20000\n";
  std::vector<std::string> lines;
  std::vector<visits::Visit> v =
      Run(tour +
              "wait 1000\ntap 321 372\n"  // a visitor goes on to the instructions, then leaves
              "wait 121000\n"             // the idle reset; nobody for 30 s: the attract loop
              "wait 31000\n"
              "tap 100 100\n"  // stops the attract loop
              "wait 500\nclose\n",
          "--kiosk --stand hall-a --attract " + (dir_ / "attract.script").string(), &lines);
  const struct {
    const char* ended;
    bool attract;
    std::vector<std::string> pages;
  } expected[] = {
      {"quit",
       false,
       {"intro", "instructions", "entree", "beef", "extras", "nutrition", "check", "closing",
        "final"}},
      {"idle reset", false, {"intro", "instructions"}},
      {"attract loop", false, {"intro"}},
      {"attract stopped", true, {"intro", "instructions"}},
      {"run end", false, {"intro"}},
  };
  ASSERT_EQ(v.size(), std::size(expected));
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i].ended, expected[i].ended) << i;
    EXPECT_EQ(v[i].attract, expected[i].attract) << i;
    EXPECT_EQ(v[i].pages, expected[i].pages) << i;
  }
  EXPECT_EQ(v[2].inputs, 0);
  EXPECT_EQ(v[4].inputs, 0);  // the tap that stopped the attract loop went to nobody
  // The tour's order as the check showed it, its notices and the calculator.
  EXPECT_EQ(v[0].total, "27.52");
  EXPECT_NE(lines[0].find("\"order\":{\"dishes\":[{\"dish\":\"French Onion\",\"price\":\"3.25\"},"
                          "{\"dish\":\"Caesar Salad\",\"price\":\"2.50\"},{\"dish\":\"Boeuf "
                          "Bourgignon\",\"price\":\"12.50\"},{\"dish\":\"Wine\",\"price\":\"2."
                          "25\"},{\"dish\":\"Cheesecake\",\"price\":\"2.25\"}],\"subtotal\":\"22."
                          "75\",\"tax\":\"1.36\",\"tip\":\"3.41\",\"total\":\"27.52\"}"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("\"notices\":[\"instructions\",\"beef\"],\"calculator\":1}"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(v[1].total, "");
  // Each line names its stand; a visit's engaged time is its first to last touch, without the
  // idle reset's wait.
  for (const visits::Visit& visit : v) EXPECT_EQ(visit.stand, "hall-a");
  EXPECT_EQ(v[0].hand, "right");
  EXPECT_EQ(visits::EngagedMs(v[0]), v[0].lastInputMs - v[0].firstInputMs);
  EXPECT_GT(v[0].firstInputMs, 0);
  EXPECT_GE(v[1].ms, 121000);
  EXPECT_LT(visits::EngagedMs(v[1]), 1000);
  EXPECT_EQ(visits::EngagedMs(v[2]), -1);  // untouched

  // The summary of this very log.
  auto r = testing_support::RunCommand(std::string(ORSA_VISITS) + " " +
                                       (dir_ / "visits.log").string() + " 2>&1");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* row : {"  by visitors                               2\n",
                          "  Pressed QUIT                              1   50%    100%\n",
                          "  Beef Dishes                               1  100%\n",
                          "  right                                     2  100%\n"}) {
    EXPECT_NE(r.output.find(row), std::string::npos) << row << r.output;
  }
}

TEST_F(VisitLogTest, ALeftHandedVisitAndTheHostsNameAsTheStand) {
  std::string script =
      ReadFile(fs::path(ORSA_SOURCE_DIR) / "tests" / "e2e" / "scripts" / "left-hand.script");
  ASSERT_FALSE(script.empty());
  std::vector<visits::Visit> v = Run(script, "");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].hand, "left");  // chosen on the introduction, whatever came after
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(v[0].stand, host);
}

// --metrics: the stand's counters as a Prometheus text file, rewritten whole after each visit.
TEST_F(VisitLogTest, AKioskKeepsItsCountersForAFleet) {
  const fs::path metrics = dir_ / "cafe-orsa.prom";
  Run("tap 321 372\nwait 121000\ntap 321 372\nwait 500\nclose\n",
      "--kiosk --stand \"hall \\\"A\\\"\" --metrics " + metrics.string());
  std::string text = ReadFile(metrics);
  for (const char* line :
       {"cafe_orsa_info{stand=\"hall \\\"A\\\"\",version=\"1.0\"} 1\n",
        "cafe_orsa_visits_total{ending=\"idle_reset\"} 1\n",
        "cafe_orsa_visits_total{ending=\"run_end\"} 1\n",
        "cafe_orsa_visits_total{ending=\"quit\"} 0\n", "cafe_orsa_crashes_total 0\n",
        "cafe_orsa_visitor_visits_total 2\n", "cafe_orsa_engaged_seconds_count 2\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  EXPECT_EQ(text.find("cafe_orsa_last_visit_end_time_seconds 0\n"), std::string::npos) << text;
  // Nothing but the file itself is left beside it.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_NE(entry.path().filename().string().rfind(".cafe-orsa.prom", 0), 0u) << entry.path();
  }
  if (::system("command -v promtool >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "promtool is not installed (tools/setup-deps installs prometheus)";
  }
  auto check =
      testing_support::RunCommand("promtool check metrics < " + metrics.string() + " 2>&1");
  EXPECT_EQ(check.exitCode, 0) << check.output << text;
}

TEST_F(VisitLogTest, AMetricsFileThatCannotBeWrittenIsRefusedAtTheStart) {
  std::ofstream(dir_ / "visit.script") << "close\n";
  auto r = testing_support::RunCommand(std::string(ORSA_PROGRAM) + " --headless --kiosk --script " +
                                       (dir_ / "visit.script").string() + " --metrics " +
                                       (dir_ / "missing" / "m.prom").string() + " 2>&1");
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("cafe-orsa: cannot write the metrics file '" +
                          (dir_ / "missing" / "m.prom").string() + "' (No such file or directory)"),
            std::string::npos)
      << r.output;
}

TEST_F(VisitLogTest, HandWrittenEntriesAreCountedNotCopied) {
  std::string script = ReadFile(fs::path(ORSA_SOURCE_DIR) / "tests" / "e2e" / "scripts" /
                                "handwriting-room-signature.script");
  ASSERT_FALSE(script.empty());
  std::vector<std::string> lines;
  std::vector<visits::Visit> v = Run(script, "", &lines);
  ASSERT_EQ(v.size(), 1u);
  // Without an entry taken, the two searches below would pass while proving nothing.
  EXPECT_GT(v[0].taken, 0);
  // The room number and the signature are the visitor's: only the order's amounts are kept.
  EXPECT_EQ(lines[0].find("room\""), std::string::npos) << lines[0];
  // Searches the whole line, so any key or dish with these letters in it, such as "drink", would
  // fail as well.
  EXPECT_EQ(lines[0].find("ink"), std::string::npos) << lines[0];

  fs::remove(dir_ / "visits.log");
  script = ReadFile(fs::path(ORSA_SOURCE_DIR) / "tests" / "e2e" / "scripts" /
                    "handwriting-declined.script");
  v = Run(script, "");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].ended, "quit");
  EXPECT_EQ(v[0].taken, 1);
  EXPECT_EQ(v[0].declined, 1);
}

}  // namespace
