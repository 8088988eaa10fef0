// What the panel shows: forms, text in two fonts, orientations, saving and restoring areas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "penlib/core/abi.h"
#include "penlib/ui/orientation.h"
#include "penlib/ui/runtime.h"
#include "tests/runtime/golden.h"
#include "tests/runtime/library_harness.h"

namespace runtime_test {
namespace {

using penlib::Rect;

// The forms are built in memory by these helpers, without a resource file, and the tests then
// drive the library through its numbered calls.
class DrawingTest : public LibraryTest {
 protected:
  // The small form of the snapshots: picture, a two-line label, a line, a button, two check
  // boxes and a field with text.
  uint16_t SmallForm() {
    // Positions inside the form count from its own corner. The field at 30, 160 therefore appears
    // on the screen at 50, 190, which the flag-zero test relies on.
    return AddForm(Rect{20, 30, 330, 220}, [](penlib::Form& f) {
      penlib::FormPicture p;
      p.rect = Rect{0, 0, 330, 220};
      p.bitmap = TestPicture(330, 220);
      f.pictures.push_back(p);
      penlib::FormLabel text;
      // A label with -1 for its extent leaves the size to the drawing, which takes it from the
      // text.
      text.rect = Rect{30, 8, -1, -1};
      text.text = "Two lines\r\nof a label";
      f.labels.push_back(text);
      penlib::FormLabel line;
      // Kind 1 is a line: the rectangle gives a length of 120 and no height, and no text is
      // needed.
      line.kind = 1;
      line.rect = Rect{30, 44, 120, 0};
      f.labels.push_back(line);
      penlib::FormField field;
      field.id = 3;
      field.bounds = Rect{30, 160, 64, 16};
      field.attributes = 0x0001;
      field.text = "12.5";
      f.fields.push_back(field);
      f.controls.push_back(Button(1002, Rect{30, 190, 73, 20}, "CONTINUE"));
      // The width is 8 pixels per caption character plus 25: "Ticked" gives 48 + 25 = 73, and
      // "Clear" below gives 65.
      f.controls.push_back(CheckBox(0x800D, Rect{30, 60, 8 * 6 + 25, 16}, "Ticked", 1));
      f.controls.push_back(CheckBox(0x800E, Rect{30, 80, 8 * 5 + 25, 16}, "Clear", 0));
      f.controls.push_back(Button(0x8020, Rect{200, 60, 100, 100}, "", 0));
    });
  }

  // Screen and pen have separate orientations in the library. Setting them together keeps taps on
  // the spot where things are drawn.
  void SetOrientation(uint8_t o) {
    CallOp(Op::WinSetOrientation, {WordArg(o)});
    CallOp(Op::PenSetOrientation, {WordArg(o)});
  }

