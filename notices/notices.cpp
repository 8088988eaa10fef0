// The TELL ME MORE notices (notices.h): each page's lines, the framed window with its own
// CONTINUE, the portrait turn of the entree pages' notice, and the modal loop that restores the
// page and every platform state it changed. Called by the shell's dispatcher.
#include "notices/notices.h"

#include <cstdio>
#include <cstring>

#include "machine/machine.h"
#include "pages/pages.h"

// Chooses the text for a page from its form handle and shows it in a modal window. ShowPageNotice
// sends three forms to the portrait window and six to the landscape one, and shows nothing for
// other forms. Both paths meet in ShowNotice, which takes a geometry and an array of lines, saves
// the state it is about to change, draws, and waits for its own button before putting that state
// back. No line count is passed, so each array must end with nullptr.
const char* const introNotice[] = {
    "",
    "",
    "Pressing the continue button on the INTRO screen",
    "will move you to the Bill of Fare screen",
    nullptr,
};

const char* const instructionsNotice[] = {
    "",
    "Welcome to Le Cafe Orsa.  You will be placing",
    "your order in a very different way from most",
    "fine restaurants.  To make choices, simply touch",
    "the electronic pen to the screen where indicated.",
    "When you see an area that needs written input,",
    "write in that area with printed upper-case",
    "block letters and watch what happens!",
    "",
    "When you have completed ordering, an electronic",
    "copy of your order will be forwarded to your",
    "favorite chef.",
    "",
    "As you move through the menu be sure to touch",
    "the information symbol as you view each screen.",
    "You will learn many important facts about Quillet.",
    nullptr,
};

const char* const entreeNotice[] = {
    "",
    "",
    "Mouth watering, isn't it!  That's because",
    "Quillet provides unprecedented display quality",
    "in a handheld machine:",
    "",
    "o Large display area",
    "",
    "o 640 x 400 high resolution screen",
    "   (better than EGA!)",
    "",
    "o High contrast reflective LCD",
    "",
    "o Designed for optimum readability",
    "   in any environment",
    "",
    nullptr,
};

// The only text shown in the portrait window, 340 pixels wide against 540, hence its shorter
// lines: ShowNotice draws each string as one line and does not wrap it.
const char* const menuPageNotice[] = {
    "",
    "Not all menus are made equal!",
    "The Cafe Orsa menus is shown",
    "horizontally (in landscape",
    "mode).  But in China, where",
    "the customeers read top to bot-",
    "tom, this menu might appear",
    "vertically (in portrait mode).",
    "In fact, Quillet can display",
    "information in all directions",
    "the compass.",
    "",
    nullptr,
};

const char* const extrasNotice[] = {
    "Just like a fine meal, Quillet has many features",
    "such as:",
    "",
    "o 10 MHz 8086, approximately half the speed of",
    "   a 80286",
    "o 1 MB System RAM (640K plus 360K EMS)",
    "o 1 MB Battery-backed RAM storage",
    "o 256KB Internal ROM with MS-DOS 3.3",
    "o Total PC-Compatible hardware",
    "o 8 Hrs. battery with normal usage",
    "o Only 3.9 pounds",
    "o Internal 2400 BPS MNP modem option",
    "o 9 Pin Serial connector",
    "o Keyboard connector",
    "o Removable battery (Ni-cad or standard AA cell)",
    nullptr,
};

const char* const nutritionNotice[] = {
    "",
    "",
    "Counting calories?  Want to know the percentage",
    "of fat in your meal?  Quillet's graphic capability",
    "allows you to display keys on the screen and use",
    "them by touching them with the pen.  Try it by",
    "touching the CALCULATOR button in the lower left",
    "of the screen.",
    "",
    "You may be prompted to cancel that dessert order!",
    nullptr,
};

