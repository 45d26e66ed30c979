// The shared text helpers: whole numbers read within their type, and outside texts cut for the log.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/sys/Text.h"

namespace th::text {
namespace {

// The cases sit on the type limits: "2147483648" is one past INT_MAX, so it fails as an int yet
// reads as a long long. Twenty digits overflow both. Outer spaces are accepted, but an inner space
// or a trailing letter is refused.
TEST(Text, WholeNumbersAreReadOnlyWithinTheirType) {
  struct Case {
    const char* text;
    bool asInt, asLong;
    long long value;
  } cases[] = {
      {" 42 ", true, true, 42},
      {"+7", true, true, 7},
      {"-2147483648", true, true, INT_MIN},
      {"2147483647", true, true, INT_MAX},
      {"2147483648", false, true, 2147483648LL},
      {"9999999999", false, true, 9999999999LL},
      {"-9999999999", false, true, -9999999999LL},
      {"99999999999999999999", false, false, 0},
      {"12a", false, false, 0},
      {"", false, false, 0},
      {"1 2", false, false, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows whether a failed read left the variable unchanged.
    int i = -1;
    long long l = -1;
    EXPECT_EQ(toWholeNumber(c.text, i), c.asInt) << c.text;
    EXPECT_EQ(toWholeNumber(c.text, l), c.asLong) << c.text;
    if (c.asInt) {
      EXPECT_EQ(i, c.value) << c.text;
    } else {
      EXPECT_EQ(i, -1) << c.text << ": left unchanged";
    }
    if (c.asLong) {
      EXPECT_EQ(l, c.value) << c.text;
    }
  }
}

TEST(Text, LongOutsideTextsAreLoggedCutWithTheirLength) {
  const std::string accents = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";  // four characters, eight bytes
  struct Case {
    std::string text;
    size_t keep;
    std::string logged;
  } cases[] = {
      {"North Range", 200, "North Range"},
      {std::string(200, 'x'), 200, std::string(200, 'x')},
      {std::string(1 << 20, 'x'), 200, std::string(200, 'x') + "... (1048576 characters)"},
      {accents, 4, accents},
      {accents + "x", 3, "\xc3\xa9\xc3\xa9\xc3\xa9... (5 characters)"},
  };
  // keep counts characters, not bytes; a cut text gets "... (N characters)" with the full count.
  // For accents + "x", five characters with keep 3, three two-byte characters are kept. A text
  // exactly keep characters long is left whole.
  for (const Case& c : cases) EXPECT_EQ(forLog(c.text, c.keep), c.logged) << c.text.substr(0, 20);
}

}  // namespace
}  // namespace th::text
