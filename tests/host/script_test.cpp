// Pen scripts: the parser's lines and refusals, and the player turning commands into timed
// events, recordings and replays.
#include "host/core/script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using script::Command;
using T = penlib::InputEvent::Type;

std::vector<Command> ParseOk(const std::string& text) {
  std::string error;
  auto commands = script::Parse(text, "s.txt", error);
  EXPECT_TRUE(commands.has_value()) << error;
  return commands.value_or(std::vector<Command>{});
}

script::Script StepsOk(const std::string& text) {
  std::string error;
  auto steps = script::Expand(ParseOk(text), "s.txt", error);
  EXPECT_TRUE(steps) << error;
  return steps.value_or(script::Script{});
}

TEST(ScriptParse, GoodLines) {
  auto c = ParseOk(
      "# a comment\n"
      "\n"
      "   \t\n"
      "tap 0 0\n"
      "stroke 10 20 30 40 639 399   # trailing comment\n"
      "down 5 6\r\n"
      "move 7 8\n"
      "up\n"
      "type  Hello # world \n"
      "key Tab\n"
      "key Escape\n"
      "wait 250\n"
      "snapshot page-1\n");
  ASSERT_EQ(c.size(), 10u);
  EXPECT_EQ(c[0].kind, Command::Kind::kTap);
  EXPECT_EQ(c[0].line, 4);
  EXPECT_EQ(c[0].points, (std::vector<script::Point>{{0, 0}}));
  EXPECT_EQ(c[1].kind, Command::Kind::kStroke);
  EXPECT_EQ(c[1].points, (std::vector<script::Point>{{10, 20}, {30, 40}, {639, 399}}));
  EXPECT_EQ(c[2].kind, Command::Kind::kDown);
  EXPECT_EQ(c[3].kind, Command::Kind::kMove);
  EXPECT_EQ(c[4].kind, Command::Kind::kUp);
  EXPECT_EQ(c[5].kind, Command::Kind::kType);
  EXPECT_EQ(c[5].text, " Hello # world ");  // verbatim after one space
  EXPECT_EQ(c[6].key, penlib::kKeyTab);
  EXPECT_EQ(c[7].key, penlib::kKeyEscape);
  EXPECT_EQ(c[8].ms, 250);
  EXPECT_EQ(c[9].kind, Command::Kind::kSnapshot);
  EXPECT_EQ(c[9].text, "page-1");
  EXPECT_EQ(c[9].line, 13);
}

TEST(ScriptParse, ErrorsNameTheLineAndTheReason) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"tap 1 1\njump 3 4\n", "s.txt:2: unknown command 'jump'"},
      {"tap 1 x\n", "s.txt:1: bad number 'x'"},
      {"tap 1.5 2\n", "s.txt:1: bad number '1.5'"},
      {"tap 640 0\n", "s.txt:1: point 640 0 is outside the panel (x 0-639, y 0-399)"},
      {"\n\ntap 0 400\n", "s.txt:3: point 0 400 is outside the panel (x 0-639, y 0-399)"},
      {"tap -1 0\n", "s.txt:1: point -1 0 is outside the panel (x 0-639, y 0-399)"},
      {"tap 1\n", "s.txt:1: coordinates come in pairs X Y"},
      {"tap 1 2 3 4\n", "s.txt:1: tap takes one point X Y"},
      {"stroke 1 2\n", "s.txt:1: stroke takes two or more points X1 Y1 X2 Y2 ..."},
      {"up 3\n", "s.txt:1: up takes nothing after it"},
      {"wait\n", "s.txt:1: wait takes one number of milliseconds, 0 or more"},
      {"wait -5\n", "s.txt:1: wait takes one number of milliseconds, 0 or more"},
      {"wait 86400001\n", "s.txt:1: wait of 86400001 ms is longer than a day"},
      {"key Space\n", "s.txt:1: key takes one of Tab, Backspace, Enter, Escape"},
      {"type\n", "s.txt:1: type takes the text to type after one space"},
      {"type#x\n", "s.txt:1: type takes the text to type after one space"},
      {"snapshot\n", "s.txt:1: snapshot takes one NAME"},
      {"snapshot a/b\n", "s.txt:1: snapshot name 'a/b' may not contain '/' or '..'"},
      {"snapshot ..x\n", "s.txt:1: snapshot name '..x' may not contain '/' or '..'"},
      {"snapshot a\x01z\n", "s.txt:1: snapshot name 'a\\x01z' may not contain control characters"},
      {"snapshot a\x7F\n", "s.txt:1: snapshot name 'a\\x7F' may not contain control characters"},
      {"move 1 1\n", "s.txt:1: the pen is not down (put it down with down first)"},
      {"up\n", "s.txt:1: the pen is not down (put it down with down first)"},
      {"down 1 1\ntap 2 2\n", "s.txt:2: the pen is already down (lift it with up first)"},
      {"view 45\n", "s.txt:1: view takes one of 0, 90, 180, 270 (degrees clockwise)"},
      {"view\n", "s.txt:1: view takes one of 0, 90, 180, 270 (degrees clockwise)"},
      {"close now\n", "s.txt:1: close takes nothing after it"},
      // CR, vertical tab and form feed are blanks wherever they stand.
      {"\r#\n\vjump\n", "s.txt:2: unknown command 'jump'"},
      {"\f\r\v\ntap\f1\v2\r3\n", "s.txt:2: coordinates come in pairs X Y"},
      {"\x1b[2Jx\n", "s.txt:1: unknown command '\\x1B[2Jx'"},
      // Long input is cut in the message, also when it is written in escapes (a value of
      // unprintable bytes once made a message four times as long).
      {"tap 1 1234567890123456789012345678901234567890123456789\n",
       "s.txt:1: bad number '1234567890123456789012345678901234567890...'"},
      {"\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\n",
       "s.txt:1: unknown command "
       "'\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B...'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(script::Parse(c.text, "s.txt", error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // A zero byte in a snapshot name once wrote the picture under an empty name.
  std::string error;
  EXPECT_FALSE(script::Parse(std::string("snapshot \0a\n", 12), "s.txt", error));
  EXPECT_EQ(error, "s.txt:1: snapshot name '\\x00a' may not contain control characters");
}