  // A page over the whole screen with a picture, and a button at the bottom.
  uint16_t Page() {
    return AddForm(Rect{0, 0, 640, 400}, [](penlib::Form& f) {
      penlib::FormPicture p;
      // The picture begins outside the screen, so clipping at the left and top is part of the
      // drawing. It covers x up to 636 and y up to 385, which leaves a strip at the right and
      // bottom without it.
      p.rect = Rect{-3, -14, 640, 400};
      p.bitmap = TestPicture(640, 400);
      f.pictures.push_back(p);
      f.controls.push_back(Button(1000, Rect{77, 362, 105, 20}, "TELL ME MORE"));
      f.controls.push_back(Button(1002, Rect{285, 362, 73, 20}, "CONTINUE"));
      penlib::FormLabel text;
      text.rect = Rect{77, 122, -1, -1};
      text.text = "A page\r\nwith a label";
      f.labels.push_back(text);
    });
  }
};

TEST_F(DrawingTest, SmallFormInEachOrientation) {
  for (uint8_t o = 0; o <= 2; ++o) {
    // Starting over in each round keeps the earlier orientation's form out of the next snapshot.
    Restart();
    SetOrientation(o);
    uint16_t form = SmallForm();
    CallOp(Op::FrmDrawForm, {WordArg(form), WordArg(1), WordArg(1)});
    // Drawing a form also makes it the draw window; later calls that draw without naming a window
    // depend on this.
    EXPECT_EQ(CallOpWord(Op::WinGetDrawWindow, {}), form);
    EXPECT_TRUE(MatchesGolden(Panel(), "small_form_o" + std::to_string(o)));
  }
}

// The backend hears of every orientation the library sets, and of nothing it refuses; the pen's
// orientation is no part of the display.
TEST_F(DrawingTest, TheBackendIsToldEachOrientationSet) {
  // Orientation 3 is the one refused, so it is missing from the expected list. The repeated 1
  // appears twice, as setting the same value again is reported too.
  for (uint8_t o : {2, 3, 0, 1, 1}) SetOrientation(o);
  EXPECT_EQ(backend.orientations, (std::vector<int>{2, 0, 1, 1}));
}

TEST_F(DrawingTest, TextInTheSystemFontAndALoadedFont) {
  std::vector<uint8_t> font = TestFont10x12();
  // The system font is in force before a font has been set.
  EXPECT_EQ(CallOpWord(Op::FntLineHeight, {}), 16);
  EXPECT_EQ(CallOpWord(Op::FntCharWidth, {}), 8);
  // The last two codes lie outside the character range, so the snapshot includes the default glyph
  // as well.
  const char* text = "Le Cafe Orsa 12.50 \x01\xFF";
  CallOp(Op::WinDrawChars, {PointerArg(text), WordArg(static_cast<uint16_t>(std::strlen(text))),
                            WordArg(5), WordArg(5)});
  // The call returns the font that was in force before, and that pointer is the way back to it.
  // The font bytes stay with the caller, so the vector must live as long as the font is set.
  void* system = CallOp(Op::FntSetFont, {PointerArg(font.data())}).pointer;
  EXPECT_NE(system, nullptr);
  EXPECT_EQ(CallOpWord(Op::FntLineHeight, {}), 12);
  EXPECT_EQ(CallOpWord(Op::FntCharWidth, {}), 10);
  CallOp(Op::WinDrawChars, {PointerArg(text), WordArg(static_cast<uint16_t>(std::strlen(text))),
                            WordArg(5), WordArg(30)});
  // The previous font comes back, and the loaded one is what it replaced.
  EXPECT_EQ(CallOp(Op::FntSetFont, {PointerArg(system)}).pointer, font.data());
  EXPECT_EQ(CallOpWord(Op::FntCharWidth, {}), 8);
  EXPECT_TRUE(MatchesGolden(Panel(), "text_two_fonts"));
  // Characters outside the range show the default glyph (a solid block in the test font).
  CallOp(Op::FntSetFont, {PointerArg(font.data())});
  // Two characters of 10 pixels starting at x = 100 cover 100 to 119. Row 205 lies within the 12
  // rows from 200, and a solid block is black all along it.
  CallOp(Op::WinDrawChars, {PointerArg("\x7F\x05"), WordArg(2), WordArg(100), WordArg(200)});
  std::vector<uint8_t> p = Panel();
  for (int x = 100; x < 120; ++x) EXPECT_EQ(p[205 * 640 + x], 1) << x;
}

// Text through a clip: each cell that reaches into it is painted as far as it reaches, its rows
// cut at the clip's top and bottom, nothing outside it; a text running past the clip's right
// edge ends with the cell that reaches past it.
TEST_F(DrawingTest, TextIsDrawnAsFarAsItsClipShowsIt) {
  std::string text(300, ' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(33 + i % 90);
  for (uint8_t o : {0, 1, 2}) {
    SCOPED_TRACE(o);
    Restart();
    SetOrientation(o);
    const penlib::FontFace& face = penlib::Rt().systemFont;
    penlib::Canvas c = penlib::ScreenCanvas();
    c.originX = 90;
    c.originY = 40;
    c.clipLeft = 101;  // inside the second cell
    c.clipTop = 47;    // inside the cells' rows
    c.clipRight = 303;
    c.clipBottom = 53;
    const int firstX = c.originX + 7, firstY = c.originY + 3;
    const int end = penlib::DrawText(c, face, text.data(), text.size(), 7, 3);
    EXPECT_EQ(end, 303 - 90 + 2);  // the cell from 297 to 305 is the last one looked at
    const std::vector<uint8_t> panel = Panel();
    for (int sy = 0; sy < penlib::ScreenHeight(o); ++sy) {
      for (int sx = 0; sx < penlib::ScreenWidth(o); ++sx) {
        bool ink = false;
        if (sx >= c.clipLeft && sx < c.clipRight && sy >= c.clipTop && sy < c.clipBottom) {
          const auto ch = static_cast<uint8_t>(text[static_cast<size_t>((sx - firstX) / 8)]);
          ink = face.GlyphPixel(ch, (sx - firstX) % 8, sy - firstY);
        }
        const penlib::Point p = penlib::ScreenToPanel(o, {sx, sy});
        ASSERT_EQ(panel[static_cast<size_t>(p.y) * 640 + p.x], ink ? 1 : 0) << sx << ", " << sy;
      }
    }
  }
}

// One cell at each place within a byte, whole and cut by the clip on either side, over a black
// ground: its pixels are the glyph's, and not one pixel beside it changes.
TEST_F(DrawingTest, OneCellAtEachPlaceInAByteIsItsGlyphAndNothingBeside) {
  struct Clip {
    int left, right;  // from the cell's left, the clip's sides (right exclusive)
  };
  const Clip clips[] = {{-20, 28}, {3, 28}, {-20, 5}, {2, 6}, {1, 2}};
  for (uint8_t o : {0, 1, 2}) {
    for (int x = 80; x < 88; ++x) {
      for (const Clip& k : clips) {
        SCOPED_TRACE(testing::Message() << "orientation " << int{o} << ", x " << x << ", clip "
                                        << k.left << ".." << k.right);
        Restart();
        SetOrientation(o);
        const penlib::FontFace& face = penlib::Rt().systemFont;
        penlib::Canvas c = penlib::ScreenCanvas();
        penlib::FillRect(c, 0, 0, 200, 100, true);
        c.clipLeft = x + k.left;
        c.clipRight = x + k.right;
        c.clipTop = 30;
        c.clipBottom = 70;
        penlib::DrawText(c, face, "&", 1, x, 40);
        const std::vector<uint8_t> panel = Panel();
        for (int sy = 35; sy < 60; ++sy) {
          for (int sx = x - 12; sx < x + 20; ++sx) {
            const bool inCell = sx >= x && sx < x + 8 && sy >= 40 && sy < 56;
            const bool shown = sx >= c.clipLeft && sx < c.clipRight;
            const bool ink = inCell && shown ? face.GlyphPixel('&', sx - x, sy - 40) : true;
            const penlib::Point p = penlib::ScreenToPanel(o, {sx, sy});
            ASSERT_EQ(panel[static_cast<size_t>(p.y) * 640 + p.x], ink ? 1 : 0) << sx << ", " << sy;
          }
        }
      }
    }
  }
}

TEST_F(DrawingTest, BlanksEraseWhatTheyCover) {
  std::vector<uint8_t> font = TestFont10x12();
  CallOp(Op::FntSetFont, {PointerArg(font.data())});
  CallOp(Op::WinDrawChars, {PointerArg("\x7F\x7F\x7F\x7F"), WordArg(4), WordArg(40), WordArg(40)});
  // Proves that the blocks were drawn; otherwise the empty panel expected below would show
  // nothing.
  EXPECT_EQ(Panel()[45 * 640 + 45], 1);
  // Text writes its background along with its ink, so four spaces of the same size clear the four
  // blocks. A new text can thus replace an old one of equal length without erasing first.
  CallOp(Op::WinDrawChars, {PointerArg("    "), WordArg(4), WordArg(40), WordArg(40)});
  std::vector<uint8_t> p = Panel();
  // ASSERT stops at the first black pixel instead of reporting up to 256000 of them.
  for (uint8_t v : p) ASSERT_EQ(v, 0);
}

TEST_F(DrawingTest, FlagZeroRedrawsTheFieldsOnly) {
  uint16_t form = SmallForm();
  CallOp(Op::FrmDrawForm, {WordArg(form), WordArg(1), WordArg(1)});
  // Mark the picture; a flag-0 redraw must leave it, and show the field's new text.
  Rect mark{250, 200, 4, 4};
  // The erased patch is a trace in the picture, away from the field. If the redraw painted the
  // picture again, the patch would vanish and count as a change outside the field.
  CallOp(Op::WinEraseRectangle, {PointerArg(&mark), WordArg(0)});
  std::vector<uint8_t> marked = Panel();
  // The text is changed in the form itself, not through a library call, so the panel shows the old
  // one until the redraw.
  penlib::FindForm(form)->fields[0].text = "7";
  // The last argument is the flag: 1 draws the whole form, 0 just the fields.
  CallOp(Op::FrmDrawForm, {WordArg(form), WordArg(1), WordArg(0)});
  std::vector<uint8_t> after = Panel();
  size_t changedOutsideField = 0, changedInField = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      size_t i = static_cast<size_t>(y) * 640 + x;
      // The form's corner 20, 30 plus the field's 30, 160 gives 50, 190. With 64 x 16 pixels the
      // field ends before 114 and 206.
      bool inField = x >= 50 && x < 114 && y >= 190 && y < 206;
      if (marked[i] != after[i]) ++(inField ? changedInField : changedOutsideField);
    }
  }
  EXPECT_EQ(changedOutsideField, 0u);
  // Without this check a redraw that did nothing would pass the one above.
  EXPECT_GT(changedInField, 0u);
}

// The notice's sequence: save the window's bounds, blank, frame, button, text, wait for the
// button, restore. The page must come back pixel for pixel.
void RunNotice(LibraryTest& t, FakeBackend& backend, Rect windowRect, bool portrait) {
  // The orientation and the draw window are noted before anything changes, and both are put back
  // at the end.
  uint8_t saved = static_cast<uint8_t>(CallOpWord(Op::WinGetOrientation, {}));
  uint16_t savedDraw = CallOpWord(Op::WinGetDrawWindow, {});
  // The switch comes before the window is made and the pixels are saved, so the bounds and the
  // saved area are in portrait coordinates.
  if (portrait) {
    CallOp(Op::WinSetOrientation, {WordArg(1)});
    CallOp(Op::PenSetOrientation, {WordArg(1)});
  }
  Rect buttonRect{}, bounds{};
  // The caller provides the memory for the control; creating, drawing and event handling below all
  // work on these same bytes.
  uint8_t control[40] = {};
  // Half the window's width less half of the button's 100 pixels centres the button: 540 / 2 - 50
  // = 220. It starts 40 above the bottom edge and is 25 high, which leaves 15 below it.
  CallOp(Op::RctSetRectangle,
         {PointerArg(&buttonRect), WordArg(static_cast<uint16_t>(windowRect.width / 2 - 50)),
          WordArg(static_cast<uint16_t>(windowRect.height - 40)), WordArg(100), WordArg(25)});
  CallOp(Op::CtlNewButton, {PointerArg(control), WordArg(1), WordArg(0), WordArg(1), WordArg(5),
                            WordArg(1), WordArg(0), WordArg(0), WordArg(0), PointerArg(&buttonRect),
                            PointerArg("CONTINUE"), WordArg(8)});
  // 99 is neither success nor a value the test looks for, so the 0 expected below must have been
  // written.
  uint16_t status = 99;
  uint16_t window = CallOpWord(Op::WinCreateWindow,
                               {PointerArg(&windowRect), WordArg(0x29), WordArg(1), WordArg(0),
                                WordArg(0), WordArg(0), WordArg(0), PointerArg(&status)});
  EXPECT_EQ(status, 0);
  CallOp(Op::WinGetWindowBounds, {WordArg(window), PointerArg(&bounds)});
  EXPECT_EQ(bounds.width, windowRect.width);
  uint16_t display = CallOpWord(Op::WinGetDisplayWindow, {});
  // The bounds are screen coordinates, so the display is made the draw window before the area is
  // saved and erased.
  CallOp(Op::WinSetDrawWindow, {WordArg(display)});
  // The copy has to be made before the erase on the next step, since it is what brings the page
  // back.
  uint16_t bits = CallOpWord(Op::WinSaveBits, {PointerArg(&bounds), PointerArg(&status)});
  EXPECT_EQ(status, 0);
  CallOp(Op::WinEraseRectangle, {PointerArg(&bounds), WordArg(0)});
  CallOp(Op::WinSetActiveWindow, {WordArg(window)});
  // From here on positions count from the window's corner: the text at 10, 10 is 10 pixels inside
  // the notice, wherever that stands on the screen.
  CallOp(Op::WinSetDrawWindow, {WordArg(window)});
  CallOp(Op::WinDrawWindowFrame, {});
  CallOp(Op::CtlDrawControl, {PointerArg(control), WordArg(0)});
  CallOp(Op::WinDrawChars, {PointerArg("Some notice text"), WordArg(16), WordArg(10), WordArg(10)});
  // A tap beside the button does nothing; a tap on it selects id 1. Screen coordinates of the
  // button's middle, turned into digitiser points of the current pen orientation.
  penlib::Point mid{bounds.left + buttonRect.left + 50, bounds.top + buttonRect.top + 12};
  penlib::Point beside{bounds.left + 5, bounds.top + 5};
  // The taps need the orientation that the pen has now, which in the portrait case is no longer
  // the saved one.
  uint8_t o = portrait ? 1 : saved;
  penlib::Point pm = penlib::ScreenToPanel(o, mid), pb = penlib::ScreenToPanel(o, beside);
  // The tap beside the button is queued first, so the loop has to pass over it before it can reach
  // the one that closes the notice.
  backend.Tap(pb.x, pb.y);
  backend.Tap(pm.x, pm.y);
  bool closed = false;
  // The limit of 20 events turns a selection that does not arrive into a failed test instead of an
  // endless wait.
  for (int guard = 0; guard < 20 && !closed; ++guard) {
    penlib::EventRecord ev{};
    CallOp(Op::EvtGetEvent, {PointerArg(&ev), PointerArg(&status)});
    uint8_t handled = static_cast<uint8_t>(CallOpWord(
        Op::CtlHandleEvent, {PointerArg(control), PointerArg(&ev), PointerArg(&status)}));
    // The loop ends on an event of type 9 with the button's id 1 that the control itself leaves
    // unhandled. Events it deals with on the way, such as the pen going down, do not end it.
    closed = handled == 0 && ev.eType == 9 && ev.eData == 1;
  }
  EXPECT_TRUE(closed);
  // The restore uses screen coordinates again, so the display must be the draw window and not the
  // notice.
  CallOp(Op::WinSetDrawWindow, {WordArg(display)});
  CallOp(Op::WinRestoreBits, {WordArg(bits), WordArg(static_cast<uint16_t>(bounds.left)),
                              WordArg(static_cast<uint16_t>(bounds.top)), PointerArg(&status)});
  EXPECT_EQ(status, 0);
  // The orientation goes back only after the pixels have been restored, because the position
  // passed to the restore is one of the portrait screen.
  if (portrait) {
    CallOp(Op::WinSetOrientation, {WordArg(saved)});
    CallOp(Op::PenSetOrientation, {WordArg(saved)});
  }
  CallOp(Op::WinDeleteWindow, {WordArg(window), WordArg(0), PointerArg(&status)});
  EXPECT_EQ(status, 0);
  // The page's draw window is set last. Earlier steps used the display, and the test checks
  // afterwards that the page is current again.
  CallOp(Op::WinSetDrawWindow, {WordArg(savedDraw)});
  (void)t;
}

TEST_F(DrawingTest, NoticeLeavesThePageAsItWas) {
  struct Case {
    uint8_t orientation;
    Rect window;
    bool portrait;
  };
  // The landscape windows end at 590 and 365 on a 640 x 400 screen. The portrait ones end at 370
  // and 375, which fits the 400-pixel width of the turned screen. Each kind is tried from two
  // starting orientations.
  const Case cases[] = {
      {0, Rect{50, 50, 540, 315}, false},
      {2, Rect{50, 50, 540, 315}, false},
      {0, Rect{30, 25, 340, 350}, true},
      {2, Rect{30, 25, 340, 350}, true},
  };
  for (const Case& c : cases) {
    Restart();
    SetOrientation(c.orientation);
    uint16_t page = Page();
    CallOp(Op::FrmDrawForm, {WordArg(page), WordArg(1), WordArg(1)});
    CallOp(Op::FrmSetActiveForm, {WordArg(page)});
    // Taken after the page is both drawn and active, so it holds what the notice must leave
    // behind.
    std::vector<uint8_t> before = Panel();
    RunNotice(*this, backend, c.window, c.portrait);
    EXPECT_EQ(Panel(), before) << int(c.orientation) << " portrait " << c.portrait;
    EXPECT_EQ(CallOpWord(Op::WinGetOrientation, {}), c.orientation);
    // Drawing the page had made it the draw window, so the notice has to return to exactly that
    // one.
    EXPECT_EQ(CallOpWord(Op::WinGetDrawWindow, {}), page);
  }
}

TEST_F(DrawingTest, TheFrameIsInsideTheWindowBounds) {
  Rect r{100, 100, 50, 40};
  uint16_t status = 0;
  uint16_t w =
      CallOpWord(Op::WinCreateWindow, {PointerArg(&r), WordArg(0x29), WordArg(1), WordArg(0),
                                       WordArg(0), WordArg(0), WordArg(0), PointerArg(&status)});
  CallOp(Op::WinSetDrawWindow, {WordArg(w)});
  CallOp(Op::WinDrawWindowFrame, {});
  std::vector<uint8_t> p = Panel();
  size_t black = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (!p[static_cast<size_t>(y) * 640 + x]) continue;
      ++black;
      // The right and bottom limits are exclusive: a window at 100 with a width of 50 ends at
      // pixel 149.
      EXPECT_TRUE(x >= 100 && x < 150 && y >= 100 && y < 140) << x << "," << y;
    }
  }
  // An empty panel would pass the loop, so some ink is required.
  EXPECT_GT(black, 0u);
  // The two opposite corners, 100, 100 and 149, 139, show that the frame lies on the outermost
  // pixels of the bounds and not further in.
  EXPECT_EQ(p[100 * 640 + 100], 1);
  EXPECT_EQ(p[139 * 640 + 149], 1);
}

