// Hand-writing in the fields of a check page built in code: real training-writer digits at field
// size, the pause that reads an entry, ink straying outside a field, scratch-out, signature ink,
// and the keyboard beside the pen.
#include "penlib/ui/handwriting.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "penlib/core/abi.h"
#include "penlib/ink/pen_data.h"
#include "penlib/ui/runtime.h"
#include "tests/runtime/library_harness.h"
#include "tools/ink/entry_ink.h"

namespace runtime_test {
namespace {

using penlib::EventRecord;
using penlib::InputEvent;
using penlib::Rect;
namespace ink = penlib::ink;

constexpr size_t kTip = 0, kRoom = 1, kSignature = 2;
const Rect kTipBounds{333, 210, 32, 16};
const Rect kRoomBounds{133, 274, 64, 16};
const Rect kSignatureBounds{160, 304, 296, 48};
constexpr uint16_t kTotalId = 0x8046;

// Input with the time that passes before each item; waits with a limit run out when the next
// item is further away than the limit. Every wait is noted with the time and the tip's text.
class TimedBackend : public penlib::Backend {
 public:
  struct Item {
    uint32_t gap;
    InputEvent event;
  };
  struct Wait {
    uint32_t at;
    int timeout;
  };
  std::deque<Item> items;
  std::vector<Wait> waits;
  uint32_t now = 1000;
  uint32_t pendingGap = 0;  // of the next item still to pass

  void Present(const uint8_t*, const penlib::PanelRect&) override {}
  bool WaitInput(InputEvent& event, int timeoutMs) override {
    waits.push_back({now, timeoutMs});
    if (items.empty()) {
      if (timeoutMs > 0) now += static_cast<uint32_t>(timeoutMs);
      return false;
    }
    uint32_t gap = items.front().gap - pendingGap;
    if (timeoutMs >= 0 && gap > static_cast<uint32_t>(timeoutMs)) {
      now += static_cast<uint32_t>(timeoutMs);
      pendingGap += static_cast<uint32_t>(timeoutMs);
      return false;
    }
    now += gap + 10;
    pendingGap = 0;
    event = items.front().event;
    items.pop_front();
    return true;
  }
  uint32_t NowMs() override { return now; }

  void Add(InputEvent::Type type, int x, int y, uint32_t gap = 0) {
    items.push_back({gap, InputEvent{type, x, y, 0}});
  }
  void Key(int key, uint32_t gap = 0) {
    items.push_back({gap, {InputEvent::Type::kKey, 0, 0, key}});
  }
  void Tap(int x, int y, uint32_t gap = 0) {
    Add(InputEvent::Type::kPenDown, x, y, gap);
    Add(InputEvent::Type::kPenUp, x, y);
  }
  // Strokes in panel coordinates; the first begins after `gap` ms, the others at once.
  void Write(const std::vector<ink::InkStroke>& strokes, uint32_t gap = 0) {
    for (const ink::InkStroke& s : strokes) {
      Add(InputEvent::Type::kPenDown, s.front().x, s.front().y, gap);
      for (size_t i = 1; i < s.size(); ++i) Add(InputEvent::Type::kPenMove, s[i].x, s[i].y);
      Add(InputEvent::Type::kPenUp, s.back().x, s.back().y);
      gap = 0;
    }
  }
};

const std::vector<ink::PenSegment>& TrainingDigits() {
  static const std::vector<ink::PenSegment> digits = [] {
    std::vector<ink::PenSegment> d;
    std::string error;
    EXPECT_TRUE(
        ink::ReadPenDataFile(ORSA_SOURCE_DIR "/data/pendigits/pendigits-orig.tra", d, error))
        << error;
    return d;
  }();
  return digits;
}

// `text` by training writer 1, written in a field at its size: digits 12 pixels high standing
// 3 pixels above its bottom, from 2 pixels right of its left; panel coordinates.
std::vector<ink::InkStroke> Entry(const std::string& text, const Rect& field) {
  orsa_ink::EntryLayout layout;
  layout.left = field.left + 2;
  layout.baseline = field.top + field.height - 3;
  layout.height = field.height - 4;
  std::vector<ink::InkStroke> strokes;
  std::string error;
  EXPECT_TRUE(orsa_ink::LayOutEntry(TrainingDigits(), text, 1, layout, strokes, error)) << error;
  return strokes;
}

ink::InkStroke Line(int x0, int x1, int y) {
  ink::InkStroke s;
  for (int x = x0; x <= x1; x += 3) s.push_back({x, y});
  s.push_back({x1, y});
  return s;
}

class HandwritingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetMemory();
    penlib::Config config;
    config.backend = &backend;
    penlib::Install(kVector, config);
    CallOp(Op::LibOpen, {}, 2);
    page = AddForm(Rect{0, 0, 640, 400}, [](penlib::Form& f) {
      f.controls.push_back(Button(kTotalId, Rect{301, 242, 97, 20}, "GRAND TOTAL"));
      penlib::FormLabel around;  // black pixels right next to the tip field and under the ink
      around.rect = Rect{366, 210, -1, -1};
      around.text = "%%%%";
      f.labels.push_back(around);
      penlib::FormField tip;
      tip.id = 0x8045;
      tip.bounds = kTipBounds;
      tip.attributes = 0x0001;
      penlib::FormField room = tip;
      room.id = 0x8047;
      room.bounds = kRoomBounds;
      penlib::FormField signature = tip;
      signature.id = 0x8048;
      signature.bounds = kSignatureBounds;
      signature.attributes = 0x4003;
      f.fields = {tip, room, signature};
    });
    Draw();
    CallOp(Op::FrmSetActiveForm, {WordArg(page)});
    shown = Panel();
  }
  void TearDown() override {
    CallOp(Op::LibClose, {});
    penlib::Uninstall();
  }

