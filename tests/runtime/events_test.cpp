// Pen, keys and the library's own events, as the program's loops see them.
#include <gtest/gtest.h>

#include "penlib/core/abi.h"
#include "penlib/ui/runtime.h"
#include "tests/runtime/library_harness.h"

namespace runtime_test {
namespace {

using penlib::EventRecord;
using penlib::Rect;

// Scripts pen and key input into the harness's backend, pulls it out as events through the
// library's own calls, and checks control ids, field texts and panel pixels. SetUp builds one page
// of buttons, a check box and three fields and shows it, so each test starts with that page drawn,
// active and enabled. Input is only queued by Tap, Down, Move, Up and Key; nothing reacts until a
// test calls Pump, or NextEvent followed by Handle. Tests that check a single step use the latter
// pair, the others let Pump drain everything and compare the ids it returns.
class EventsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // The page starts at 0,0, so the bounds of its controls and fields are also panel coordinates,
    // and the tests can tap them without adding an offset.
    page = AddForm(Rect{0, 0, 640, 400}, [](penlib::Form& f) {
      f.controls.push_back(Button(1000, Rect{77, 362, 105, 20}, "TELL ME MORE"));
      f.controls.push_back(Button(1002, Rect{285, 362, 73, 20}, "CONTINUE"));
      f.controls.push_back(CheckBox(0x800D, Rect{45, 90, 225, 16}, "Boeuf Bourgignon", 0));
      // Overlapping touch areas: the first in resource order wins.
      f.controls.push_back(Button(0x8024, Rect{200, 150, 200, 150}, "", 0));
      // Shares x 200 to 224 and y 280 to 299 with 0x8024, which is why the tap at 210,290 must
      // select 0x8024 while 100,300 selects this one.
      f.controls.push_back(Button(0x8025, Rect{25, 280, 200, 50}, "", 0));
      penlib::FormField tip;
      tip.id = 0x8045;
      tip.bounds = Rect{333, 50, 32, 16};
      tip.attributes = 0x0001;
      penlib::FormField signature = tip;
      signature.id = 0x8048;
      signature.bounds = Rect{160, 10, 96, 32};
      signature.attributes = 0x4003;
      penlib::FormField room = tip;
      room.id = 0x8047;
      room.bounds = Rect{133, 60, 64, 16};
      // This order fixes the indexes the keyboard tests use: 0 is the tip, 1 the signature, 2 the
      // room.
      f.fields = {tip, signature, room};
    });
    Show(page);
  }

  void Show(uint16_t form) {
    // Drawing, activating and enabling are separate calls. Activating a form while another is
    // active also queues a deactivation event for the other, which a test must expect or take out
    // first.
    CallOp(Op::FrmDrawForm, {WordArg(form), WordArg(1), WordArg(1)});
    CallOp(Op::FrmSetActiveForm, {WordArg(form)});
    CallOp(Op::WinEnableWindow, {WordArg(form)});
  }

  uint16_t Popup() {
    return AddForm(Rect{375, 119, 174, 162}, [](penlib::Form& f) {
      f.controls.push_back(Button(101, Rect{14, 111, 32, 15}, "", 0));
      f.controls.push_back(Button(111, Rect{54, 45, 32, 15}, "", 0));
    });
  }

  // Returns a reference into the live form, so a test reads the value as the library left it. The
  // index follows the order of the push_back calls: 2 is the check box.
  penlib::FormControl& Control(uint16_t form, size_t i) {
    return penlib::FindForm(form)->controls[i];
  }

  uint16_t page = 0;
};

TEST_F(EventsTest, TapsSelectTheControlUnderThePen) {
  struct Case {
    int x, y;
    std::vector<int> selected;
  };
  const Case cases[] = {
      {100, 370, {1000}},   {300, 370, {1002}},
      {250, 200, {0x8024}}, {210, 290, {0x8024}},  // in both touch areas
      {100, 300, {0x8025}}, {500, 100, {}},
  };
  for (const Case& c : cases) {
    backend.Tap(c.x, c.y);
    EXPECT_EQ(Pump(), c.selected) << c.x << "," << c.y;
  }
}

