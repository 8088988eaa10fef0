#include "host/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using script::Command;
using script::Step;
using T = penlib::InputEvent::Type;

std::vector<Command> ParseOk(const std::string& text) {
  std::string error;
  auto commands = script::Parse(text, "s.txt", error);
  EXPECT_TRUE(commands.has_value()) << error;
  return commands.value_or(std::vector<Command>{});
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
      {"snapshot\n", "s.txt:1: snapshot takes one NAME"},
      {"snapshot a/b\n", "s.txt:1: snapshot name 'a/b' may not contain '/' or '..'"},
      {"snapshot ..x\n", "s.txt:1: snapshot name '..x' may not contain '/' or '..'"},
      {"move 1 1\n", "s.txt:1: the pen is not down (put it down with down first)"},
      {"up\n", "s.txt:1: the pen is not down (put it down with down first)"},
      {"down 1 1\ntap 2 2\n", "s.txt:2: the pen is already down (lift it with up first)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(script::Parse(c.text, "s.txt", error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ScriptParse, UnreadableFileIsAnError) {
  std::string error;
  EXPECT_FALSE(script::Load("no/such/script.txt", error).has_value());
  EXPECT_EQ(error, "no/such/script.txt: cannot read the script");
}

TEST(ScriptExpand, CommandsBecomeEventsInOrder) {
  auto steps =
      script::Expand(ParseOk("tap 1 2\nstroke 3 4 5 6 7 8\ndown 9 9\nwait 5\nmove 10 11\nup\n"
                             "type ab\nkey Enter\nsnapshot x\n"));
  struct Want {
    Step::Kind kind;
    T type;
    int x, y, key;
  };
  const Want want[] = {
      {Step::Kind::kEvent, T::kPenDown, 1, 2, 0},   {Step::Kind::kEvent, T::kPenUp, 1, 2, 0},
      {Step::Kind::kEvent, T::kPenDown, 3, 4, 0},   {Step::Kind::kEvent, T::kPenMove, 5, 6, 0},
      {Step::Kind::kEvent, T::kPenMove, 7, 8, 0},   {Step::Kind::kEvent, T::kPenUp, 7, 8, 0},
      {Step::Kind::kEvent, T::kPenDown, 9, 9, 0},   {Step::Kind::kWait, T::kNone, 0, 0, 0},
      {Step::Kind::kEvent, T::kPenMove, 10, 11, 0}, {Step::Kind::kEvent, T::kPenUp, 10, 11, 0},
      {Step::Kind::kEvent, T::kKey, 0, 0, 'a'},     {Step::Kind::kEvent, T::kKey, 0, 0, 'b'},
      {Step::Kind::kEvent, T::kKey, 0, 0, 13},      {Step::Kind::kSnapshot, T::kNone, 0, 0, 0},
  };
  ASSERT_EQ(steps.size(), std::size(want));
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].kind, want[i].kind);
    if (steps[i].kind != Step::Kind::kEvent) continue;
    EXPECT_EQ(steps[i].event.type, want[i].type);
    if (want[i].type == T::kKey) {
      EXPECT_EQ(steps[i].event.key, want[i].key);
    } else {
      EXPECT_EQ(steps[i].event.x, want[i].x);
      EXPECT_EQ(steps[i].event.y, want[i].y);
    }
  }
  EXPECT_EQ(steps[7].ms, 5);
  EXPECT_EQ(steps[13].name, "x");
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
            "wait 470\nstroke 10 10 11 12 14 15\n"
            "wait 960\ndown 200 200\nwait 390\nmove 210 205\nup\n"
            "wait 590\ntype 42 \nkey Backspace\n");

  // Played back, the events are the ones given (less the dropped ones), each where it was.
  std::string error;
  auto commands = script::Parse(text, "rec", error);
  ASSERT_TRUE(commands) << error;
  auto steps = script::Expand(*commands);
  std::vector<Timed> expected;
  for (const Timed& t : input) {
    if (t.t == 1015 || t.t == 1040) continue;
    if (t.t == 2400) expected.push_back({Pen(T::kPenMove, 210, 205), 2400});
    expected.push_back(t);
  }
  long clock = 0;
  size_t k = 0;
  for (const Step& s : steps) {
    if (s.kind == Step::Kind::kWait) {
      clock += s.ms;
      continue;
    }
    ASSERT_LT(k, expected.size());
    clock += script::kEventStepMs;
    const penlib::InputEvent& want = expected[k].e;
    EXPECT_EQ(s.event.type, want.type) << k;
    EXPECT_EQ(s.event.x, want.type == T::kKey ? 0 : want.x) << k;
    EXPECT_EQ(s.event.y, want.type == T::kKey ? 0 : want.y) << k;
    EXPECT_EQ(s.event.key, want.key) << k;
    // Pauses are kept to within the player's step and the smallest written wait.
    EXPECT_NEAR(clock, static_cast<long>(expected[k].t),
                script::kMinRecordedWaitMs + script::kEventStepMs)
        << k;
    ++k;
  }
  EXPECT_EQ(k, expected.size());
}

TEST(ScriptRecorder, PausesAcrossTheClocksWrapKeepTheirLength) {
  script::Recorder r;
  r.Add(Pen(T::kPenDown, 100, 50), 0xFFFFFF00u);
  r.Add(Pen(T::kPenUp, 100, 50), 0xFFFFFF00u + script::kEventStepMs);
  r.Add(Pen(T::kPenDown, 20, 30), 0x00000100u);  // 0x200 - 10 ms later, past the wrap
  r.Add(Pen(T::kPenUp, 20, 30), 0x00000100u + script::kEventStepMs);
  EXPECT_EQ(r.Text(), "wait " + std::to_string(0xFFFFFF00u - script::kEventStepMs) +
                          "\ntap 100 50\nwait " + std::to_string(0x200 - 2 * script::kEventStepMs) +
                          "\ntap 20 30\n");
}

}  // namespace