  std::vector<uint8_t> Panel() const { return penlib::UnpackedPanel(); }
  uint8_t Pixel(int x, int y) const { return penlib::PanelPixel(x, y) ? 1 : 0; }
  void Draw() { CallOp(Op::FrmDrawForm, {WordArg(page), WordArg(1), WordArg(1)}); }

  EventRecord NextEvent() {
    EventRecord ev{};
    uint16_t status = 99;
    CallOp(Op::EvtGetEvent, {PointerArg(&ev), PointerArg(&status)});
    return ev;
  }
  void Handle(EventRecord& ev) {
    uint16_t status = 99;
    CallOp(Op::FrmHandleEvent, {PointerArg(&ev), PointerArg(&status)});
  }
  // Hands every event to the form until the input is used up; `selected` sees each control
  // selection as the program would.
  void Pump(const std::function<void(uint16_t)>& selected = {}) {
    for (;;) {
      EventRecord ev = NextEvent();
      if (ev.eType == penlib::kNilEvent) return;
      if (ev.eType == penlib::kControlSelectedEvent && selected) selected(ev.eData);
      Handle(ev);
    }
  }
  // Hands events to the form until the backend has no input left, without waiting further.
  void PumpInput() {
    while (!backend.items.empty()) {
      EventRecord ev = NextEvent();
      Handle(ev);
    }
  }

  std::string Text(size_t field) {
    penlib::TextDescriptor d{nullptr, 0};
    CallOp(Op::FrmGetObjectData,
           {WordArg(page), WordArg(static_cast<uint16_t>(field)), WordArg(3), PointerArg(&d)});
    return d.text ? std::string(d.text, d.length) : std::string();
  }
  void SetText(size_t field, const std::string& text) {
    penlib::TextDescriptor d{text.c_str(), static_cast<uint16_t>(text.size())};
    CallOp(Op::FrmSetObjectData,
           {WordArg(page), WordArg(static_cast<uint16_t>(field)), WordArg(3), PointerArg(&d)});
  }
  // What is shown is what drawing the form anew shows: its texts, no ink but the signature's.
  void ExpectShownAsDrawn() {
    std::vector<uint8_t> panel = Panel();
    Draw();
    EXPECT_EQ(panel, Panel());
  }
  penlib::FormField& Field(size_t i) { return penlib::FindForm(page)->fields[i]; }

