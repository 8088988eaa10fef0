// The check page's arithmetic and texts (check.h): money in cents, the tip from the hand-written
// percentage, the amounts' texts in character cells and GRAND TOTAL's redraw. Called by the
// shell when the check is shown and when GRAND TOTAL is selected.
#include "order/check.h"

#include <cstring>

#include "order/catalogue.h"
#include "pages/pages.h"
#include "platform/api.h"

uint32_t tipHundredths = 0;
uint32_t subtotal = 0;
uint32_t tax = 0;
uint32_t tip = 0;
uint32_t grandTotal = 0;

char entreePriceText[kAmountTextSize];
char soupPriceText[kAmountTextSize];
char saladPriceText[kAmountTextSize];
char dessertPriceText[kAmountTextSize];
char beveragePriceText[kAmountTextSize];
char subtotalText[kAmountTextSize];
char taxText[kAmountTextSize];
char tipText[kAmountTextSize];
char grandTotalText[kAmountTextSize];

const char kAmountTooBig[] = "TOO BIG";
static_assert(sizeof kAmountTooBig - 1 == kAmountWidth);

namespace {

constexpr int32_t kLargestValue = INT32_MAX;

// The sales tax the check charges: 6 percent of the subtotal, a fraction of a cent dropped.
constexpr uint64_t kTaxPercent = 6;
// The tip percentage is read in hundredths of a percent (ParseDecimal with 2 decimals).
constexpr uint64_t kHundredthsOfAPercent = 10000;

// Where the check's texts stand, in character cells of previousFont (8 x 16 pixels), lined up
// with the check form (resources/forms/check.form). Its caption label 0x8049 starts at x 77,
// y 178 (2 pixels below the top of row 11), so its lines fall on row 11 "Subtotal", row 12
// "Tax", row 13 "Tip  %", row 15 the "$" of the grand total (columns 51 to 52) and row 17
// "Date:" (columns 34 to 39). The heading, label 0x8044, stands on row 2 from column 24; the
// dish lines fill the rows between, from row 5 (five dishes at most: rows 5 to 9).
constexpr int kOrderColumn = 25;
// Every amount ends here; its kAmountWidth columns lie right of the "$".
constexpr int kAmountEndColumn = 60;
constexpr int kBlankColumn = kAmountEndColumn - static_cast<int>(kAmountWidth);
constexpr int kFirstOrderRow = 5;
constexpr int kSubtotalRow = 11;
constexpr int kTaxRow = 12;
constexpr int kTipRow = 13;
constexpr int kGrandTotalRow = 15;
// The date stands one cell right of "Date:", 2 pixels down like the caption itself.
constexpr int kDateColumn = 40;
constexpr int kDateRow = 17;
constexpr int kDateDrop = 2;

// Wipes an amount of up to kAmountWidth characters before the new one is drawn.
const char kSevenBlanks[] = "       ";
static_assert(sizeof kSevenBlanks - 1 == kAmountWidth);

int cellWidth = 8;
int lineHeight = 16;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// value * 10 + digit, held at the largest 32-bit value once it gets there.
int64_t Shift(int64_t value, int digit) {
  int64_t next = value * 10 + digit;
  return next > kLargestValue ? kLargestValue : next;
}

uint32_t Clamp32(uint64_t value) {
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// Takes the font metrics of previousFont, which the caller has just selected.
void TakeCells() {
  lineHeight = FntLineHeight();
  cellWidth = FntCharWidth();
}

void DrawAt(const char* text, int column, int16_t y) {
  WinDrawChars(text, static_cast<uint16_t>(std::strlen(text)),
               static_cast<int16_t>(column * cellWidth), y);
}

void DrawInRow(const char* text, int column, int row) {
  DrawAt(text, column, static_cast<int16_t>(row * lineHeight));
}

// An amount whose last character ends at kAmountEndColumn.
void DrawAmount(const char* text, int row) {
  int length = static_cast<int>(std::strlen(text));
  WinDrawChars(text, static_cast<uint16_t>(length),
               static_cast<int16_t>(kAmountEndColumn * cellWidth - length * cellWidth),
               static_cast<int16_t>(row * lineHeight));
}

// The 7 blanks wipe the amount drawn before, then the new one is drawn.
void RedrawAmount(const char* text, int row) {
  DrawInRow(kSevenBlanks, kBlankColumn, row);
  DrawAmount(text, row);
}

void FormatAmount(char* target, uint32_t amount) {
  const char* text = FormatMoney(amount, 2, 2);
  if (std::strlen(text) > kAmountWidth) text = kAmountTooBig;
  std::strncpy(target, text, kAmountTextSize - 1);
  target[kAmountTextSize - 1] = '\0';
}

}  // namespace

int32_t ParseDecimal(const char* text, int decimals, size_t length) {
  if (text == nullptr) return 0;
  size_t i = 0;
  auto at = [&](size_t k) { return k < length ? text[k] : '\0'; };

  while (at(i) != '\0' && IsBlank(at(i))) ++i;
  int64_t sign = 1;
  if (at(i) == '-') {
    sign = -1;
    ++i;
  } else if (at(i) == '+') {
    ++i;
  }

  // A comma anywhere in the whole part is taken as a thousands separator.
  int64_t value = 0;
  while (IsDigit(at(i)) || at(i) == ',') {
    if (at(i) != ',') value = Shift(value, at(i) - '0');
    ++i;
  }
  if (decimals <= 0) return static_cast<int32_t>(sign * value);

  // Digits beyond the wanted decimals are dropped, not rounded.
  int taken = 0;
  if (at(i) == '.') {
    ++i;
    while (IsDigit(at(i)) && taken < decimals) {
      value = Shift(value, at(i) - '0');
      ++taken;
      ++i;
    }
  }
  for (; taken < decimals; ++taken) value = Shift(value, 0);
  return static_cast<int32_t>(sign * value);
}

namespace {

// The decimal digits of value, lowest first, into digits (at least one; ten at most); returns
// how many.
int LowDigitsFirst(uint32_t value, char* digits) {
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return count;
}

}  // namespace

const char* FormatMoney(uint32_t value, int width, int decimals) {
  // The longest text of a 32-bit amount is 13 characters; room for wider fractions besides.
  static char text[48];
  uint32_t whole = value;
  uint32_t fraction = 0;
  if (decimals != 0) {
    uint32_t divisor = 1;
    for (int k = 0; k < decimals && divisor <= UINT32_MAX / 10; ++k) divisor *= 10;
    fraction = value % divisor;
    whole = value / divisor;
  }

  char digits[12];
  const int count = LowDigitsFirst(whole, digits);

  size_t n = 0;
  for (int k = count - 1; k >= 0; --k) {
    text[n++] = digits[k];
    if (k == 3 || k == 6 || k == 9) text[n++] = ',';
  }

  if (decimals != 0 && width > 0) {
    char fractionDigits[12];
    const int fractionCount = LowDigitsFirst(fraction, fractionDigits);
    text[n++] = '.';
    for (int pad = width - fractionCount; pad > 0 && n < sizeof text - 12; --pad) text[n++] = '0';
    for (int k = fractionCount - 1; k >= 0; --k) text[n++] = fractionDigits[k];
  }
  text[n] = '\0';
  return text;
}

int32_t ReadTipPercent() {
  uint16_t index = FrmGetFieldIndex(checkForm, kTipField);
  TextDescriptor data{nullptr, 0};
  FrmGetObjectData(checkForm, index, ops::kObjectDataFieldText, &data);
  return ParseDecimal(data.text, 2, data.length);
}

void ComputeCheck() {
  int32_t percent = ReadTipPercent();
  tipHundredths = percent < 0 ? 0 : static_cast<uint32_t>(percent);
  uint64_t sum = uint64_t{entreePrice} + soupPrice + saladPrice + dessertPrice + beveragePrice;
  subtotal = Clamp32(sum);
  // Fractions of a cent are dropped. The products are taken in 64 bits so that no tip, however
  // large, wraps around into a small amount.
  tax = Clamp32(uint64_t{subtotal} * kTaxPercent / 100);
  tip = Clamp32(uint64_t{tipHundredths} * subtotal / kHundredthsOfAPercent);
  grandTotal = Clamp32(uint64_t{subtotal} + tax + tip);
}

void FormatCheckAmounts() {
  FormatAmount(entreePriceText, entreePrice);
  FormatAmount(soupPriceText, soupPrice);
  FormatAmount(saladPriceText, saladPrice);
  FormatAmount(dessertPriceText, dessertPrice);
  FormatAmount(beveragePriceText, beveragePrice);
  FormatAmount(subtotalText, subtotal);
  FormatAmount(taxText, tax);
  FormatAmount(tipText, tip);
  FormatAmount(grandTotalText, grandTotal);
}

void DrawCheckOverlay() {
  FontPtr kept = FntSetFont(previousFont);
  TakeCells();

  // Courses without a dish take no row: the listed dishes close up from row 5.
  struct OrderLine {
    const char* name;
    const char* amount;
  };
  const OrderLine lines[] = {
      {soupName, soupPriceText},       {saladName, saladPriceText},
      {entreeName, entreePriceText},   {beverageName, beveragePriceText},
      {dessertName, dessertPriceText},
  };
  int row = kFirstOrderRow;
  for (const OrderLine& line : lines) {
    if (line.name[0] == '\0') continue;
    DrawInRow(line.name, kOrderColumn, row);
    DrawAmount(line.amount, row);
    ++row;
  }

  DrawAmount(subtotalText, kSubtotalRow);
  DrawAmount(taxText, kTaxRow);
  RedrawAmount(tipText, kTipRow);
  RedrawAmount(grandTotalText, kGrandTotalRow);
  DrawAt(dateText, kDateColumn, static_cast<int16_t>(kDateRow * lineHeight + kDateDrop));

  FntSetFont(kept);
}

void HandleTotal() {
  FntSetFont(previousFont);
  TakeCells();
  // The tip field is read again; the course prices stay those of the last summary.
  ComputeCheck();
  FormatCheckAmounts();
  RedrawAmount(tipText, kTipRow);
  RedrawAmount(grandTotalText, kGrandTotalRow);
  FntSetFont(demoFont);
}
