// The check's text rules: amounts of money and the written tip percentage.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "order/check.h"

namespace {

TEST(FormatMoney, CommasAndTwoFractionDigits) {
  struct Case {
    uint32_t cents;
    const char* text;
  };
  const Case cases[] = {
      {0, "0.00"},
      {5, "0.05"},
      {75, "0.75"},
      {1250, "12.50"},
      {99999, "999.99"},
      {123456, "1,234.56"},
      {100000000, "1,000,000.00"},
      {UINT32_MAX, "42,949,672.95"},
  };
  for (const Case& c : cases) EXPECT_STREQ(FormatMoney(c.cents, 2, 2), c.text) << c.cents;
  // Without decimals every digit is whole.
  EXPECT_STREQ(FormatMoney(UINT32_MAX, 2, 0), "4,294,967,295");
}

TEST(ParseDecimal, TipTextsInHundredths) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"15", 1500},
      {"15.5", 1550},
      {"7.25", 725},
      {"12.345", 1234},  // the third decimal is dropped
      {".5", 50},
      {"+18", 1800},
      {"1,000", 100000},
      {" 20x", 2000},
      {"\t\r\n 3", 300},
      {"abc", 0},
      {"", 0},
      {"-15", -1500},
      // Too large for 32 bits: held at the largest value instead of wrapping around.
      {"21474836.47", INT32_MAX},
      {"21474836.48", INT32_MAX},
      {"99999999999", INT32_MAX},
      {"4294967296", INT32_MAX},
      {"-99999999999", -INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text, 2), c.value) << '"' << c.text << '"';
}

TEST(ParseDecimal, NoDecimalsAndTextsWithALength) {
  EXPECT_EQ(ParseDecimal("1.5", 0), 1);
  EXPECT_EQ(ParseDecimal("1,234", 0), 1234);
  EXPECT_EQ(ParseDecimal("99999999999", 0), INT32_MAX);
  // A field's text ends after its length, terminator or not.
  EXPECT_EQ(ParseDecimal("1234", 2, 2), 1200);
  EXPECT_EQ(ParseDecimal(nullptr, 2, 0), 0);
}

}  // namespace