TEST_F(DrawingTest, AnInvertedRectangleIsEachOfItsVisiblePixelsInverted) {
  // A window's canvas half off the screen's right edge, rectangles inside, across the clip and
  // wholly outside it, in each orientation: inverting the rectangle is inverting each of its
  // pixels on its own.
  const Rect rects[] = {{5, 7, 30, 20}, {-10, -4, 500, 300}, {600, 500, 10, 10}, {3, 3, 0, 9}};
  for (uint8_t o = 0; o <= 2; ++o) {
    Restart();
    SetOrientation(o);
    std::vector<uint8_t>& panel = penlib::Rt().panel;
    for (size_t i = 0; i < panel.size(); ++i) panel[i] = static_cast<uint8_t>(i * 7919 >> 4);
    penlib::Canvas c = penlib::ScreenCanvas();
    c.originX = c.clipLeft = c.clipRight - 120;
    c.originY = c.clipTop = 40;
    c.clipBottom = 200;
    for (const Rect& r : rects) {
      std::vector<uint8_t> before = panel;
      for (int y = r.top; y < r.top + r.height; ++y) {
        for (int x = r.left; x < r.left + r.width; ++x) penlib::InvertPixel(c, x, y);
      }
      std::vector<uint8_t> byPixel = panel;
      panel = before;
      penlib::InvertRect(c, r.left, r.top, r.width, r.height);
      EXPECT_EQ(panel, byPixel) << "orientation " << int(o) << ", rectangle at " << r.left;
    }
  }
}

