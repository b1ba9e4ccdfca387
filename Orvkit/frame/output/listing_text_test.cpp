/*
 * Compares the output of the text helpers with exact strings. Some checks start from a non-empty
 * string, so they also show that earlier text survives the append. The order-value cases build
 * their inputs and expected lines with two small lambdas.
 */
#include "frame/output/listing_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

TEST(ListingText, FormatsAppendAndAreNeverCut) {
  std::string out = "log: ";
  AppendFormat(out, "%d %s %.3f", 7, "blocks", 0.5);
  EXPECT_EQ(out, "log: 7 blocks 0.500");
  // An empty result has length 0, which takes the path that leaves the string untouched.
  AppendFormat(out, "%s", "");
  EXPECT_EQ(out, "log: 7 blocks 0.500");
  // 5000 characters plus the brackets make 5002, all of which must arrive.
  const std::string longText(5000, 'x');
  EXPECT_EQ(FormatText("[%s]", longText.c_str()), "[" + longText + "]");
  EXPECT_EQ(FormatText("%5d|%-3s|", 42, "a"), "   42|a  |");
}

TEST(ListingText, FieldsAreRightAlignedAndNeverCut) {
  struct Case {
    std::string label;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"12", 5, "   12"},  {"(1,2)", 7, "  (1,2)"}, {"abc", 3, "abc"},
      {"abcd", 2, "abcd"},  // longer than its width: written whole
      {"", 2, "  "},        {"x", 0, "x"},
  };
  for (const Case& c : cases) {
    std::string out = ">";
    AppendLabel(out, c.label, c.width);
    EXPECT_EQ(out, ">" + c.expected) << c.label << " in " << c.width;
  }
  std::string out;
  AppendRightAligned(out, 7, 4);
  AppendRightAligned(out, -12, 4);
  // Six digits exceed the width of 4, so the number follows -12 with no space between.
  AppendRightAligned(out, 123456, 4);
  EXPECT_EQ(out, "   7 -12123456");
}

TEST(ListingText, DashesEndTheirLine) {
  // Both 0 and -3 expect a bare newline, since a count below 1 adds no dashes.
  for (int n : {0, 1, 5, -3}) {
    std::string out;
    AppendDashes(out, n);
    EXPECT_EQ(out, std::string(n > 0 ? n : 0, '-') + "\n") << n;
  }
}

// Fifteen values a line; the final newline only where the last line is open.
TEST(ListingText, OrderValuesBreakAfterEveryFifteenth) {
  auto values = [](int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
  };
  auto line = [](int from, int to) {
    std::string text;
    // Pads by hand to width 3, the width passed below; this holds for numbers of one or two
    // digits.
    for (int i = from; i <= to; ++i) text += (i < 10 ? "  " : " ") + std::to_string(i);
    return text;
  };
  struct Case {
    int count;
    bool finalNewline;
    std::string expected;
  };
  const Case cases[] = {
      {3, false, line(1, 3)},
      {3, true, line(1, 3) + "\n"},
      {15, false, line(1, 15) + "\n"},
      {15, true, line(1, 15) + "\n"},  // the line just ended: no blank line
      {16, true, line(1, 15) + "\n" + line(16, 16) + "\n"},
      {30, false, line(1, 15) + "\n" + line(16, 30) + "\n"},
      {0, false, ""},
      {0, true, "\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendOrderValues(out, values(c.count), 3, c.finalNewline);
    EXPECT_EQ(out, c.expected) << c.count << " values, final newline " << c.finalNewline;
  }
}

}  // namespace
}  // namespace orv
