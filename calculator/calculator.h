// The pop-up four-function calculator of the nutrition page. It computes strictly left to
// right in double precision and shows entries and results in the display field of calcForm.
#pragma once

#include <cstdint>

#include "platform/api.h"

constexpr uint16_t kCalcCloseKey = 111;

extern char calcEntry[40];
extern uint16_t displayLimit;
extern uint16_t resultDigits;
extern char blankText[18];
extern char resultText[20];
extern double accumulator;
extern double operand;
extern char pendingOperator;
extern char newOperator;
extern uint8_t expectFirstOperand;
extern uint16_t calcSavedBits;
// The control that last closed the calculator: 111 its own close key, otherwise TELL ME MORE,
// PREVIOUS or CONTINUE of the page beneath, which the dispatcher then carries out.
extern uint16_t calcLeaveId;

// What the display shows for a result beyond the range of a double, and for a result that is
// no number at all (such as an overflow subtracted from itself).
extern const char kCalcOverflowText[];
extern const char kCalcErrorText[];

// Opens the calculator over the page, runs it until it is closed, and puts the screen back.
void RunCalculator();
void CalculatorEventLoop();
void TranslateCalcKey(uint16_t controlId);
void HandleCalcChar(char c);
void ApplyOperator(double* value, char op, double right);
double ReadDisplayValue();
void ShowResult(double value);
void ShowDisplayText(char* text);
void ClearDisplay();
void AppendDisplayChar(char c);