TEST_F(EventsTest, AFingersTapJustBesideAControlPressesTheNearestOne) {
  // TELL ME MORE spans x 77..181 and CONTINUE x 285..357, both y 362..381; the check box
  // x 45..269, y 90..105. A finger's reach in panel pixels; 0 is the pen or the mouse.
  struct Case {
    int x, y, reach;
    std::vector<int> selected;
  };
  const Case cases[] = {
      {184, 370, 0, {}},        {184, 370, 3, {1000}}, {184, 370, 2, {}},
      {281, 385, 5, {}},        {281, 385, 6, {1002}},  // 4 left and 4 below: 5.7 away
      {184, 340, 30, {0x8025}},  // 22 below TELL ME MORE, 11 above the lower touch area
      {40, 95, 6, {0x800D}},    {300, 370, 4, {1002}},  // on the control itself
      {500, 100, 20, {}},
  };
  for (const Case& c : cases) {
    backend.Tap(c.x, c.y, c.reach);
    EXPECT_EQ(Pump(), c.selected) << c.x << "," << c.y << " reach " << c.reach;
  }
  Control(page, 2).value = 0;
  // The finger's press answers within its reach around the control while it is down.
  backend.Down(184, 370, 3);
  backend.Move(186, 370);
  backend.Up(186, 370);
  EXPECT_EQ(Pump(), std::vector<int>{});
}

TEST_F(EventsTest, ACancelledStrokePressesNothing) {
  std::vector<uint8_t> plain = Panel();
  backend.Down(300, 370);
  backend.Cancel(300, 370);
  backend.Down(100, 95);
  backend.Cancel(100, 95);
  EXPECT_EQ(Pump(), std::vector<int>{});
  EXPECT_EQ(Control(page, 2).value, 0);
  EXPECT_EQ(Panel(), plain);
  // The next tap is taken as usual.
  backend.Tap(300, 370);
  EXPECT_EQ(Pump(), std::vector<int>{1002});
}

TEST_F(EventsTest, PenUpOutsideSelectsNothingAndTheButtonIsShownInvertedWhileInside) {
  std::vector<uint8_t> plain = PackedPanel();
  backend.Down(300, 370);
  backend.Move(301, 371);
  backend.Up(600, 10);
  EventRecord down = NextEvent();
  ASSERT_EQ(down.eType, penlib::kPenDownEvent);
  EXPECT_EQ(Handle(down), 1);
  // The panel shown while the pen was inside had the button inverted.
  ASSERT_GT(backend.presents, 0);
  EXPECT_NE(backend.shown, plain);
  EXPECT_EQ(PackedPanel(), plain);
  EXPECT_EQ(Pump(), std::vector<int>{});
}

TEST_F(EventsTest, SlidingBackInsideBeforeThePenGoesUpSelects) {
  backend.Down(300, 370);
  backend.Move(600, 10);
  backend.Move(290, 365);
  backend.Up(290, 365);
  EXPECT_EQ(Pump(), std::vector<int>{1002});
}

TEST_F(EventsTest, CheckBoxFlipsAndIsRedrawn) {
  std::vector<uint8_t> clear = Panel();
  backend.Tap(50, 95);
  EXPECT_EQ(Pump(), std::vector<int>{0x800D});
  EXPECT_EQ(Control(page, 2).value, 1);
  std::vector<uint8_t> ticked = Panel();
  EXPECT_NE(ticked, clear);
  backend.Tap(200, 95);  // on its text
  EXPECT_EQ(Pump(), std::vector<int>{0x800D});
  EXPECT_EQ(Control(page, 2).value, 0);
  EXPECT_EQ(Panel(), clear);
}

TEST_F(EventsTest, PopUpDeactivationGivesType6WithItsHandle) {
  uint16_t calc = Popup();
  Show(calc);
  // The event names the form that lost its active state, not the one that gained it: first the
  // page, then the pop-up.
  EventRecord ev = NextEvent();
  EXPECT_EQ(ev.eType, penlib::kFormDeactivatedEvent);
  EXPECT_EQ(uint16_t{ev.eData}, page);
  CallOp(Op::FrmSetActiveForm, {WordArg(page)});
  ev = NextEvent();
  EXPECT_EQ(ev.eType, penlib::kFormDeactivatedEvent);
  EXPECT_EQ(uint16_t{ev.eData}, calc);
  // Making the active form active again loses nothing.
  CallOp(Op::FrmSetActiveForm, {WordArg(page)});
  EXPECT_EQ(NextEvent().eType, penlib::kNilEvent);
}

