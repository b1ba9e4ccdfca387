/*
 * Checks that control, NUL and high bytes come out as two-digit hex escapes while printable text
 * and the empty string pass through unchanged.
 */
#include "frame/request/escaped_text.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(EscapedText, EveryByteOutsidePrintableAsciiIsEscaped) {
  EXPECT_EQ("spatail", EscapedText("spatail"));
  EXPECT_EQ("se\\x00ed", EscapedText(std::string("se\0ed", 5)));
  EXPECT_EQ("\\x00\\x00", EscapedText(std::string(2, '\0')));
  EXPECT_EQ("a\\x09b\\x7f\\xc3\\xa9", EscapedText("a\tb\x7f\xc3\xa9"));
  EXPECT_EQ("", EscapedText(""));
}

}  // namespace
}  // namespace orv
