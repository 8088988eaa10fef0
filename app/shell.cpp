// The page shell (shell.h): ShowForm's fixed order of disabling, drawing, activating and
// enabling, the way to the next page that exists, the main event loop, and the dispatcher that
// acts on a selected control (page buttons, hand areas, TELL ME MORE, CALCULATOR, GRAND TOTAL,
// QUIT). Called by OrsaMain in startup.cpp; calls down into the order, the calculator and the
// notices.
#include "app/shell.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/startup.h"
#include "calculator/calculator.h"
#include "machine/machine.h"
#include "notices/notices.h"
#include "order/catalogue.h"
#include "order/check.h"
#include "order/nutrition.h"

namespace {

// One page and where PREVIOUS and CONTINUE lead from it; a null target does nothing.
struct PageMove {
  const FormHandle* page;
  const FormHandle* previous;
  const FormHandle* next;
};

// An entree page is reached only through its category area; both ways out of the check
// switch the pen's inking off first.
const PageMove kPageMoves[] = {
    {&introForm, nullptr, &instructionsForm},      {&instructionsForm, &introForm, &entreeForm},
    {&entreeForm, &instructionsForm, &extrasForm}, {&beefForm, &entreeForm, &extrasForm},
    {&chickenForm, &entreeForm, &extrasForm},      {&seafoodForm, &entreeForm, &extrasForm},
    {&extrasForm, &entreeForm, &nutritionForm},    {&nutritionForm, &extrasForm, &checkForm},
    {&checkForm, &nutritionForm, &closingForm},    {&closingForm, &checkForm, &finalForm},
    {&finalForm, &closingForm, &introForm},
};

// A category area shows its page, then unticks the two other categories in this order.
struct CategoryMove {
  uint16_t controlId;
  const FormHandle* page;
  int16_t firstCleared;
  int16_t secondCleared;
};

const CategoryMove kCategoryMoves[] = {
    {kBeefAreaId, &beefForm, kChickenCourse, kSeafoodCourse},
    {kChickenAreaId, &chickenForm, kSeafoodCourse, kBeefCourse},
    {kSeafoodAreaId, &seafoodForm, kBeefCourse, kChickenCourse},
};

// The hand-mode message takes the place of the introduction's prompt, label 0x801F at x 25,
// y 322 (row 20; resources/forms/intro.form), in cells of previousFont: two rows of blanks from
// column 3.5 wipe the prompt (53 characters) and any message drawn before, then the message is
// drawn from column 2.5.
constexpr int kMessageRow = 20;
constexpr int kBlankRunLength = 54;
constexpr double kBlankColumn = 3.5;
constexpr double kMessageColumn = 2.5;

void WriteDiagnostic(const char* format, int value) {
  char text[64];
  int n = std::snprintf(text, sizeof text, format, value);
  if (n > 0) machine::DosWrite(text, static_cast<size_t>(n));
}

// The page a move leads to: the target, or, when the target's form was not created, the next
// page that exists going on the same way (CONTINUE's or PREVIOUS's). Null when the way ends
// before a page that exists.
const FormHandle* ExistingPage(const FormHandle* target, uint16_t way) {
  for (size_t steps = 0; target != nullptr && steps < std::size(kPageMoves); ++steps) {
    if (*target != kNoForm) return target;
    const FormHandle* next = nullptr;
    for (const PageMove& move : kPageMoves) {
      if (move.page == target) next = way == kPreviousId ? move.previous : move.next;
    }
    target = next;
  }
  return nullptr;
}

}  // namespace

bool ShowFirstPage() {
  const FormHandle* first = ExistingPage(&introForm, kContinueId);
  if (first == nullptr) return false;
  ShowForm(*first);
  return true;
}

void ShowForm(FormHandle form) {
  // A form that was not created is never shown: the page shown stays.
  if (form == kNoForm) return;
  if (currentForm != kNoForm && form != currentForm) WinDisableWindow(currentForm);
  if (form == nutritionForm || form == checkForm) BuildOrderSummary();
  FrmDrawForm(form, ops::kDrawFormWord, ops::kDrawWholeForm);
  if (form == nutritionForm) {
    DrawNutritionOverlay();
  } else if (form == checkForm) {
    DrawCheckOverlay();
  }
  FrmSetActiveForm(form);
  WinEnableWindow(form);
  currentForm = form;
  // Every return to the introduction starts a new order.
  if (form == introForm) ResetOrder();
}

