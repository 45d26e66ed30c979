// Keys from the keypad and the badge scanner: digits in their three forms, the queue, badges, and
// keys that arrive while an earlier key's handler waits.
#include <gtest/gtest.h>

#include <deque>

#include "platform/ui/Keys.h"
#include "punch/EmployeeInternal.h"
#include "tests/punch/PunchRows.h"
#include "tests/punch/PunchTerminal.h"

namespace th::test {
namespace {

// Records every key the dispatcher receives and notices one handed on inside another's handling.
struct Dispatched {
  std::vector<std::pair<uint16_t, th::ShiftState>> keys;
  int depth = 0;
  bool nested = false;
  std::function<void(uint16_t)> during;  // runs inside the handling of each key
  explicit Dispatched(TEmployee& e) {
    e.keyObserver = [this](uint16_t k, th::ShiftState s) {
      if (depth > 0) nested = true;
      ++depth;
      keys.emplace_back(k, s);
      if (during) during(k);
      --depth;
    };
  }
  std::vector<uint16_t> codes() const {
    std::vector<uint16_t> out;
    for (auto& [k, s] : keys) out.push_back(k);
    return out;
  }
};

struct DigitForm {
  int digit;
  uint16_t row, keypad, numLockOff;
};
const DigitForm kDigits[] = {{0, 48, 96, 45}, {1, 49, 97, 35}, {2, 50, 98, 40}, {3, 51, 99, 34},
                             {4, 52, 100, 37}, {5, 53, 101, 12}, {6, 54, 102, 39}, {7, 55, 103, 36},
                             {8, 56, 104, 38}, {9, 57, 105, 33}};

TEST(PunchKeys, EveryDigitInItsThreeFormsAndOnlyWithoutModifiers) {
  PunchTerminal t;
  t.start();
  TEmployee& e = t.e();
  for (const DigitForm& d : kDigits)
    for (uint16_t code : {d.row, d.keypad, d.numLockOff}) {
      SCOPED_TRACE("digit " + std::to_string(d.digit) + " as key " + std::to_string(code));
      EXPECT_EQ(keypadDigit(code, 0), d.digit);
      t.typeKey('1');
      t.typeKey(code);
      EXPECT_EQ(e.EmployeeNumber.caption(), "1" + std::to_string(d.digit));
      for (th::ShiftState m : {th::ssShift, th::ssAlt, th::ssCtrl, th::ShiftState(th::ssShift | th::ssCtrl)}) {
        EXPECT_EQ(keypadDigit(code, m), -1);
        if ((m & th::ssShift) && (code == 49 || code == 50)) continue;  // the badge framing keys
        t.typeKey(code, m);
        EXPECT_EQ(e.EmployeeNumber.caption(), "1" + std::to_string(d.digit)) << "modifier " << int(m);
      }
      t.typeKey(th::vk::Escape);  // cancels the entry through the reset
      ASSERT_EQ(e.EmployeeNumber.caption(), "");
      ASSERT_EQ(e.mode(), mode::Employee);
    }
  // Neither the idle screen's hot keys nor NumLock are digits.
  for (uint16_t code : {47, 106, 151, 144, 110, 0}) EXPECT_EQ(keypadDigit(code, 0), -1) << code;
}

TEST(PunchKeys, WorkerNumberEntryStartsIdentificationOnTheFourthDigit) {
  PunchTerminal t;
  t.start();
  t.typeDigits("0");
  EXPECT_EQ(t.e().EmployeeNumber.caption(), "");
  t.typeDigits("123");
  EXPECT_FALSE(t.logHas("[KEY] Worker Number Entered"));
  t.typeDigits("4", true);
  EXPECT_EQ(t.e().EmployeeNumber.caption(), "1234");
  EXPECT_EQ(t.e().entry.worker, 1234);
  EXPECT_TRUE(t.logHas("[KEY] Worker Number Entered: 1234"));
  EXPECT_TRUE(t.logHas("[KEY] Regular Key Detected:   [048]:(0)"));
  t.typeDigits("5");  // a fifth digit is not taken
  EXPECT_EQ(t.e().EmployeeNumber.caption(), "1234");
  EXPECT_EQ(t.logCount("[KEY] Worker Number Entered"), 1);
}

TEST(PunchKeys, KeysAreQueuedAndHandedOnOneByOne) {
  PunchTerminal t;
  t.start();
  Dispatched d(t.e());
  t.setMode(mode::Activity);
  t.typeDigits("123");
  EXPECT_EQ(d.codes(), (std::vector<uint16_t>{49, 50, 51}));
  EXPECT_EQ(KeyQueuePos, 3);
  EXPECT_EQ(KeyQueueLen, 3);
  EXPECT_EQ(t.e().mode(), mode::Activity);
  // The idle screen's hot keys and NumLock leave an entry mode as it is.
  for (uint16_t k : {47, 106, 151, 144}) t.typeKey(k);
  EXPECT_EQ(t.e().mode(), mode::Activity);
  EXPECT_EQ(KeyQueueLen, 7);
}

TEST(PunchKeys, TheKeyAfterFiveHundredIsHandedOnOnceAndInOrder) {
  PunchTerminal t;
  t.start();
  Dispatched d(t.e());
  t.setMode(mode::Activity);
  for (int i = 0; i < 500; ++i) t.typeKey(static_cast<uint16_t>(1000 + i));
  EXPECT_EQ(KeyQueueLen, 500);
  EXPECT_EQ(KeyQueuePos, 500);
  t.typeKey(1500);
  EXPECT_EQ(KeyQueuePos, 1);
  EXPECT_EQ(KeyQueueLen, 1);
  ASSERT_EQ(d.keys.size(), 501u);
  for (int i = 0; i <= 500; ++i) EXPECT_EQ(d.keys[static_cast<size_t>(i)].first, 1000 + i);
}

TEST(PunchKeys, AKeyArrivingWhileAHandlerWaitsIsHandledOnceAfterIt) {
  PunchTerminal t;
  t.start();
  Dispatched d(t.e());
  t.setMode(mode::Activity);
  d.during = [&](uint16_t k) {
    if (k != 49) return;
    th::app().postKey(50);  // typed during a query retry, say
    th::app().postKey(51);
    th::app().wait(2000);
  };
  t.typeKey(49);
  t.pass(0);
  EXPECT_FALSE(d.nested);
  EXPECT_EQ(d.codes(), (std::vector<uint16_t>{49, 50, 51}));
  EXPECT_EQ(KeyQueuePos, 3);
  EXPECT_EQ(KeyQueueLen, 3);
}

TEST(PunchKeys, AFloodOfAThousandKeysKeepsItsOrderAndHandlesEachOnce) {
  PunchTerminal t;
  t.start();
  Dispatched d(t.e());
  t.setMode(mode::Activity);
  std::deque<uint16_t> toType;
  for (int i = 1; i <= 1000; ++i) toType.push_back(static_cast<uint16_t>(2000 + i));
  // Every 37th key's handler waits with messages running, and the next few keys arrive meanwhile.
  d.during = [&](uint16_t k) {
    if (k % 37 != 0) return;
    for (int n = 0; n < 1 + k % 7 && !toType.empty(); ++n) {
      th::app().postKey(toType.front());
      toType.pop_front();
    }
    th::app().wait(300);
  };
  while (!toType.empty()) {
    uint16_t k = toType.front();
    toType.pop_front();
    t.typeKey(k);
  }
  t.pass(0);
  EXPECT_FALSE(d.nested);
  ASSERT_EQ(d.keys.size(), 1000u);
  for (int i = 1; i <= 1000; ++i) ASSERT_EQ(d.keys[static_cast<size_t>(i - 1)].first, 2000 + i) << "key " << i;
  EXPECT_EQ(KeyQueuePos, KeyQueueLen);
}

TEST(PunchKeys, KeyboardFlushDropsTheKeysWaitingBehindTheOneBeingHandled) {
  PunchTerminal t;
  t.start();
  Dispatched d(t.e());
  t.setMode(mode::Activity);
  d.during = [&](uint16_t k) {
    if (k != 49) return;
    th::app().postKey(50);
    th::app().wait(500);  // 50 arrives and is queued behind 49
    th::app().postKey(51);  // not delivered yet
    t.e().KeyboardFlush();
  };
  t.typeKey(49);
  t.pass(100);
  EXPECT_EQ(d.codes(), (std::vector<uint16_t>{49}));
  EXPECT_TRUE(t.logHas("[CLR] ...2 Keyboard Queue Event(s) Cleared"));
}

TEST(PunchKeys, AWorkerBadgeInModeEmployeeGivesTheFourDigitsBeforeTheLastOne) {
  PunchTerminal t;
  t.start();
  Dispatched d(t.e());
  t.scan("W012345");
  EXPECT_EQ(t.e().EmployeeNumber.caption(), "1234");
  EXPECT_EQ(t.e().entry.worker, 1234);
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_EQ(BarcodeBuffer, "1W0123452");
  EXPECT_TRUE(t.logHas("[KEY] Worker Number Entered: 1234"));
  // Of the badge's keys only the start key was queued; the number follows it as key 0.
  ASSERT_EQ(d.keys.size(), 2u);
  EXPECT_EQ(d.keys[0], (std::pair<uint16_t, th::ShiftState>{49, th::ssShift}));
  EXPECT_EQ(d.keys[1], (std::pair<uint16_t, th::ShiftState>{0, 0}));
  // The demo site has no worker 1234.
  EXPECT_EQ(t.played(), (std::vector<std::string>{"BadTone.wav"}));
}

TEST(PunchKeys, ABadgeScannedWhileAnIdentificationRetriesWaitsItsTurn) {
  PunchTerminal t;
  t.start();
  addWorker(t, {.number = 2003});  // must use the fingerprint reader: his answer keeps mode Employee
  t.sql("INSERT INTO KWX2.FINGERPRINTS (EMPLOYEE, FINGER) VALUES (2003, 1)");
  t.sql("UPDATE KWX2.LUTS SET SORTORDER = 1 WHERE GROUPTYPE = 28 AND LOOKUP = 0");
  t.typeDigits("200");
  // The database drops the next two connection attempts; the badge of worker 1002 arrives during the
  // countdown of the retry.
  t.breakDatabase(2);
  th::app().post([] {
    th::app().postKey(49, th::ssShift);
    for (char c : std::string("W010025")) th::app().postKey(static_cast<uint16_t>(c));
    th::app().postKey(50, th::ssShift);
  });
  t.typeDigits("3");
  t.pass(0);
  EXPECT_EQ(mainEventsOf(t, 2003), (std::vector<std::string>{"[PUNCHIN ATTEMPTED   ]  W#2003",
                                                              "[WORKER NOT SCANNED  ]  W#2003"}));
  const std::vector<std::string> badge = mainEventsOf(t, 1002);
  ASSERT_FALSE(badge.empty());
  EXPECT_EQ(badge[0], "[PUNCHIN ATTEMPTED   ]  W#1002") << "the badge's own identification, after the first";
  EXPECT_EQ(std::count(badge.begin(), badge.end(), "[WORKER NOT SCANNED  ]  W#1002"), 0);
}

TEST(PunchKeys, AScannerPressingShiftInsideTheBadgeReadsTheSameNumber) {
  PunchTerminal t;
  t.start();
  t.typeKey(th::vk::Shift, th::ssShift);
  t.typeKey(49, th::ssShift);
  for (char c : std::string("W024681")) t.typeKey(static_cast<uint16_t>(c));
  t.typeKey(th::vk::Shift, th::ssShift);
  t.typeKey(50, th::ssShift);
  EXPECT_EQ(t.e().EmployeeNumber.caption(), "2468");
}

TEST(PunchKeys, BadgesThatAreNotFourDigitsAreRefusedWithTheBadTone) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;  // between the framing keys
  } cases[] = {
      {"quote", {'W', '0', '1', 39, '3', '4', '5'}},  // 39 is the character "'"
      {"minus", {'W', '0', 45, '1', '2', '3', '5'}},  // 45 is "-"
      {"leading zero", {'W', '0', '0', '1', '2', '3', '5'}},
      {"letter", {'W', '0', '1', 'A', '3', '4', '5'}},
      {"too short", {'W', '1', '2'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PunchTerminal t;
    t.start();
    Dispatched d(t.e());
    t.typeKey(49, th::ssShift);
    for (uint16_t k : c.keys) t.typeKey(k);
    t.typeKey(50, th::ssShift);
    EXPECT_EQ(t.e().EmployeeNumber.caption(), "");
    EXPECT_EQ(t.e().entry.worker, 0);
    EXPECT_EQ(t.e().mode(), mode::Employee);
    EXPECT_TRUE(t.logHas("[KEY] Badge Refused: "));
    EXPECT_FALSE(t.logHas("[KEY] Worker Number Entered"));
    EXPECT_EQ(t.played(), std::vector<std::string>{"BadTone.wav"});
    EXPECT_TRUE(d.keys.empty());
  }
}

TEST(PunchKeys, ABadgeInAnEntryModeChangesNothing) {
  PunchTerminal t;
  t.start();
  Dispatched d(t.e());
  t.setMode(mode::Activity);
  t.scan("W012345");
  EXPECT_EQ(t.e().mode(), mode::Activity);
  EXPECT_EQ(t.e().EmployeeNumber.caption(), "");
  EXPECT_TRUE(d.keys.empty());
  EXPECT_TRUE(t.played().empty());
  // The start key waits in the queue and goes with the next key; being shifted, it is no digit.
  t.typeKey('7');
  EXPECT_EQ(d.codes(), (std::vector<uint16_t>{49, '7'}));
}

TEST(PunchKeys, AStartKeyBlocksKeysUntilTheEndKeyAndAStrayEndKeyIsAnOrdinaryKey) {
  PunchTerminal t;
  t.start();
  Dispatched d(t.e());
  t.setMode(mode::Activity);
  t.typeKey(49, th::ssShift);  // Shift+1 by hand
  t.typeDigits("123");
  EXPECT_TRUE(d.keys.empty());
  EXPECT_EQ(t.e().mode(), mode::BarcodeStart);
  // The inactivity reset ends the badge that never ended.
  t.pass(30000);
  EXPECT_EQ(t.e().mode(), mode::Employee);
  // Shift+2 now is no badge end: it must not bring back the mode saved before the reset.
  t.typeKey(50, th::ssShift);
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_EQ(d.keys.back(), (std::pair<uint16_t, th::ShiftState>{50, th::ssShift}));
}

TEST(PunchKeys, ServiceKeys) {
  PunchTerminal t;
  t.start();
  t.setMode(mode::Activity);
  t.host().FLastCheckIn = th::clock().now();
  const int checkIns = t.logCount("[CHK] TimerCheckIn Complete");
  t.typeKey('C', th::ssShift);
  EXPECT_TRUE(t.logHas("[KEY] Keyboard C/Force Check-In"));
  EXPECT_EQ(t.logCount("[CHK] TimerCheckIn Complete"), checkIns + 1);  // inside the interval, forced
  t.typeKey('F', th::ssShift);
  EXPECT_EQ(t.e().LastActivity1.caption(), "Fingerprint Bypassed");

  // The exception test reaches the crash reporter, whose hook resets the screen; keys go on after it.
  t.typeKey('E', th::ssShift);
  t.pass(0);
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_EQ(KeyQueueLen, 0);
  EXPECT_TRUE(t.logHas("E...Error Detail: Test Exception Generated"));
  Dispatched d(t.e());
  t.typeDigits("12");
  EXPECT_EQ(d.codes(), (std::vector<uint16_t>{49, 50}));
  EXPECT_EQ(t.e().EmployeeNumber.caption(), "12");
}

TEST(PunchKeys, TheKeyTraceNeverEchoesAPassword) {
  PunchTerminal t({"101", "DEMO", "DESKTOP", "DEBUG"});
  t.start();
  ASSERT_TRUE(t.e().DEBUGPanel.visible());
  t.setMode(mode::Password);
  t.typeDigits("4711");
  for (const std::string& line : t.e().Memo1.lines()) {
    EXPECT_EQ(line.find("[052]"), std::string::npos) << line;
    EXPECT_EQ(line.find("] 4"), std::string::npos) << line;
  }
  EXPECT_FALSE(t.logHas("[PWD] Key [052]"));
  EXPECT_FALSE(t.logHas("4711"));
  // In other modes the trace shows the key.
  t.setMode(mode::Activity);
  t.typeDigits("4");
  bool shown = false;
  for (const std::string& line : t.e().Memo1.lines()) shown = shown || line.find("[052] 4") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST(PunchKeys, AQuestionMarkOrBlankNumberIsEmptiedByTheNextKeyInAnyMode) {
  PunchTerminal t;
  t.start();
  for (const punch::Mode m : {mode::Employee, mode::Activity, mode::Punch, mode::Supervisor}) {
    t.setMode(m);
    t.e().showWorkerDigits("?");
    t.e().entry.worker = 7;
    t.typeKey(th::vk::F5);
    EXPECT_EQ(t.e().EmployeeNumber.caption(), "") << m;
    EXPECT_EQ(t.e().entry.worker, 0) << m;
  }
}

}  // namespace
}  // namespace th::test