TEST(ScriptParse, BlanksOtherThanSpaceAndTabAreBlanksToo) {
  // Each of these once crashed the parser or was read as a command.
  for (const char* text : {"\r", "\r#", "\v", "\f", "\r\n", "\v# x", "\f\t\r"}) {
    std::string error;
    auto c = script::Parse(text, "s.txt", error);
    ASSERT_TRUE(c.has_value()) << error;
    EXPECT_TRUE(c->empty());
  }
  auto c = ParseOk("\vtap\f1\r2\r\n\fwait 1");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].points, (std::vector<script::Point>{{1, 2}}));
  EXPECT_EQ(c[1].ms, 1);
}

TEST(ScriptParse, UnreadableFileIsAnError) {
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"no/such/script.txt",
       "no/such/script.txt: cannot read the script (No such file or directory)"},
      {".", ".: cannot read the script (it is a folder)"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(script::Load(c.path, error).has_value()) << c.path;
    EXPECT_EQ(error, c.error);
  }
}

TEST(ScriptParse, AScriptTakesFourBytesAStep) {
  // A long script is kept as compact steps, not as parsed lines.
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "tap 1 2\nwait 5\ntype hello\nsnapshot s\n";
  std::string error;
  auto commands = script::Parse(text, "s", error);
  ASSERT_TRUE(commands) << error;
  script::Script s = script::Expand(*commands, "s", error).value();
  EXPECT_EQ(s.steps().size(), 5000u);
  EXPECT_EQ(sizeof(script::Step), 4u);
  EXPECT_EQ(s.Text(s.steps()[3]), "hello");
  EXPECT_EQ(s.Text(s.steps()[4]), "s");
}

// The commands' table is the one list: the script format's guide lists the same commands, in
// the same order.
TEST(ScriptParse, TheGuideListsEveryCommandOfTheTable) {
  std::ifstream guide(std::string(ORSA_SOURCE_DIR) + "/docs/script-format.md");
  ASSERT_TRUE(guide);
  std::vector<std::string> listed;
  bool inCommands = false;
  for (std::string line; std::getline(guide, line);) {
    if (line.rfind("## ", 0) == 0) inCommands = line == "## Commands";
    if (!inCommands || line.rfind("| `", 0) != 0) continue;
    listed.push_back(line.substr(3, line.find_first_of(" `", 3) - 3));
  }
  std::vector<std::string> names;
  for (std::string_view name : script::CommandNames()) names.emplace_back(name);
  EXPECT_EQ(listed, names);
}

// Everything a script's steps stand for, in order, as a player hands it out.
struct Played {
  std::vector<script::Player::Item> items;
  std::vector<long> waits;  // the wait before each item
};