TEST_F(EventsTest, TapsBesideAPopUpReachTheEnabledPageBeneath) {
  uint16_t calc = Popup();
  Show(calc);
  NextEvent();                       // the page's deactivation
  // Control bounds are relative to their form: key 101 starts at 375 + 14 = 389 across and 119 +
  // 111 = 230 down, so 395,234 is inside it.
  backend.Tap(375 + 20, 119 + 115);  // key 101
  backend.Tap(100, 370);             // TELL ME MORE beneath
  backend.Tap(500, 100);             // nothing there
  EXPECT_EQ(Pump(), (std::vector<int>{101, 1000}));
  // A disabled page beneath does not answer.
  CallOp(Op::WinDisableWindow, {WordArg(page)});
  backend.Tap(300, 370);
  EXPECT_EQ(Pump(), std::vector<int>{});
}

TEST_F(EventsTest, ADisabledWindowGetsNoPen) {
  CallOp(Op::WinDisableWindow, {WordArg(page)});
  backend.Tap(300, 370);
  backend.Tap(50, 95);
  EXPECT_EQ(Pump(), std::vector<int>{});
  EXPECT_EQ(Control(page, 2).value, 0);
  CallOp(Op::WinEnableWindow, {WordArg(page)});
  backend.Tap(300, 370);
  EXPECT_EQ(Pump(), std::vector<int>{1002});
}

TEST_F(EventsTest, PenPointsFollowThePenOrientation) {
  for (uint8_t o : {2, 1}) {
    CallOp(Op::WinSetOrientation, {WordArg(o)});
    CallOp(Op::PenSetOrientation, {WordArg(o)});
    // The panel point is where 300,370 on the turned screen really lies; the event must bring it
    // back to 300,370.
    penlib::Point p = penlib::ScreenToPanel(o, {300, 370});
    backend.Down(p.x, p.y);
    EventRecord ev = NextEvent();
    EXPECT_EQ(ev.eType, penlib::kPenDownEvent);
    EXPECT_EQ(ev.ePenX, 300);
    EXPECT_EQ(ev.ePenY, 370);
    if (o == 2) {
      backend.Up(p.x, p.y);
      EXPECT_EQ(Handle(ev), 1);
      EXPECT_EQ(uint16_t{NextEvent().eData}, 1002);
    } else {
      backend.inputs.clear();
    }
  }
}

TEST_F(EventsTest, KeyboardFillsTheCharacterFields) {
  // The first Tab enters field 0, which takes "15.5" and refuses both 9s. The next goes to field
  // 2, where the backspace turns "42" into "4" before the 7. The last returns to field 0, already
  // full, so the 8 is dropped.
  for (int k : {'\t', '1', '5', '.', '5', '9', '9', '\t', '4', '2', '\b', '7', '\t', '8'}) {
    backend.Key(k);
  }
  Pump();
  penlib::Form* f = penlib::FindForm(page);
  // The tip field holds 4 characters; Tab skips the signature; the focus goes round.
  EXPECT_EQ(f->fields[0].text, "15.5");
  EXPECT_EQ(f->fields[2].text, "47");
  EXPECT_EQ(f->focusField, 0);
  EXPECT_EQ(f->fields[1].text, "");
}

TEST_F(EventsTest, KeyboardFillsTheCharacterFieldsUpToTheirWidth) {
  for (int k : {'\t', '1', '2', '3', '4', '5', '6'}) backend.Key(k);
  Pump();
  EXPECT_EQ(penlib::FindForm(page)->fields[0].text, "1234");
}

