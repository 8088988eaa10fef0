// The check: subtotal, 6 percent tax, the tip from the hand-written percentage, the grand
// total, their texts, and the date.
#pragma once

#include <cstddef>
#include <cstdint>

// Tip percentage in hundredths of a percent (a written 15 gives 1500). A negative percentage
// is no tip: it is kept as 0.
extern uint32_t tipHundredths;
extern uint32_t subtotal;
extern uint32_t tax;
extern uint32_t tip;
extern uint32_t grandTotal;

constexpr int kAmountTextSize = 16;
extern char entreePriceText[kAmountTextSize];
extern char soupPriceText[kAmountTextSize];
extern char saladPriceText[kAmountTextSize];
extern char dessertPriceText[kAmountTextSize];
extern char beveragePriceText[kAmountTextSize];
extern char subtotalText[kAmountTextSize];
extern char taxText[kAmountTextSize];
extern char tipText[kAmountTextSize];
extern char grandTotalText[kAmountTextSize];

// The check has room for amounts of at most this many characters (999.99): the "$" of the
// captions stands just left of it, and the blanks that wipe the tip and the grand total before
// they are redrawn cover this width. A larger amount shows kAmountTooBig instead of a figure.
constexpr size_t kAmountWidth = 7;
extern const char kAmountTooBig[];

extern char dateText[30];

void ComputeCheck();
void FormatCheckAmounts();

// The tip field's text as hundredths of a percent.
int32_t ReadTipPercent();

// The decimal number in the text scaled by 10 to the power decimals. The text ends at its
// terminator or after length characters, whichever comes first. A number too large for 32 bits
// gives the largest 32-bit value (with its sign) instead of wrapping around.
int32_t ParseDecimal(const char* text, int decimals, size_t length = SIZE_MAX);

// The amount with thousands commas and a fraction of at least width digits (in the formatter's
// own storage, valid until the next call). No sign is ever written.
const char* FormatMoney(uint32_t value, int width, int decimals);

// Today's date into dateText as month/day/year ("03/15/1990").
void TakeDate();

void DrawCheckOverlay();
void HandleTotal();