Played Play(const std::string& text) {
  std::string error;
  auto commands = script::Parse(text, "s", error);
  EXPECT_TRUE(commands) << error;
  script::Player player(
      script::Expand(commands.value_or(std::vector<Command>{}), "s", error).value());
  Played p;
  for (;;) {
    long waited = player.PassWaits(-1);
    if (player.Ended()) break;
    p.waits.push_back(waited);
    p.items.push_back(player.Take());
  }
  return p;
}

TEST(ScriptPlayer, CommandsBecomeEventsInOrder) {
  Played p = Play(
      "tap 1 2\nstroke 3 4 5 6 7 8\ndown 9 9\nwait 5\nwait 7\nmove 10 11\nup\n"
      "type ab\nkey Enter\nsnapshot x\nview 270\ntype c\nclose\n");
  using I = script::Player::Item::Kind;
  struct Want {
    I kind;
    T type;
    int x, y, key;
  };
  const Want want[] = {
      {I::kEvent, T::kPenDown, 1, 2, 0}, {I::kEvent, T::kPenUp, 1, 2, 0},
      {I::kEvent, T::kPenDown, 3, 4, 0}, {I::kEvent, T::kPenMove, 5, 6, 0},
      {I::kEvent, T::kPenMove, 7, 8, 0}, {I::kEvent, T::kPenUp, 7, 8, 0},
      {I::kEvent, T::kPenDown, 9, 9, 0}, {I::kEvent, T::kPenMove, 10, 11, 0},
      {I::kEvent, T::kPenUp, 10, 11, 0}, {I::kEvent, T::kKey, 0, 0, 'a'},
      {I::kEvent, T::kKey, 0, 0, 'b'},   {I::kEvent, T::kKey, 0, 0, 13},
      {I::kSnapshot, T::kNone, 0, 0, 0}, {I::kView, T::kNone, 0, 0, 0},
      {I::kEvent, T::kKey, 0, 0, 'c'},   {I::kClose, T::kNone, 0, 0, 0},
  };
  ASSERT_EQ(p.items.size(), std::size(want));
  for (size_t i = 0; i < p.items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p.items[i].kind, want[i].kind);
    EXPECT_EQ(p.waits[i], i == 7 ? 12 : 0);  // two waits in a row pass together
    if (p.items[i].kind != I::kEvent) continue;
    EXPECT_EQ(p.items[i].event.type, want[i].type);
    if (want[i].type == T::kKey) {
      EXPECT_EQ(p.items[i].event.key, want[i].key);
    } else {
      EXPECT_EQ(p.items[i].event.x, want[i].x);
      EXPECT_EQ(p.items[i].event.y, want[i].y);
    }
  }
  EXPECT_EQ(p.items[12].name, "x");
  EXPECT_EQ(p.items[13].quarters, 3);
}

TEST(ScriptPlayer, ABudgetStopsPartWayThroughAWait) {
  script::Player player(StepsOk("wait 100\nwait 50\ntap 1 1\n"));
  EXPECT_EQ(player.PassWaits(30), 30);
  EXPECT_TRUE(player.AtWait());
  EXPECT_EQ(player.WaitLeftMs(), 70);
  EXPECT_EQ(player.PassWaits(100), 100);
  EXPECT_EQ(player.WaitLeftMs(), 20);
  EXPECT_EQ(player.PassWaits(0), 0);
  EXPECT_EQ(player.PassWaits(-1), 20);
  EXPECT_FALSE(player.AtWait());
  EXPECT_EQ(player.Peek().event.type, T::kPenDown);
}

TEST(ScriptPlayer, EachStepTakesItsTimeBeforeItIsTaken) {
  script::Player player(StepsOk("wait 40\ntype ab\nsnapshot x\nview 90\n"));
  EXPECT_EQ(player.NextStepMs(), 40);
  player.PassWaits(-1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(player.NextStepMs(), script::kEventStepMs);
    player.Pop();
  }
  EXPECT_EQ(player.NextStepMs(), 0);
  player.Pop();
  EXPECT_EQ(player.NextStepMs(), 0);
  player.Pop();
  EXPECT_TRUE(player.Ended());
  EXPECT_EQ(player.NextStepMs(), 0);
}