void RunEventLoop() {
  EventRecord event{};
  ErrorWord status = 0;
  for (;;) {
    EvtGetEvent(&event, &status);
    DispatchEvent(&event);
    if (event.eType == kEventControlSelected && event.eData == kQuitId) return;
  }
}

void DispatchEvent(EventRecord* event) {
  WindowHandle active = WinGetActiveWindow();
  if (active == calcForm) {
    WriteDiagnostic("The form at form==calcForm is:%d\n", active);
    WriteDiagnostic("\tpEvent->eType = %d\n", event->eType);
    return;
  }
  if (active != currentForm) return;

  ErrorWord status = 0;
  FrmHandleEvent(event, &status);
  if (event->eType != kEventControlSelected) return;

  uint16_t id = event->eData;
  // A control touched while the calculator was open is carried out after it has closed, as if
  // it had been selected on the page; the calculator's own close key ends the handling.
  for (;;) {
    if (id == kLeftHandId || id == kRightHandId) {
      SetHandMode(id);
    } else if (id == kPreviousId || id == kContinueId || id == kChickenAreaId ||
               id == kBeefAreaId || id == kSeafoodAreaId) {
      Navigate(id);
    } else if (id == kTellMeMoreId) {
      ShowPageNotice(active);
    } else if (id == kCalculatorId) {
      // Without its form the calculator does not open.
      if (calcForm == kNoForm) return;
      RunCalculator();
      WinSetDrawWindow(nutritionForm);
      if (calcLeaveId != kCalcCloseKey) {
        id = calcLeaveId;
        continue;
      }
    } else if (id == kGrandTotalId) {
      HandleTotal();
    }
    return;
  }
}

void Navigate(uint16_t controlId) {
  if (controlId == kPreviousId || controlId == kContinueId) {
    for (const PageMove& move : kPageMoves) {
      if (*move.page != currentForm) continue;
      const FormHandle* target =
          ExistingPage(controlId == kPreviousId ? move.previous : move.next, controlId);
      // A way that comes round to the page shown leaves it in place.
      if (target == nullptr || *target == currentForm) return;
      if (currentForm == checkForm) PenSetInking(ops::kInkingOff);
      ShowForm(*target);
      return;
    }
    return;
  }
  if (currentForm != entreeForm) return;
  for (const CategoryMove& move : kCategoryMoves) {
    if (move.controlId != controlId) continue;
    // A category whose page was not created leaves the categories as they are.
    if (*move.page == kNoForm) return;
    ShowForm(*move.page);
    ClearEntreeCategory(move.firstCleared);
    ClearEntreeCategory(move.secondCleared);
    return;
  }
}

void SetHandMode(uint16_t controlId) {
  uint8_t orientation = WinGetOrientation();
  FontPtr found = FntSetFont(previousFont);
  int h = FntLineHeight();
  int w = FntCharWidth();

  char blanks[kBlankRunLength + 1];
  std::memset(blanks, ' ', kBlankRunLength);
  blanks[kBlankRunLength] = '\0';

  bool left = controlId == kLeftHandId;
  uint8_t wanted = left ? kLeftHand : kRightHand;
  const char* message;
  if (orientation == wanted) {
    message = left ? "You are already in left-hand mode, press CONTINUE to proceed"
                   : "You are already in right-hand mode, press CONTINUE to proceed";
  } else {
    // The introduction is drawn anew in the new orientation, and the order starts over.
    WinSetOrientation(wanted);
    PenSetOrientation(wanted);
    ShowForm(introForm);
    message = left ? "You are in left-hand mode, press CONTINUE to proceed"
                   : "You are in right-hand mode, press CONTINUE to proceed";
  }

  int16_t blankX = static_cast<int16_t>(kBlankColumn * w);
  WinDrawChars(blanks, kBlankRunLength, blankX, static_cast<int16_t>(kMessageRow * h));
  WinDrawChars(blanks, kBlankRunLength, blankX, static_cast<int16_t>((kMessageRow + 1) * h));
  WinDrawChars(message, static_cast<uint16_t>(std::strlen(message)),
               static_cast<int16_t>(kMessageColumn * w), static_cast<int16_t>(kMessageRow * h));

  FntSetFont(found);
}