  // Whether the panel equals `other` everywhere outside `r`.
  static bool SameOutside(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                          const Rect& r) {
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        bool in = x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
        if (!in && a[y * 640 + x] != b[y * 640 + x]) return false;
      }
    }
    return true;
  }

  TimedBackend backend;
  uint16_t page = 0;
  std::vector<uint8_t> shown;
};

TEST_F(HandwritingTest, RealDigitsBecomeTheFieldsTextAndTheInkGoes) {
  struct Case {
    size_t field;
    Rect bounds;
    std::string text;
  };
  for (const Case& c :
       {Case{kTip, kTipBounds, "15"}, Case{kTip, kTipBounds, "17.5"}, Case{kTip, kTipBounds, "7"},
        Case{kTip, kTipBounds, "120"}, Case{kRoom, kRoomBounds, "1204"}}) {
    SetText(c.field, "");
    Draw();
    backend.Write(Entry(c.text, c.bounds));
    Pump();
    EXPECT_EQ(Text(c.field), c.text);
    EXPECT_TRUE(Field(c.field).ink.empty()) << c.text;
    ExpectShownAsDrawn();
  }
}

TEST_F(HandwritingTest, ACancelledStrokeIsTakenBackAndNotRead) {
  // A lone stroke in the room number, cancelled: nothing of it stays, not even the focus. A
  // scratch-out through "15", cancelled: the entry is read without it. A lone stroke in the
  // signature, cancelled: no ink is kept.
  backend.Write({Line(kRoomBounds.left + 4, kRoomBounds.left + 20, kRoomBounds.top + 8)});
  backend.items.back().event.type = InputEvent::Type::kPenCancel;
  Pump();
  EXPECT_EQ(Panel(), shown);
  backend.Write(Entry("15", kTipBounds));
  backend.Write({Line(kTipBounds.left, kTipBounds.left + 30, kTipBounds.top + 8)});
  backend.items.back().event.type = InputEvent::Type::kPenCancel;
  Pump();
  EXPECT_EQ(Text(kTip), "15");
  ExpectShownAsDrawn();
  backend.Write({Line(kSignatureBounds.left + 4, kSignatureBounds.left + 90, 330)});
  backend.items.back().event.type = InputEvent::Type::kPenCancel;
  Pump();
  EXPECT_TRUE(Field(kSignature).ink.empty());
  ExpectShownAsDrawn();
}

TEST_F(HandwritingTest, InkStrayingOutsideTheFieldBelongsToItAndIsCleanedAway) {
  CallOp(Op::PenSetInking, {WordArg(0)});  // the library's echo of the pen; fields ink regardless
  // Writer 1's "17.5": the top bar of the 5 runs on to x = 366, past the field's right edge
  // and over the label's black pixels.
  std::vector<ink::InkStroke> entry = Entry("17.5", kTipBounds);
  entry.back().push_back({372, 205});  // and on, over white, above the label
  backend.Write(entry);
  PumpInput();
  EXPECT_EQ(Pixel(371, 207), 1);  // the ink is shown outside while the entry is pending
  EXPECT_EQ(Text(kTip), "");
  Pump();
  EXPECT_EQ(Text(kTip), "17.5");
  EXPECT_TRUE(SameOutside(Panel(), shown, kTipBounds));
}

TEST_F(HandwritingTest, AnEntryIsReadWhenThePenHasRestedForThePause) {
  backend.Write(Entry("1", kTipBounds));
  // "5" after 600 ms: still the same entry. Then "2" after 2 s: a new one, appended.
  std::vector<ink::InkStroke> five = Entry("15", kTipBounds);
  five.erase(five.begin());
  backend.Write(five, 600);
  std::vector<ink::InkStroke> two = Entry("152", kTipBounds);
  two.erase(two.begin(), two.begin() + static_cast<long>(Entry("15", kTipBounds).size()));
  backend.Write(two, 2000);
  Pump();
  EXPECT_EQ(Text(kTip), "152");
  // The waits while an entry was pending were limited to what was left of the pause.
  bool limited = false;
  for (const auto& w : backend.waits) {
    EXPECT_LE(w.timeout, static_cast<int>(penlib::kEntryPauseMs));
    limited = limited || w.timeout > 0;
  }
  EXPECT_TRUE(limited);
}

