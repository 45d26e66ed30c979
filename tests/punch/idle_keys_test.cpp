// Keys of the idle screen that are not digits of the worker number: the cancel keys end the entry
// through the reset, the rest is only logged.
#include <gtest/gtest.h>

#include "platform/ui/Keys.h"
#include "punch/EmployeeInternal.h"
#include "tests/punch/PunchTerminal.h"

namespace th::test {
namespace {

TEST(IdleKeys, EveryCancelKeyEndsTheEntryThroughTheReset) {
  PunchTerminal t;
  t.start();
  for (uint16_t key : {th::vk::Back, th::vk::Decimal, th::vk::Escape, th::vk::Delete}) {
    SCOPED_TRACE(key);
    const int resets = t.logCount("[EMP] >>> MODE: Reset");
    t.typeDigits("12");
    ASSERT_EQ(t.e().EmployeeNumber.caption(), "12");
    t.typeKey(key);
    EXPECT_EQ(t.e().EmployeeNumber.caption(), "");
    EXPECT_EQ(t.e().mode(), mode::Employee);
    EXPECT_EQ(t.logCount("[EMP] >>> MODE: Reset"), resets + 1);
    EXPECT_EQ(KeyQueueLen, 0);
  }
  EXPECT_EQ(t.logCount("[KEY] Worker Number Entry Cancelled"), 4);
}

TEST(IdleKeys, OtherKeysAreOnlyLoggedAndTheEntryStays) {
  PunchTerminal t;
  t.start();
  t.typeKey(th::vk::Return);  // on an empty entry: named as the modifier it is
  EXPECT_TRUE(t.logHas("[KEY] Modifier Key Ignored:   [013]  << Enter >>"));
  t.typeDigits("12");
  t.typeKey(th::vk::letter('A'));
  t.typeKey(th::vk::F5);
  EXPECT_TRUE(t.logHas("[KEY] Regular Key Ignored:    [065]:(A)"));
  EXPECT_TRUE(t.logHas("[KEY] Regular Key Ignored:    [116]"));
  EXPECT_EQ(t.e().EmployeeNumber.caption(), "12");
  EXPECT_EQ(t.e().mode(), mode::Employee);
}

// A supervisor whose number was refused and who types his password on: the digits are counted in the
// trace, never named by their codes, whichever row or modifier they come with.
TEST(IdleKeys, DigitsAfterARefusedNumberAreCountedNotNamed) {
  PunchTerminal t;
  t.start();
  t.typeDigits("9876");
  ASSERT_EQ(t.e().txtStatus.caption(), "Worker Not Found");
  t.typeDigits("4321", true);
  t.typeDigits("56");
  t.typeKey(th::vk::digit(7), th::ssShift);
  t.typeKey(th::vk::Home);  // keypad 7 with NumLock off
  EXPECT_EQ(t.e().EmployeeNumber.caption(), "9876");
  EXPECT_TRUE(t.logHas("[KEY] Digit Key Ignored:      #8"));
  EXPECT_EQ(t.logCount("Key Ignored:    ["), 0);
  // A new entry counts from one again.
  t.typeKey(th::vk::Escape);
  t.typeDigits("9875");
  t.typeDigits("1");
  EXPECT_EQ(t.logCount("[KEY] Digit Key Ignored:      #1"), 2);
}

}  // namespace
}  // namespace th::test