TEST_F(EventsTest, WritingInAFieldInksItAndSelectsNothing) {
  std::vector<uint8_t> before = Panel();
  backend.Down(170, 20);
  backend.Move(200, 30);
  backend.Up(200, 30);
  EXPECT_EQ(Pump(), std::vector<int>{});
  std::vector<uint8_t> after = Panel();
  // The stroke from 170,20 to 200,30 has its midpoint at 185,25, and the panel is one byte a pixel
  // in rows of 640.
  EXPECT_EQ(after[25 * 640 + 185], 1);
  EXPECT_NE(after, before);
}

TEST_F(EventsTest, InkingLeavesATrailThatGoesWithThePenUp) {
  std::vector<uint8_t> before = Panel();
  for (uint8_t inking : {1, 0}) {
    CallOp(Op::PenSetInking, {WordArg(inking)});
    EXPECT_EQ(CallOpWord(Op::PenGetInking, {}), inking);
    backend.Down(500, 100);
    backend.Move(520, 110);
    backend.Up(520, 110);
    EventRecord down = NextEvent();
    EXPECT_EQ(Handle(down), 0);
    // Fetching the move draws the trail through 510,105, and fetching the pen-up below removes it;
    // neither needs Handle.
    NextEvent();
    EXPECT_EQ(Panel()[105 * 640 + 510], inking);
    NextEvent();
    EXPECT_EQ(Panel(), before);
  }
}

TEST_F(EventsTest, TheQueueNeverLosesAPenUpOrTheLibrarysOwnEvents) {
  auto make = [](uint16_t type, uint16_t word) {
    EventRecord e = penlib::MakeEvent(type);
    e.eData = word;
    return e;
  };
  size_t ups = 0, own = 0;
  for (int i = 0; i < 100; ++i) {
    penlib::PostEvent(make(penlib::kPenMoveEvent, 0));
    if (i % 10 == 0) {
      penlib::PostEvent(make(penlib::kPenUpEvent, 0));
      ++ups;
    }
    if (i % 25 == 0) {
      penlib::PostEvent(make(penlib::kControlSelectedEvent, static_cast<uint16_t>(i)));
      ++own;
    }
  }
  // In all 114 events are posted: 100 moves, 10 pen-ups and 4 selections. Lost moves are not
  // counted, so they may be dropped to respect the capacity.
  EXPECT_LE(penlib::Rt().queue.size(), penlib::kEventQueueCapacity);
  size_t gotUps = 0, gotOwn = 0;
  std::vector<int> ids;
  for (;;) {
    EventRecord ev = NextEvent();
    if (ev.eType == penlib::kNilEvent) break;
    gotUps += ev.eType == penlib::kPenUpEvent;
    if (ev.eType == penlib::kControlSelectedEvent) {
      ++gotOwn;
      ids.push_back(ev.eData);
    }
  }
  EXPECT_EQ(gotUps, ups);
  EXPECT_EQ(gotOwn, own);
  EXPECT_EQ(ids, (std::vector<int>{0, 25, 50, 75}));
}

TEST_F(EventsTest, KeysTypedWhileAButtonIsTrackedAreKeptInOrder) {
  backend.Down(300, 370);
  backend.Key('1');
  backend.Key('2');
  backend.Up(300, 370);
  EventRecord down = NextEvent();
  EXPECT_EQ(Handle(down), 1);
  std::vector<int> types;
  for (;;) {
    EventRecord ev = NextEvent();
    if (ev.eType == penlib::kNilEvent) break;
    // Keys are noted as positive codes and other events as their negated data, so one list shows
    // the order: the selection, made at pen-up, follows both keys.
    types.push_back(ev.eType == penlib::kKeyDownEvent ? int{ev.eKey} : -ev.eData);
  }
  EXPECT_EQ(types, (std::vector<int>{'1', '2', -1002}));
}

TEST_F(EventsTest, WithoutABackendEventsAreNil) {
  CallOp(Op::LibClose, {});
  penlib::Uninstall();
  // A default Config names no backend, so NextEvent must return at once with a nil event rather
  // than wait for input.
  penlib::Install(kVector, penlib::Config{});
  CallOp(Op::LibOpen, {}, 2);
  EXPECT_EQ(NextEvent().eType, penlib::kNilEvent);
}

}  // namespace
}  // namespace runtime_test
