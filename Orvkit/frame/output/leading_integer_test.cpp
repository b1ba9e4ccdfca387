/*
 * Checks the parser with a table of texts and with lengths shorter than the text.
 */
#include "frame/output/leading_integer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(LeadingInteger, ReadsAsPercentD) {
  struct Case { std::string text; int expected; };
  const Case cases[] = {
      {"12", 12},          {"  7,3", 7},   {"-4x", -4},  {"+5", 5},  {"", 0},
      {"abc", 0},          {"(2,1)", 0},   {"-", 0},
      {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(orv::LeadingInteger(c.text.data(), c.text.size()), c.expected) << c.text;
}

TEST(LeadingInteger, StopsAtTheGivenLength) {
  const char text[] = "12345";
  // The array holds more digits, so 12 shows that the length, not the terminator, ends the scan.
  EXPECT_EQ(orv::LeadingInteger(text, 2), 12);
  EXPECT_EQ(orv::LeadingInteger(text, 0), 0);
}

}  // namespace