// The pacer's answers at given clock readings: a sleep until the step is due (a wait of the
// script or the player's step before an event), the step when it is due, the speed scaling
// every step's time, a pause moving what is due by its length, and the clock's wrap.
TEST(ScriptPacer, AnswersASleepOrTheStepThatIsDue) {
  using A = script::Pacer::Answer::Kind;
  script::Pacer pacer(StepsOk("wait 100\ntap 1 1\nsnapshot x\nwait 0\nview 90\n"));
  auto next = pacer.Next(1000);  // the clock starts here
  EXPECT_EQ(next.kind, A::kSleep);
  EXPECT_EQ(next.untilMs, 1100u);
  EXPECT_TRUE(next.wait);
  EXPECT_EQ(pacer.Next(1099).untilMs, 1100u);
  next = pacer.Next(1100);
  EXPECT_EQ(next.kind, A::kSleep);
  EXPECT_EQ(next.untilMs, 1110u);
  EXPECT_FALSE(next.wait);
  // Asked late: the step is given, and the next one is due from when this one was due.
  next = pacer.Next(1150);
  EXPECT_EQ(next.kind, A::kItem);
  EXPECT_EQ(next.item.event.type, T::kPenDown);
  EXPECT_EQ(pacer.Next(1150).item.event.type, T::kPenUp);
  EXPECT_EQ(pacer.Next(1150).item.kind, script::Player::Item::Kind::kSnapshot);
  // A snapshot takes no time; a wait of nothing passes unseen.
  EXPECT_EQ(pacer.Next(1150).kind, A::kItem);
  EXPECT_EQ(pacer.Next(1150).kind, A::kEnded);
  EXPECT_TRUE(pacer.Ended());
}

TEST(ScriptPacer, SpeedPauseAndTheClocksWrap) {
  using A = script::Pacer::Answer::Kind;
  script::Pacer fast(StepsOk("wait 1001\ntap 1 1\n"), 4);
  EXPECT_EQ(fast.Next(0).untilMs, 250u);  // 1001 / 4, rounded
  EXPECT_EQ(fast.Next(250).untilMs, 253u);

  script::Pacer pacer(StepsOk("wait 100\ntap 1 1\n"));
  pacer.Start(0xFFFFFFF0u);
  EXPECT_EQ(pacer.Next(0xFFFFFFF0u).untilMs, 0x54u);  // across the wrap
  pacer.Pause(20);
  auto next = pacer.Next(30);
  EXPECT_EQ(next.kind, A::kSleep);
  EXPECT_EQ(next.untilMs, 30 + script::Pacer::kPausedLookMs);
  EXPECT_TRUE(pacer.paused());
  pacer.Resume(520);  // paused for 500 ms: the wait ends 500 ms later
  EXPECT_EQ(pacer.Next(530).untilMs, 0x54u + 500);
  EXPECT_EQ(pacer.Next(0x54u + 500).untilMs, 0x54u + 510);
  EXPECT_EQ(pacer.Next(0x54u + 510).kind, A::kItem);
}

// Drive gives a sink every step in order on the sink's clock and comes back at each input
// event; a close that returns lets the play go on unless the sink stops the pacer; a sleep
// that times out or stops ends the drive where it stands, the step still to come.
TEST(ScriptDrive, GivesTheStepsToTheSinkAndComesBackAtEachEvent) {
  struct LogSink : script::Sink {
    uint32_t clock = 0;
    std::string log;
    script::Pacer* stopOnClose = nullptr;
    std::optional<script::Sink::Woke> next;  // how the next sleep ends instead of its time
    uint32_t ClockMs() override { return clock; }
    Woke Sleep(uint32_t untilMs, bool wait) override {
      log += (wait ? "wait " : "step ") + std::to_string(untilMs - clock) + ";";
      if (next) return *std::exchange(next, std::nullopt);
      clock = untilMs;
      return Woke::kDue;
    }
    void Snapshot(const std::string& name) override { log += "snapshot " + name + ";"; }
    void View(int quarters) override { log += "view " + std::to_string(quarters) + ";"; }
    void Close() override {
      log += "close;";
      if (stopOnClose) stopOnClose->Stop();
    }
  };
  const std::string text = "wait 100\ntap 1 1\nsnapshot a\nview 90\nclose\ntap 2 2\n";
  LogSink sink;
  script::Pacer pacer(StepsOk(text));
  penlib::InputEvent e;
  ASSERT_EQ(script::Drive(pacer, sink, e), script::Played::kEvent);
  EXPECT_EQ(e.type, T::kPenDown);
  EXPECT_EQ(sink.log, "wait 100;step 10;");
  ASSERT_EQ(script::Drive(pacer, sink, e), script::Played::kEvent);
  EXPECT_EQ(e.type, T::kPenUp);
  ASSERT_EQ(script::Drive(pacer, sink, e), script::Played::kEvent);
  EXPECT_EQ(e.x, 2);
  EXPECT_EQ(sink.log, "wait 100;step 10;step 10;snapshot a;view 1;close;step 10;");
  EXPECT_EQ(script::Drive(pacer, sink, e), script::Played::kEvent);
  EXPECT_EQ(script::Drive(pacer, sink, e), script::Played::kEnded);

  LogSink stopping;
  script::Pacer stopped(StepsOk(text));
  stopping.stopOnClose = &stopped;
  stopping.next = script::Sink::Woke::kTimedOut;
  EXPECT_EQ(script::Drive(stopped, stopping, e), script::Played::kTimedOut);
  stopping.next = script::Sink::Woke::kStopped;
  EXPECT_EQ(script::Drive(stopped, stopping, e), script::Played::kStopped);
  EXPECT_EQ(stopping.log, "wait 100;wait 100;");
  for (int event = 0; event < 2; ++event) {
    EXPECT_EQ(script::Drive(stopped, stopping, e), script::Played::kEvent);
  }
  EXPECT_EQ(script::Drive(stopped, stopping, e), script::Played::kEnded);
  EXPECT_EQ(stopping.log, "wait 100;wait 100;wait 100;step 10;step 10;snapshot a;view 1;close;");
}