TEST_F(HandwritingTest, TheEntryIsReadExactlyAtTheEndOfThePause) {
  backend.Write(Entry("1", kTipBounds));
  PumpInput();
  uint32_t lifted = backend.now;
  // No input: the next wait is limited to the pause, and then the text is there.
  EventRecord ev = NextEvent();
  EXPECT_EQ(ev.eType, penlib::kNilEvent);
  ASSERT_GE(backend.waits.size(), 2u);
  EXPECT_EQ(backend.waits[backend.waits.size() - 2].timeout,
            static_cast<int>(penlib::kEntryPauseMs));
  EXPECT_EQ(backend.now, lifted + penlib::kEntryPauseMs);
  EXPECT_EQ(Text(kTip), "1");
}

TEST_F(HandwritingTest, ThePauseHoldsWhenTheMillisecondClockWraps) {
  // A kiosk left running for 49.7 days: the 32-bit clock passes 0 before, during or after the
  // entry's pause. "1", then "5" within the pause, is one entry read once.
  std::vector<ink::InkStroke> one = Entry("1", kTipBounds);
  std::vector<ink::InkStroke> five = Entry("15", kTipBounds);
  five.erase(five.begin(), five.begin() + static_cast<long>(one.size()));
  for (uint32_t before : {50u, 300u, 600u, 1000u, 1500u}) {
    SetText(kTip, "");
    Draw();
    backend.waits.clear();
    backend.now = 0u - before;
    backend.Write(one);
    PumpInput();
    uint32_t lifted = backend.now;
    EXPECT_EQ(Text(kTip), "") << before;  // not read before the pause is over
    backend.Write(five, 600);
    PumpInput();
    EXPECT_EQ(Text(kTip), "") << before;
    lifted = backend.now;
    EventRecord ev = NextEvent();
    EXPECT_EQ(ev.eType, penlib::kNilEvent);
    EXPECT_EQ(backend.now, lifted + penlib::kEntryPauseMs) << before;
    EXPECT_EQ(Text(kTip), "15") << before;
    for (const auto& w : backend.waits) {
      EXPECT_LE(w.timeout, static_cast<int>(penlib::kEntryPauseMs)) << before;
    }
  }
}

TEST_F(HandwritingTest, ScratchOutClearsTextAndPendingInk) {
  // Through recognised text, and through ink not yet read on top of it.
  backend.Write(Entry("15", kTipBounds));
  backend.Write({Line(333, 352, 217)}, 1000);
  Pump();
  EXPECT_EQ(Text(kTip), "");
  EXPECT_TRUE(SameOutside(Panel(), shown, kTipBounds));
  ExpectShownAsDrawn();

  backend.Write(Entry("20", kTipBounds));
  backend.Write(Entry("7", kTipBounds), 1000);
  backend.Write({Line(334, 352, 217)});
  Pump();
  EXPECT_EQ(Text(kTip), "");
  EXPECT_TRUE(Field(kTip).ink.empty());
  EXPECT_TRUE(SameOutside(Panel(), shown, kTipBounds));
  ExpectShownAsDrawn();
}

TEST_F(HandwritingTest, SignatureInkIsKeptDrawnWithTheFormAndGoesWithAnEmptyText) {
  // A signature from big training digits, its last stroke running out below the field.
  std::vector<ink::InkStroke> signature = Entry("2", kSignatureBounds);
  for (const ink::InkStroke& s : Entry("83", Rect{200, 304, 200, 48})) signature.push_back(s);
  signature.back().push_back({300, 360});
  backend.Write(signature);
  Pump();
  EXPECT_EQ(Field(kSignature).ink.size(), signature.size());
  EXPECT_EQ(Text(kSignature), "");
  std::vector<uint8_t> signed_ = Panel();
  EXPECT_NE(signed_, shown);
  EXPECT_TRUE(SameOutside(signed_, shown, kSignatureBounds));
  Draw();
  EXPECT_EQ(Panel(), signed_);

  // The program empties the three fields as it resets the order.
  backend.Write(Entry("15", kTipBounds));
  Pump();
  for (size_t f : {kSignature, kRoom, kTip}) SetText(f, "");
  Draw();
  EXPECT_TRUE(SameOutside(Panel(), shown, kTipBounds));
  EXPECT_EQ(Text(kTip), "");
  EXPECT_TRUE(Field(kSignature).ink.empty());
}

