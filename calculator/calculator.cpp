// The pop-up calculator (calculator.h): its modal event loop over the nutrition page, the
// translation of key controls into characters, the strictly left-to-right arithmetic and the
// display field's texts. Called by the shell's dispatcher for CALCULATOR.
#include "calculator/calculator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/machine.h"
#include "pages/pages.h"

char calcEntry[40];
uint16_t displayLimit = 17;
uint16_t resultDigits = 10;
char blankText[18] = "                 ";
char resultText[20];
double accumulator = 0.0;
double operand = 0.0;
char pendingOperator = 0;
char newOperator = 0;
uint8_t expectFirstOperand = 0;
uint16_t calcSavedBits = 0;
uint16_t calcLeaveId = 0;

const char kCalcOverflowText[] = "Overflow";
const char kCalcErrorText[] = "Error";

namespace {

// The display: field 3 of calcForm, 136 pixels wide (17 cells of 8 pixels); blankText wipes it
// whole, and a longer text is cut to kShownLength characters.
constexpr uint16_t kDisplayField = 3;
constexpr uint16_t kBlankLength = 17;
constexpr size_t kShownLength = 16;

// The keys of calcForm, by the ids of resources/forms/calc.form: the digits 0 to 9 are 100 to
// 109, then clear, close (kCalcCloseKey, 111) and the operators with the decimal point.
constexpr uint16_t kFirstDigitKey = 100;
constexpr uint16_t kLastDigitKey = 109;
constexpr uint16_t kClearKey = 110;

struct OperatorKey {
  uint16_t id;
  char c;
};
constexpr OperatorKey kOperatorKeys[] = {
    {112, '*'}, {113, '.'}, {114, '='}, {115, '+'}, {116, '-'}, {117, '/'},
};

// The screen under the pop-up, saved on opening and put back on closing.
Rect calcBounds;

char OperatorOfKey(uint16_t id) {
  for (const OperatorKey& key : kOperatorKeys) {
    if (key.id == id) return key.c;
  }
  return 0;
}

bool IsOperator(char c) {
  return c == '*' || c == '+' || c == '-' || c == '/' || c == '=';
}

void SetDisplayField(uint16_t index, const char* text, uint16_t length) {
  TextDescriptor data{text, length};
  FrmSetObjectData(calcForm, index, ops::kObjectDataFieldText, &data);
  FrmDrawForm(calcForm, ops::kDrawFormWord, ops::kDrawFieldsOnly);
}

}  // namespace

void RunCalculator() {
  WinGetWindowBounds(calcForm, &calcBounds);
  WinSetDrawWindow(WinGetDisplayWindow());
  ErrorWord status = 0;
  calcSavedBits = WinSaveBits(&calcBounds, &status);
  FrmDrawForm(calcForm, ops::kDrawFormWord, ops::kDrawWholeForm);
  FrmSetActiveForm(calcForm);
  PenSetInking(ops::kInkingOff);
  // The accumulator and the pending operator stay from the last opening; the first operator
  // key replaces them.
  expectFirstOperand = 1;
  ClearDisplay();
  CalculatorEventLoop();
  PenSetInking(ops::kInkingOff);
  WinSetDrawWindow(WinGetDisplayWindow());
  WinRestoreBits(calcSavedBits, calcBounds.left, calcBounds.top, &status);
}

void CalculatorEventLoop() {
  EventRecord event{};
  ErrorWord status = 0;
  for (;;) {
    EvtGetEvent(&event, &status);
    FrmHandleEvent(&event, &status);
    if (event.eType == kEventControlSelected) {
      TranslateCalcKey(event.eData);
    } else if (event.eType == kEventFormDeactivated && event.eData == calcForm) {
      // A closing key has handed the active state back; the pop-up goes.
      FrmEraseForm(calcForm);
      return;
    }
  }
}

void TranslateCalcKey(uint16_t controlId) {
  if (controlId == kCalcCloseKey || controlId == kTellMeMoreId || controlId == kPreviousId ||
      controlId == kContinueId) {
    FrmSetActiveForm(currentForm);
    calcLeaveId = controlId;
  } else if (controlId == kClearKey) {
    expectFirstOperand = 1;
    ClearDisplay();
  } else if (controlId >= kFirstDigitKey && controlId <= kLastDigitKey) {
    HandleCalcChar(static_cast<char>('0' + (controlId - kFirstDigitKey)));
  } else if (char c = OperatorOfKey(controlId); c != 0) {
    HandleCalcChar(c);
  }
}

void HandleCalcChar(char c) {
  if ((c >= '0' && c <= '9') || c == '.') {
    AppendDisplayChar(c);
    return;
  }
  if (!IsOperator(c)) return;
  if (expectFirstOperand == 1) {
    // The display becomes the first operand of a new calculation; '=' has nothing to end.
    if (c == '=') return;
    pendingOperator = c;
    expectFirstOperand = 0;
    accumulator = ReadDisplayValue();
    ClearDisplay();
    return;
  }
  newOperator = c;
  operand = ReadDisplayValue();
  ClearDisplay();
  // After '=' the next operator continues from the shown result without arithmetic.
  if (pendingOperator != '=') ApplyOperator(&accumulator, pendingOperator, operand);
  pendingOperator = newOperator;
  ShowResult(accumulator);
}

void ApplyOperator(double* value, char op, double right) {
  switch (op) {
    case '*':
      *value = *value * right;
      break;
    case '+':
      *value = *value + right;
      break;
    case '-':
      *value = *value - right;
      break;
    case '/':
      // Division by zero gives 0 without complaint.
      *value = right == 0.0 ? 0.0 : *value / right;
      break;
    default:
      machine::DosWrite("Unknown Operator");
      break;
  }
}

double ReadDisplayValue() {
  // The longest leading part that forms a number counts ("1.2.3" is 1.2); empty gives 0.
  return std::strtod(calcEntry, nullptr);
}

void ShowResult(double value) {
  // A result beyond the range of a double, or one that is no number, would otherwise read
  // "inf" or "nan"; the display says so in words instead.
  if (std::isinf(value)) {
    std::snprintf(resultText, sizeof resultText, "%s", kCalcOverflowText);
  } else if (std::isnan(value)) {
    std::snprintf(resultText, sizeof resultText, "%s", kCalcErrorText);
  } else {
    int n =
        std::snprintf(resultText, sizeof resultText, "%.*g", static_cast<int>(resultDigits), value);
    if (n < 0 || static_cast<size_t>(n) >= sizeof resultText) {
      std::snprintf(resultText, sizeof resultText, "%s", kCalcErrorText);
    }
  }
  ShowDisplayText(resultText);
}

void ShowDisplayText(char* text) {
  // A text longer than the display is cut in the caller's own buffer.
  size_t length = std::strlen(text);
  if (length > displayLimit) {
    text[kShownLength] = '\0';
    length = kShownLength;
  }
  uint16_t index = FrmGetFieldIndex(calcForm, kDisplayField);
  SetDisplayField(index, blankText, kBlankLength);
  SetDisplayField(index, text, static_cast<uint16_t>(length));
}

void ClearDisplay() {
  std::memset(calcEntry, 0, 20);
  ShowDisplayText(blankText);
}

void AppendDisplayChar(char c) {
  size_t length = std::strlen(calcEntry);
  if (length + 1 < sizeof calcEntry) {
    calcEntry[length] = c;
    calcEntry[length + 1] = '\0';
  }
  ShowDisplayText(calcEntry);
}
