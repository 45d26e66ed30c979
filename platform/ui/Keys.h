#pragma once
// Windows virtual-key codes: the numbers the system's key handlers compare against.
namespace th::vk {

// Codes that are no virtual keys but arrive in the key queue all the same.
constexpr int Dummy = 0;      // queued to wake a section without a key
constexpr int LineFeed = 10;  // a badge reader's line end
constexpr int Equals = 61;    // '=' as its character code

constexpr int Cancel = 3;
constexpr int Back = 8;  // Backspace
constexpr int Tab = 9;
constexpr int Clear = 12;  // keypad 5 with NumLock off
constexpr int Return = 13;  // Enter, main and keypad
constexpr int Shift = 16;
constexpr int Control = 17;
constexpr int Menu = 18;  // Alt
constexpr int Pause = 19;
constexpr int Capital = 20;  // Caps Lock
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Prior = 33;  // Page Up
constexpr int Next = 34;   // Page Down
constexpr int End = 35;
constexpr int Home = 36;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Select = 41;
constexpr int Print = 42;
constexpr int Execute = 43;
constexpr int Snapshot = 44;  // Print Screen
constexpr int Insert = 45;
constexpr int Delete = 46;
constexpr int Help = 47;

// Main-row digits '0'..'9' and letters 'A'..'Z' are their ASCII codes.
constexpr int Digit0 = 48;
constexpr int Digit9 = 57;
constexpr int digit(int n) { return Digit0 + n; }
constexpr int A = 65;
constexpr int Z = 90;
constexpr int letter(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + A : c; }

constexpr int LWin = 91;
constexpr int RWin = 92;
constexpr int Apps = 93;
constexpr int Sleep = 95;

constexpr int Numpad0 = 96;
constexpr int Numpad9 = 105;
constexpr int numpad(int n) { return Numpad0 + n; }
constexpr int Multiply = 106;
constexpr int Add = 107;
constexpr int Separator = 108;
constexpr int Subtract = 109;
constexpr int Decimal = 110;
constexpr int Divide = 111;

constexpr int F1 = 112;
constexpr int F2 = 113;
constexpr int F3 = 114;
constexpr int F4 = 115;
constexpr int F5 = 116;
constexpr int F6 = 117;
constexpr int F7 = 118;
constexpr int F8 = 119;
constexpr int F9 = 120;
constexpr int F10 = 121;
constexpr int F11 = 122;
constexpr int F12 = 123;
constexpr int F24 = 135;
constexpr int f(int n) { return F1 + n - 1; }  // F1..F24

constexpr int NumLock = 144;
constexpr int Oem151 = 151;  // the OEM code some keypads send for "*"
constexpr int Scroll = 145;

constexpr int LShift = 160;
constexpr int RShift = 161;
constexpr int LControl = 162;
constexpr int RControl = 163;
constexpr int LMenu = 164;
constexpr int RMenu = 165;

constexpr int VolumeMute = 173;
constexpr int VolumeDown = 174;
constexpr int VolumeUp = 175;
constexpr int MediaNextTrack = 176;
constexpr int MediaPrevTrack = 177;
constexpr int MediaStop = 178;
constexpr int MediaPlayPause = 179;

// Punctuation keys, named after the US layout's unshifted character.
constexpr int Oem1 = 186;       // ;
constexpr int OemPlus = 187;    // =
constexpr int OemComma = 188;   // ,
constexpr int OemMinus = 189;   // -
constexpr int OemPeriod = 190;  // .
constexpr int Oem2 = 191;       // /
constexpr int Oem3 = 192;       // `
constexpr int Oem4 = 219;       // [
constexpr int Oem5 = 220;       // backslash
constexpr int Oem6 = 221;       // ]
constexpr int Oem7 = 222;       // '
constexpr int Oem102 = 226;     // the extra key beside left Shift on 102-key boards

}  // namespace th::vk