penlib::InputEvent Pen(T type, int x, int y) {
  penlib::InputEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  return e;
}

penlib::InputEvent KeyEv(int key) {
  penlib::InputEvent e;
  e.type = T::kKey;
  e.key = key;
  return e;
}

TEST(ScriptRecorder, CoalescesAndWritesWhatThePlayerPlaysBack) {
  script::Recorder r;
  struct Timed {
    penlib::InputEvent e;
    uint32_t t;
  };
  const std::vector<Timed> input = {
      {Pen(T::kPenDown, 100, 50), 500},  // a tap after half a second
      {Pen(T::kPenUp, 100, 50), 520},
      {Pen(T::kPenDown, 10, 10), 1000},  // a quick stroke with a repeated point
      {Pen(T::kPenMove, 11, 12), 1010},
      {Pen(T::kPenMove, 11, 12), 1015},
      {Pen(T::kPenMove, 14, 15), 1020},
      {Pen(T::kPenUp, 14, 15), 1030},
      {Pen(T::kPenMove, 300, 300), 1040},  // hovering: not the pen
      {Pen(T::kPenDown, 200, 200), 2000},  // a held press, released elsewhere
      {Pen(T::kPenUp, 210, 205), 2400},
      {KeyEv('4'), 3000},
      {KeyEv('2'), 3005},
      {KeyEv(' '), 3010},
      {KeyEv(penlib::kKeyBackspace), 3020},
  };
  for (const Timed& t : input) r.Add(t.e, t.t);
  const std::string text = r.Text();
  EXPECT_EQ(text,
            "wait 490\ntap 100 50\n"
            "wait 480\nstroke 10 10 11 12 14 15\n"
            "wait 960\ndown 200 200\nwait 390\nmove 210 205\nup\n"
            "wait 580\ntype 42 \nkey Backspace\n");

  // Played back, the events are the ones given (less the dropped ones), each where it was.
  Played played = Play(text);
  std::vector<Timed> expected;
  for (const Timed& t : input) {
    if (t.t == 1015 || t.t == 1040) continue;
    if (t.t == 2400) expected.push_back({Pen(T::kPenMove, 210, 205), 2400});
    expected.push_back(t);
  }
  long clock = 0;
  size_t k = 0;
  for (size_t i = 0; i < played.items.size(); ++i) {
    const penlib::InputEvent& ev = played.items[i].event;
    ASSERT_LT(k, expected.size());
    clock += played.waits[i] + script::kEventStepMs;
    const penlib::InputEvent& want = expected[k].e;
    EXPECT_EQ(ev.type, want.type) << k;
    EXPECT_EQ(ev.x, want.type == T::kKey ? 0 : want.x) << k;
    EXPECT_EQ(ev.y, want.type == T::kKey ? 0 : want.y) << k;
    EXPECT_EQ(ev.key, want.key) << k;
    // Pauses are kept to within the player's step and the smallest written wait.
    EXPECT_NEAR(clock, static_cast<long>(expected[k].t),
                script::kMinRecordedWaitMs + script::kEventStepMs)
        << k;
    ++k;
  }
  EXPECT_EQ(k, expected.size());
}