TEST_F(HandwritingTest, APenDownOnAButtonReadsThePendingEntryFirst) {
  backend.Write(Entry("15", kTipBounds));
  backend.Tap(340, 250);  // GRAND TOTAL, at once
  std::vector<std::string> atSelection;
  Pump([&](uint16_t id) {
    if (id == kTotalId) atSelection.push_back(Text(kTip));
  });
  EXPECT_EQ(atSelection, std::vector<std::string>{"15"});
  // Writing in another field reads the first one's entry too.
  SetText(kTip, "");
  backend.Write(Entry("7", kTipBounds));
  backend.Write(Entry("12", kRoomBounds));
  PumpInput();
  EXPECT_EQ(Text(kTip), "7");
  Pump();
  EXPECT_EQ(Text(kRoom), "12");
}

TEST_F(HandwritingTest, AnEntryIsTakenOnlyWhenTheFieldsNumberCanHoldIt) {
  // The tip holds a number with at most one decimal point, never first; the room number a
  // whole number; neither more characters than fit. What the form cannot hold is declined
  // whole, never mended into a likely value.
  struct Case {
    size_t field;
    const char* before;
    const char* written;
    const char* after;
  };
  const Case cases[] = {
      {kTip, "", "15", "15"},      {kTip, "", "17.5", "17.5"},  {kTip, "15", ".", "15."},
      {kTip, "15.", "5", "15.5"},  {kTip, "", ".5", ""},        {kTip, "17.5", ".", "17.5"},
      {kTip, "1.", ".5", "1."},    {kTip, "15.5", "5", "15.5"}, {kTip, "15", "05", "1505"},
      {kRoom, "", "1204", "1204"}, {kRoom, "", "1.5", ""},      {kRoom, "12", ".", "12"},
      {kRoom, "12", "04", "1204"},
  };
  for (const Case& c : cases) {
    SetText(c.field, c.before);
    Draw();
    backend.Write(Entry(c.written, c.field == kTip ? kTipBounds : kRoomBounds));
    Pump();
    EXPECT_EQ(Text(c.field), c.after) << c.before << " + " << c.written;
    EXPECT_TRUE(Field(c.field).ink.empty()) << c.before << " + " << c.written;
    ExpectShownAsDrawn();
  }
}

TEST_F(HandwritingTest, ATapInAnEmptyFieldGivesTheFocusOnly) {
  // A dash is declined; the field keeps the focus. A tap there, to type instead, writes no
  // decimal point, whether the keys follow within the pause or after it.
  for (uint32_t typedAfter : {100u, 2000u}) {
    SetText(kTip, "");
    Draw();
    backend.Write({Line(336, 348, 218)});
    backend.Tap(340, 218, 2500);
    backend.Key('1', typedAfter);
    backend.Key('5');
    Pump();
    EXPECT_EQ(Text(kTip), "15") << typedAfter;
    ExpectShownAsDrawn();
  }
  // A tap after a digit is its decimal point.
  SetText(kTip, "");
  Draw();
  backend.Write(Entry("15", kTipBounds));
  backend.Tap(352, 222, 2000);
  Pump();
  EXPECT_EQ(Text(kTip), "15.");
}

TEST_F(HandwritingTest, TypedKeysWorkBesideThePen) {
  backend.Write(Entry("1", kTipBounds));
  backend.Key('5');  // before the pause: the entry is read first, the key follows it
  backend.Key('.');
  backend.Key(penlib::kKeyBackspace);
  backend.Key(penlib::kKeyTab);  // on to the room number
  backend.Key('4');
  Pump();
  EXPECT_EQ(Text(kTip), "15");
  EXPECT_EQ(Text(kRoom), "4");
  // A text the program sets replaces pending ink as well.
  backend.Write(Entry("7", kTipBounds));
  PumpInput();
  SetText(kTip, "20");
  Pump();
  EXPECT_EQ(Text(kTip), "20");
  Draw();
  EXPECT_TRUE(Field(kTip).ink.empty());
}

}  // namespace
}  // namespace runtime_test
