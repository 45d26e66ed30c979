/*
 * Translates Qt key events into Windows virtual-key codes with the Shift, Alt and Ctrl flags.
 * toVirtualKey copies the modifier flags, then tries a chain of lookups in a fixed order: the
 * keypad by Qt's keypad flag, the keypad by native keysym, main-row digits by scan code, US
 * shifted digits when there is no scan code, Qt's key names, and finally the event's one-character
 * text. The first nonzero code wins, and 0 means the key has no code. The QKeyEvent overload only
 * unpacks the event into plain values, so the chain can also be driven without Qt events.
 */
#include "platform/ui/qt/KeyMap.h"

#include <QKeyEvent>

#include "platform/ui/Keys.h"

namespace th {

namespace {

// X11/Wayland key codes (evdev + 8) of the main row: 10 is '1' ... 18 is '9', 19 is '0'.
int mainRowDigit(unsigned scanCode) {
  // Scan codes 10..18 become digits 1..9 by subtracting 9; for example, scan code 12 gives
  // vk::digit(3).
  if (scanCode >= 10 && scanCode <= 18) return vk::digit(static_cast<int>(scanCode) - 9);
  if (scanCode == 19) return vk::Digit0;
  return 0;
}

// Keypad keys reported with Qt::KeypadModifier.
int keypadKey(int key) {
  // Qt::Key_0..Key_9 are contiguous, so Key_7 with the keypad flag gives vk::numpad(7).
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return vk::numpad(key - Qt::Key_0);
  switch (key) {
    case Qt::Key_Asterisk: return vk::Multiply;
    case Qt::Key_Slash: return vk::Divide;
    case Qt::Key_Plus: return vk::Add;
    case Qt::Key_Minus: return vk::Subtract;
    case Qt::Key_Period:
    case Qt::Key_Comma: return vk::Decimal;  // the keypad's decimal key, whichever sign the layout gives it
    case Qt::Key_Enter:
    case Qt::Key_Return: return vk::Return;
    // NumLock off: the navigation keys printed under the digits.
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Clear: return vk::Clear;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_Delete: return vk::Delete;
    default: return 0;
  }
}

// Keypad keysyms, for a platform that sends them without Qt::KeypadModifier.
int keypadKeysym(unsigned sym) {
  // Keysyms 0xffb0..0xffb9 map in order to numpad 0..9; for example, 0xffb5 - 0xffb0 = 5 gives
  // vk::numpad(5).
  if (sym >= 0xffb0 && sym <= 0xffb9) return vk::numpad(static_cast<int>(sym - 0xffb0));
  switch (sym) {
    case 0xff9e: return vk::Insert;    // KP_Insert
    case 0xff9c: return vk::End;       // KP_End
    case 0xff99: return vk::Down;      // KP_Down
    case 0xff9b: return vk::Next;      // KP_Next
    case 0xff96: return vk::Left;      // KP_Left
    case 0xff9d: return vk::Clear;     // KP_Begin
    case 0xff98: return vk::Right;     // KP_Right
    case 0xff95: return vk::Home;      // KP_Home
    case 0xff97: return vk::Up;        // KP_Up
    case 0xff9a: return vk::Prior;     // KP_Prior
    case 0xff9f: return vk::Delete;    // KP_Delete
    case 0xffaa: return vk::Multiply;  // KP_Multiply
    case 0xffab: return vk::Add;       // KP_Add
    case 0xffad: return vk::Subtract;  // KP_Subtract
    case 0xffae:                       // KP_Decimal
    case 0xffac: return vk::Decimal;   // KP_Separator
    case 0xffaf: return vk::Divide;    // KP_Divide
    case 0xff8d: return vk::Return;    // KP_Enter
    default: return 0;
  }
}

// Shifted digits of the US layout, for platforms that give no scan code (VNC, offscreen).
int shiftedDigit(int key) {
  // Only consulted when the scan code is 0: with a scan code, mainRowDigit has already judged the
  // key by its position.
  switch (key) {
    case Qt::Key_Exclam: return vk::digit(1);
    case Qt::Key_At: return vk::digit(2);
    case Qt::Key_NumberSign: return vk::digit(3);
    case Qt::Key_Dollar: return vk::digit(4);
    case Qt::Key_Percent: return vk::digit(5);
    case Qt::Key_AsciiCircum: return vk::digit(6);
    case Qt::Key_Ampersand: return vk::digit(7);
    // An asterisk with Qt's keypad flag never reaches this table, because keypadKey maps it to
    // vk::Multiply first.
    case Qt::Key_Asterisk: return vk::digit(8);
    case Qt::Key_ParenLeft: return vk::digit(9);
    case Qt::Key_ParenRight: return vk::Digit0;
    default: return 0;
  }
}

// Maps keys by Qt's name for them, after the keypad and digit tables have had their turn; unlisted
// keys give 0.
int otherKey(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return vk::digit(key - Qt::Key_0);
  // Key_A..Key_Z are contiguous, so Key_C gives vk::A + 2.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return vk::A + (key - Qt::Key_A);
  // F1 gives f(1) and F24 gives f(24).
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vk::f(key - Qt::Key_F1 + 1);
  switch (key) {
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Pause: return vk::Pause;
    case Qt::Key_Print:
    case Qt::Key_SysReq: return vk::Snapshot;
    case Qt::Key_Clear: return vk::Clear;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return vk::Menu;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return vk::LWin;
    case Qt::Key_Super_R: return vk::RWin;
    case Qt::Key_Menu: return vk::Apps;
    case Qt::Key_CapsLock: return vk::Capital;
    case Qt::Key_NumLock: return vk::NumLock;
    case Qt::Key_ScrollLock: return vk::Scroll;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_Help: return vk::Help;
    case Qt::Key_Select: return vk::Select;
    case Qt::Key_Execute: return vk::Execute;
    case Qt::Key_Cancel: return vk::Cancel;
    case Qt::Key_Sleep: return vk::Sleep;
    case Qt::Key_VolumeMute: return vk::VolumeMute;
    case Qt::Key_VolumeDown: return vk::VolumeDown;
    case Qt::Key_VolumeUp: return vk::VolumeUp;
    case Qt::Key_MediaNext: return vk::MediaNextTrack;
    case Qt::Key_MediaPrevious: return vk::MediaPrevTrack;
    case Qt::Key_MediaStop: return vk::MediaStop;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause: return vk::MediaPlayPause;
    // Punctuation, by the US layout, shifted or not.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return vk::Oem1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return vk::OemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return vk::OemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return vk::OemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return vk::OemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question: return vk::Oem2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return vk::Oem3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return vk::Oem4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return vk::Oem5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return vk::Oem6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return vk::Oem7;
    default: return 0;
  }
}

// A key Qt could not name (a layout's own letter): its text, when that is one ASCII digit or letter.
int fromText(const std::string& text) {
  // Empty text, or any character longer than one UTF-8 byte (every non-ASCII letter), gives 0.
  if (text.size() != 1) return 0;
  const char c = text[0];
  if (c >= '0' && c <= '9') return vk::digit(c - '0');
  // Both cases go to vk::letter, so 'a' and 'A' are passed on as they are and the Shift state
  // stays in the shift flag.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return vk::letter(c);
  return 0;
}

}  // namespace

VirtualKey toVirtualKey(int qtKey, unsigned qtModifiers, unsigned nativeScanCode, unsigned nativeVirtualKey,
                        const std::string& text) {
  VirtualKey out;
  // The modifier flags are set before any lookup, so even a key whose code ends up 0 reports them.
  out.shift = (qtModifiers & Qt::ShiftModifier) != 0;
  out.alt = (qtModifiers & Qt::AltModifier) != 0;
  out.ctrl = (qtModifiers & Qt::ControlModifier) != 0;

  // A key with the keypad flag that keypadKey does not know falls through to the later lookups
  // rather than returning 0.
  if (qtModifiers & Qt::KeypadModifier) {
    if ((out.code = keypadKey(qtKey))) return out;
  }
  // Checked even without the keypad flag; a nativeVirtualKey of 0 matches nothing and falls
  // through.
  if ((out.code = keypadKeysym(nativeVirtualKey))) return out;
  // The main row by position: the character differs with Shift and with the layout.
  if ((out.code = mainRowDigit(nativeScanCode))) return out;
  // For example, Shift+1 with no scan code arrives as Key_Exclam and comes out as vk::digit(1)
  // with shift set.
  if (nativeScanCode == 0 && (out.code = shiftedDigit(qtKey))) return out;
  if ((out.code = otherKey(qtKey))) return out;
  // The last resort: when the text is not a single ASCII letter or digit, the code stays 0.
  out.code = fromText(text);
  return out;
}

VirtualKey toVirtualKey(const QKeyEvent& event) {
  // The modifiers are passed as their integer bits and the text is converted to a UTF-8
  // std::string for the plain-value overload.
  return toVirtualKey(event.key(), static_cast<unsigned>(event.modifiers().toInt()), event.nativeScanCode(),
                      event.nativeVirtualKey(), event.text().toStdString());
}

}  // namespace th