TEST(ScriptRecorder, PausesPastThe32BitClockKeepTheirLength) {
  // The recorder's clock is 64 bits: a pause across 2^32 ms, and one of 30 days (past 2^31 ms,
  // which a 32-bit difference took for a step back), keep their lengths.
  const uint64_t kDay = 86'400'000;
  script::Recorder r;
  r.Add(Pen(T::kPenDown, 100, 50), 0xFFFFFF00u);
  r.Add(Pen(T::kPenUp, 100, 50), 0xFFFFFF00u + script::kEventStepMs);
  r.Add(Pen(T::kPenDown, 20, 30), 0x100000100u);  // 0x200 - 10 ms later
  r.Add(Pen(T::kPenUp, 20, 30), 0x100000100u + script::kEventStepMs);
  r.Add(Pen(T::kPenDown, 40, 60), 0x100000100u + 2 * script::kEventStepMs + 30 * kDay);
  r.Add(Pen(T::kPenUp, 40, 60), 0x100000100u + 3 * script::kEventStepMs + 30 * kDay);
  std::string text = r.Text();
  std::string waits;
  for (int d = 0; d < 30; ++d) waits += "wait 86400000\n";
  EXPECT_EQ(text.substr(text.find("tap 100 50\n")),
            "tap 100 50\nwait " + std::to_string(0x200 - 2 * script::kEventStepMs) +
                "\ntap 20 30\n" + waits + "tap 40 60\n");
  std::string error;
  EXPECT_TRUE(script::Parse(text, "rec", error)) << error;
}

TEST(ScriptRecorder, APauseLongerThanADayIsWrittenAsWaitsAScriptTakes) {
  script::Recorder r;
  r.Add(Pen(T::kPenDown, 100, 50), 0);
  r.Add(Pen(T::kPenUp, 100, 50), script::kEventStepMs);
  const uint32_t later = 216'000'000;  // two and a half days
  r.Add(Pen(T::kPenDown, 20, 30), script::kEventStepMs + later);
  r.Add(Pen(T::kPenUp, 20, 30), 2 * script::kEventStepMs + later);
  std::string text = r.Text();
  EXPECT_EQ(text, "tap 100 50\nwait 86400000\nwait 86400000\nwait 43199980\ntap 20 30\n");
  std::string error;
  EXPECT_TRUE(script::Parse(text, "rec", error)) << error;
}

}  // namespace

namespace {

TEST(ScriptRecorder, ASlowStrokeKeepsItsPace) {
  // 150 moves 16 ms apart (2.4 s): the player's own pace is 10 ms an event, so waits are
  // written in between, and the played stroke takes as long as the drawn one.
  script::Recorder r;
  uint32_t t = 1000;
  r.Add(Pen(T::kPenDown, 100, 100), t);
  for (int i = 1; i <= 150; ++i) r.Add(Pen(T::kPenMove, 100 + i, 100 + i / 2), t += 16);
  r.Add(Pen(T::kPenUp, 250, 175), t += 16);
  Played played = Play(r.Text());
  ASSERT_EQ(played.items.size(), 152u);
  long clock = 0, first = 0;
  for (size_t i = 0; i < played.items.size(); ++i) {
    clock += played.waits[i] + script::kEventStepMs;
    if (i == 0) first = clock;
    EXPECT_NEAR(clock - first, 16 * static_cast<long>(i), script::kMinRecordedWaitMs) << i;
  }
}

TEST(ScriptRecorder, ViewTurnsSnapshotsAndTheCloseAreRecorded) {
  script::Recorder r;
  r.Add(Pen(T::kPenDown, 10, 10), 100);
  r.Add(Pen(T::kPenUp, 10, 10), 110);
  r.AddView(2, 500);
  r.AddSnapshot("snapshot-001", 505);
  r.Add(KeyEv('x'), 1000);
  r.AddClose(3000);
  EXPECT_EQ(r.Text(),
            "wait 90\ntap 10 10\nwait 390\nview 180\nsnapshot snapshot-001\n"
            "wait 490\ntype x\nwait 2000\nclose\n");
  Played p = Play(r.Text());
  ASSERT_EQ(p.items.size(), 6u);
  EXPECT_EQ(p.items[5].kind, script::Player::Item::Kind::kClose);
}

}  // namespace