TEST_F(DrawingTest, CalculatorPopUpRoundTrip) {
  uint16_t page = Page();
  // The calculator covers part of the page at 375, 119. The same corner is used below to put the
  // page's pixels back.
  uint16_t calc = AddForm(Rect{375, 119, 174, 162}, [](penlib::Form& f) {
    penlib::FormPicture p;
    p.rect = Rect{0, 0, 174, 162};
    p.bitmap = TestPicture(174, 162);
    f.pictures.push_back(p);
    penlib::FormField display;
    display.id = 3;
    display.bounds = Rect{22, 15, 136, 16};
    display.attributes = 0x0200;
    f.fields.push_back(display);
    f.controls.push_back(Button(101, Rect{14, 111, 32, 15}, "", 0));
  });
  CallOp(Op::FrmDrawForm, {WordArg(page), WordArg(1), WordArg(1)});
  CallOp(Op::FrmSetActiveForm, {WordArg(page)});
  std::vector<uint8_t> before = Panel();
  Rect r{};
  // A form's handle serves as a window handle too, and its bounds are screen coordinates.
  CallOp(Op::WinGetWindowBounds, {WordArg(calc), PointerArg(&r)});
  EXPECT_EQ(r.left, 375);
  // Drawing the page had left it as the draw window; the area to save is given for the display.
  CallOp(Op::WinSetDrawWindow, {WordArg(CallOpWord(Op::WinGetDisplayWindow, {}))});
  uint16_t status = 0;
  // Saved before the calculator is drawn, while the page is still whole.
  uint16_t bits = CallOpWord(Op::WinSaveBits, {PointerArg(&r), PointerArg(&status)});
  CallOp(Op::FrmDrawForm, {WordArg(calc), WordArg(1), WordArg(1)});
  CallOp(Op::FrmSetActiveForm, {WordArg(calc)});
  for (const char* t : {"1", "12", "12.5"}) {
    penlib::FindForm(calc)->fields[0].text = t;
    // Flag 0 redraws the field alone, so a longer number replaces the shorter one while the rest
    // of the calculator stays.
    CallOp(Op::FrmDrawForm, {WordArg(calc), WordArg(1), WordArg(0)});
  }
  // Makes sure that the calculator did show, as the comparison at the end would also hold if
  // nothing had been drawn.
  EXPECT_NE(Panel(), before);
  // The page becomes active again before the calculator is erased, so the active form is not the
  // one being removed from the screen.
  CallOp(Op::FrmSetActiveForm, {WordArg(page)});
  CallOp(Op::FrmEraseForm, {WordArg(calc)});
  // Drawing the calculator had changed the draw window, so the display is chosen again before the
  // saved area is restored at its screen position.
  CallOp(Op::WinSetDrawWindow, {WordArg(CallOpWord(Op::WinGetDisplayWindow, {}))});
  CallOp(Op::WinRestoreBits, {WordArg(bits), WordArg(375), WordArg(119), PointerArg(&status)});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Panel(), before);
  // The saved copy is gone once restored.
  CallOp(Op::WinRestoreBits, {WordArg(bits), WordArg(375), WordArg(119), PointerArg(&status)});
  // A handle can be restored once; the second attempt reports an error through the status.
  EXPECT_NE(status, 0);
}

}  // namespace
}  // namespace runtime_test
