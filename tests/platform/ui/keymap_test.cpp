// Qt key events to Windows virtual-key codes, as X11 (and, without scan codes, VNC) deliver them.
#include <gtest/gtest.h>

#include <Qt>
#include <string>
#include <vector>

#include "platform/ui/Keys.h"
#include "platform/ui/qt/KeyMap.h"

namespace th {
namespace {

// Qt modifier flags as plain unsigned masks, the form toVirtualKey takes them in.
constexpr unsigned kShift = Qt::ShiftModifier, kCtrl = Qt::ControlModifier, kAlt = Qt::AltModifier,
                   kPad = Qt::KeypadModifier;

struct KeyCase {
  std::string what;
  int qtKey;
  unsigned modifiers;
  // 0 stands for no scan code, as in the VNC cases.
  unsigned scanCode;  // X11 key code
  unsigned keysym;
  std::string text;
  VirtualKey want;
};

// Argument order is shift, alt, ctrl. Most cases pass only the code.
VirtualKey key(int code, bool shift = false, bool alt = false, bool ctrl = false) {
  return VirtualKey{code, shift, alt, ctrl};
}

// Six cases are built per digit: main row, shifted, shifted with no scan code or keysym, keypad,
// keypad with numlock off, and keypad known only by keysym.
std::vector<KeyCase> cases() {
  std::vector<KeyCase> c;
  const char* shifted = ")!@#$%^&*(";  // the US main row with Shift, 0 to 9
  const int shiftedKeys[] = {Qt::Key_ParenRight, Qt::Key_Exclam,     Qt::Key_At,        Qt::Key_NumberSign,
                             Qt::Key_Dollar,     Qt::Key_Percent,    Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                             Qt::Key_Asterisk,   Qt::Key_ParenLeft};
  // Four parallel tables indexed by the keypad digit. For example, d = 7 has scan 79,
  // Qt::Key_Home, keysym 0xff95 and expected code 36.
  const unsigned padScan[] = {90, 87, 88, 89, 83, 84, 85, 79, 80, 81};  // KP_0 .. KP_9
  const int padNav[] = {Qt::Key_Insert, Qt::Key_End,   Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Left,
                        Qt::Key_Clear,  Qt::Key_Right, Qt::Key_Home, Qt::Key_Up,       Qt::Key_PageUp};
  const unsigned padNavSym[] = {0xff9e, 0xff9c, 0xff99, 0xff9b, 0xff96, 0xff9d, 0xff98, 0xff95, 0xff97, 0xff9a};
  const int padNavVk[] = {45, 35, 40, 34, 37, 12, 39, 36, 38, 33};
  for (int d = 0; d <= 9; ++d) {
    // Main-row digits 1 to 9 have scan codes 10 to 18, and 0 comes after them at 19.
    const unsigned scan = d == 0 ? 19 : 9 + d;
    const std::string n = std::to_string(d);
    c.push_back({"main " + n, Qt::Key_0 + d, 0, scan, unsigned('0' + d), n, key(48 + d)});
    // Qt reports the shifted symbol, but the expected code stays the digit's (48 + d) with shift
    // set.
    c.push_back({"shift+main " + n, shiftedKeys[d], kShift, scan, unsigned(shifted[d]), std::string(1, shifted[d]),
                 key(48 + d, true)});
    // With scan code and keysym both 0, only the symbol text is left to go on, and the digit is
    // still expected.
    c.push_back({"shift+main " + n + " without scan code", shiftedKeys[d], kShift, 0, 0,
                 std::string(1, shifted[d]), key(48 + d, true)});
    // With numlock on, keypad digits map to 96 + d.
    c.push_back({"keypad " + n, Qt::Key_0 + d, kPad, padScan[d], 0xffb0u + d, n, key(96 + d)});
    c.push_back({"keypad " + n + " numlock off", padNav[d], kPad, padScan[d], padNavSym[d], "", key(padNavVk[d])});
    // No keypad modifier here, so only the 0xffb0 + d keysym and the scan code show the key is on
    // the keypad.
    c.push_back({"keypad " + n + " keysym only", Qt::Key_0 + d, 0, padScan[d], 0xffb0u + d, n, key(96 + d)});
  }
  // F1 to F12 map to 112 to 123: i = 1 gives 111 + 1.
  for (int i = 1; i <= 12; ++i)
    c.push_back({"F" + std::to_string(i), Qt::Key_F1 + i - 1, 0, 0, 0, "", key(111 + i)});
  // The keypad's "," and "." share scan 91 and code 110. The same symbols on the main keyboard
  // expect other codes, as the main-keyboard look-alike cases show.
  const std::vector<KeyCase> more = {
      // The keypad's operators and Enter.
      {"keypad *", Qt::Key_Asterisk, kPad, 63, 0xffaa, "*", key(106)},
      {"keypad /", Qt::Key_Slash, kPad, 106, 0xffaf, "/", key(111)},
      {"keypad +", Qt::Key_Plus, kPad, 86, 0xffab, "+", key(107)},
      {"keypad -", Qt::Key_Minus, kPad, 82, 0xffad, "-", key(109)},
      {"keypad .", Qt::Key_Period, kPad, 91, 0xffae, ".", key(110)},
      {"keypad , (German)", Qt::Key_Comma, kPad, 91, 0xffac, ",", key(110)},
      {"keypad . numlock off", Qt::Key_Delete, kPad, 91, 0xff9f, "", key(46)},
      {"keypad enter", Qt::Key_Enter, kPad, 104, 0xff8d, "\r", key(13)},
      // Their main-keyboard look-alikes.
      {"main * (shift+8)", Qt::Key_Asterisk, kShift, 17, '*', "*", key(56, true)},
      {"main -", Qt::Key_Minus, 0, 20, '-', "-", key(189)},
      {"main + (shift+=)", Qt::Key_Plus, kShift, 21, '+', "+", key(187, true)},
      {"main /", Qt::Key_Slash, 0, 61, '/', "/", key(191)},
      {"main .", Qt::Key_Period, 0, 60, '.', ".", key(190)},
      // Layout: the French main row gives symbols unshifted; the key is still the digit.
      {"azerty 1", Qt::Key_Ampersand, 0, 10, '&', "&", key(49)},
      {"azerty 2", Qt::Key_Eacute, 0, 11, 0xe9, "\xc3\xa9", key(50)},
      // Editing and the cancel keys.
      {"backspace", Qt::Key_Backspace, 0, 22, 0xff08, "\b", key(8)},
      {"delete", Qt::Key_Delete, 0, 119, 0xffff, "", key(46)},
      {"escape", Qt::Key_Escape, 0, 9, 0xff1b, "\x1b", key(27)},
      {"return", Qt::Key_Return, 0, 36, 0xff0d, "\r", key(13)},
      {"tab", Qt::Key_Tab, 0, 23, 0xff09, "\t", key(9)},
      {"shift+tab", Qt::Key_Backtab, kShift, 23, 0xfe20, "", key(9, true)},
      {"space", Qt::Key_Space, 0, 65, ' ', " ", key(32)},
      // Navigation block.
      {"insert", Qt::Key_Insert, 0, 118, 0xff63, "", key(45)},
      {"home", Qt::Key_Home, 0, 110, 0xff50, "", key(36)},
      {"end", Qt::Key_End, 0, 115, 0xff57, "", key(35)},
      {"page up", Qt::Key_PageUp, 0, 112, 0xff55, "", key(33)},
      {"page down", Qt::Key_PageDown, 0, 117, 0xff56, "", key(34)},
      {"left", Qt::Key_Left, 0, 113, 0xff51, "", key(37)},
      {"up", Qt::Key_Up, 0, 111, 0xff52, "", key(38)},
      {"right", Qt::Key_Right, 0, 114, 0xff53, "", key(39)},
      {"down", Qt::Key_Down, 0, 116, 0xff54, "", key(40)},
      // Letters and modifiers.
      {"a", Qt::Key_A, 0, 38, 'a', "a", key(65)},
      {"shift+a", Qt::Key_A, kShift, 38, 'A', "A", key(65, true)},
      {"z", Qt::Key_Z, 0, 52, 'z', "z", key(90)},
      {"ctrl+c", Qt::Key_C, kCtrl, 54, 'c', "\x03", key(67, false, false, true)},
      {"alt+f4", Qt::Key_F4, kAlt, 70, 0xffc1, "", key(115, false, true)},
      {"ctrl+alt+shift+keypad 5", Qt::Key_5, kPad | kCtrl | kAlt | kShift, 84, 0xffb5, "5", key(101, true, true, true)},
      {"shift key", Qt::Key_Shift, kShift, 50, 0xffe1, "", key(16, true)},
      {"control key", Qt::Key_Control, kCtrl, 37, 0xffe3, "", key(17, false, false, true)},
      {"alt key", Qt::Key_Alt, kAlt, 64, 0xffe9, "", key(18, false, true)},
      {"numlock", Qt::Key_NumLock, kPad, 77, 0xff7f, "", key(144)},
      {"caps lock", Qt::Key_CapsLock, 0, 66, 0xffe5, "", key(20)},
      {"pause", Qt::Key_Pause, 0, 127, 0xff13, "", key(19)},
      {"print", Qt::Key_Print, 0, 107, 0xff61, "", key(44)},
      {"menu", Qt::Key_Menu, 0, 135, 0xff67, "", key(93)},
      // Keys with no code.
      {"unknown", Qt::Key_unknown, 0, 0, 0, "", key(0)},
      {"unknown with a letter", Qt::Key_unknown, 0, 0, 0, "q", key(81)},
      {"accented letter key", Qt::Key_Adiaeresis, 0, 48, 0xe4, "\xc3\xa4", key(0)},
  };
  // Appended after the per-digit and function-key cases.
  c.insert(c.end(), more.begin(), more.end());
  return c;
}

TEST(KeyMap, QtKeysBecomeWindowsVirtualKeys) {
  // Each field is compared on its own, and the case's name is streamed so a failure says which key
  // and which part.
  for (const KeyCase& k : cases()) {
    const VirtualKey got = toVirtualKey(k.qtKey, k.modifiers, k.scanCode, k.keysym, k.text);
    EXPECT_EQ(got.code, k.want.code) << k.what;
    EXPECT_EQ(got.shift, k.want.shift) << k.what;
    EXPECT_EQ(got.alt, k.want.alt) << k.what;
    EXPECT_EQ(got.ctrl, k.want.ctrl) << k.what;
  }
}

}  // namespace
}  // namespace th