const char* const checkNotice[] = {
    "Tired of figuring the tip in your head?  Write in",
    "the percentage you wish, touch TOTAL and Quillet",
    "will do the rest.  Quillet's handwriting recognition",
    "finally makes computers easy to use.  While this",
    "example only does numbers, other applications can",
    "use numbers and letters.",
    "",
    "No cash?  Just write in your room number and",
    "sign the check.  Quillet can capture signatures",
    "as well as character input.  Notice how Quillet",
    "automatically provides the date.",
    "",
    "Need to make a change?  Just draw a horizontal",
    "line through the entry, lift up the pen and the",
    "entry will disappear.",
    nullptr,
};

namespace {

// Ties the button to the event that closes the notice: the loop in ShowNotice compares eData with
// this id.
constexpr uint16_t kNoticeButtonId = 1;
constexpr int16_t kFirstLineX = 10;
constexpr int16_t kFirstLineY = 10;

// The notice's CONTINUE button: 10 cells of the font in force wide, 25 pixels high, centred.
constexpr int16_t kButtonCells = 10;
constexpr int16_t kButtonHeight = 25;
// The lines of text, from the window's top left, one line height and 3 pixels apart.
constexpr int16_t kLineGap = 3;

// One kind of notice window: where it stands and whether it turns the screen upright. The
// window stands at (marginX, marginY), referenceWidth - 2 marginX wide and referenceHeight -
// 2 marginY + extraHeight high; its button's top is buttonFromBottom above the window's bottom.
struct NoticeGeometry {
  int16_t referenceWidth;
  int16_t referenceHeight;
  int16_t marginX;
  int16_t marginY;
  int16_t extraHeight;
  int16_t buttonFromBottom;
  bool portrait;
};

// Upright, over the top square of the turned panel (kPanelHeight wide): 340 x 350 at (30, 25).
const NoticeGeometry kPortraitNotice = {kPanelHeight, kPanelHeight, 30, 25, 0, 40, true};
// Over the page in the orientation in force: 540 x 315 at (50, 50).
const NoticeGeometry kLandscapeNotice = {kPanelWidth, kPanelHeight, 50, 50, 15, 40, false};

// The status is printed as a signed 16-bit number, so FFFF shows as -1. snprintf returns the
// length the full text needs, and that length is what gets written, so a format must stay below 64
// characters with its number; the longest used here comes to 45.
void WriteStatus(const char* format, ErrorWord status) {
  char text[64];
  int n = std::snprintf(text, sizeof text, format, static_cast<int>(static_cast<int16_t>(status)));
  if (n > 0) machine::DosWrite(text, static_cast<size_t>(n));
}

void ShowNotice(const NoticeGeometry& g, const char* const* lines) {
  ErrorWord status = 0;

  uint8_t savedInking = PenGetInking();
  // Only a value of 1 is switched off; the saved value is set again at the end in either case.
  if (savedInking == 1) PenSetInking(ops::kInkingOff);

  int16_t width = static_cast<int16_t>(g.referenceWidth - 2 * g.marginX);
  int16_t height = static_cast<int16_t>(g.referenceHeight - 2 * g.marginY + g.extraHeight);
  // The metrics of the font in force at the call size the button and space the lines, so the
  // layout follows the caller's font.
  int16_t lh = FntLineHeight();
  int16_t cw = FntCharWidth();

  WindowHandle savedDraw = WinGetDrawWindow();
  WindowHandle savedActive = WinGetActiveWindow();

  uint8_t savedOrientation = 0;
  if (g.portrait) {
    // Screen and pen turn together, and before the window is created, because the portrait
    // geometry is measured on the turned panel.
    savedOrientation = WinGetOrientation();
    WinSetOrientation(kPortraitView);
    PenSetOrientation(kPortraitView);
  }

  Rect buttonRect{};
  // Relative to the window's corner, without the margins. For the portrait window with cells 8
  // pixels wide, the left edge is 340 / 2 - 5 * 8 = 130, the width 80 and the top 350 - 40 = 310,
  // which leaves 15 pixels below the button.
  RctSetRectangle(&buttonRect, static_cast<int16_t>(width / 2 - kButtonCells / 2 * cw),
                  static_cast<int16_t>(height - g.buttonFromBottom),
                  static_cast<int16_t>(kButtonCells * cw), kButtonHeight);
  ControlStorage button{};
  CtlNewButton(&button, kNoticeButtonId, 0, 1, 5, 1, 0, 0, 0, &buttonRect, "CONTINUE", 8);

  Rect windowRect{};
  RctSetRectangle(&windowRect, g.marginX, g.marginY, width, height);
  WindowHandle window =
      WinCreateWindow(&windowRect, ops::kWindowStyleNotice, ops::kWindowEnabled, ops::kUnusedWord,
                      ops::kUnusedWord, ops::kUnusedWord, ops::kUnusedWord, &status);
  if (status != 0) WriteStatus("\aerror during notice window creation:  %d", status);

  Rect bounds{};
  WinGetWindowBounds(window, &bounds);
  WindowHandle display = WinGetDisplayWindow();
  WinSetDrawWindow(display);
  // The page under the notice must be saved before the erase and the drawing below, or there would
  // be nothing to put back. The same bounds serve the save, the erase and the restore.
  uint16_t saved = WinSaveBits(&bounds, &status);
  if (status != 0) WriteStatus("error: %d", status);
  WinEraseRectangle(&bounds, ops::kUnusedWord);

  WinSetActiveWindow(window);
  WinSetDrawWindow(window);
  WinDrawWindowFrame();
  CtlDrawControl(&button, ops::kDrawControlByte);

  int y = kFirstLineY;
  for (const char* const* line = lines; *line != nullptr; ++line) {
    WinDrawChars(*line, static_cast<uint16_t>(std::strlen(*line)), kFirstLineX,
                 static_cast<int16_t>(y));
    // The text has to end above the button. In the landscape window the button's top is at 275; 16
    // lines of height 13 end at 10 + 15 * 16 + 13 = 263, while a height of 14 would take them to
    // 279.
    y += lh + kLineGap;
  }

  // Only the notice's own button is given the events; everything else is dropped.
  EventRecord event{};
  for (;;) {
    EvtGetEvent(&event, &status);
    uint8_t handled = CtlHandleEvent(&button, &event, &status);
    // The event must be one the button did not consume and must carry this button's id; a
    // selection of some other control leaves the notice open.
    if (handled == 0 && event.eType == kEventControlSelected && event.eData == kNoticeButtonId) {
      break;
    }
  }

  WinSetDrawWindow(display);
  // Done before the orientation is turned back, since the bounds were taken in the notice's
  // orientation.
  WinRestoreBits(saved, bounds.left, bounds.top, &status);
  if (g.portrait) {
    WinSetOrientation(savedOrientation);
    PenSetOrientation(savedOrientation);
  }
  WinDeleteWindow(window, ops::kUnusedWord, &status);
  // These replace the display and notice windows selected above, so the caller goes on with the
  // draw and active windows it had.
  WinSetDrawWindow(savedDraw);
  WinSetActiveWindow(savedActive);
  PenSetInking(savedInking);
}

}  // namespace

void ShowPortraitNotice(const char* const* lines) {
  ShowNotice(kPortraitNotice, lines);
}

void ShowLandscapeNotice(const char* const* lines) {
  ShowNotice(kLandscapeNotice, lines);
}

void ShowPageNotice(FormHandle form) {
  if (form == chickenForm || form == beefForm || form == seafoodForm) {
    ShowPortraitNotice(menuPageNotice);
    return;
  }
  struct PageNotice {
    const FormHandle* form;
    const char* const* lines;
  };
  // The table holds the addresses of the handle variables, so each comparison reads the handle as
  // it is at the time of the call.
  const PageNotice pages[] = {
      {&introForm, introNotice},         {&instructionsForm, instructionsNotice},
      {&entreeForm, entreeNotice},       {&extrasForm, extrasNotice},
      {&nutritionForm, nutritionNotice}, {&checkForm, checkNotice},
  };
  for (const PageNotice& page : pages) {
    if (form == *page.form) {
      ShowLandscapeNotice(page.lines);
      return;
    }
  }
}
