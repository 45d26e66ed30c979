#pragma once
// Qt key events to Windows virtual-key codes with the Shift, Alt and Ctrl state.
// Digits are mapped by the physical key: Shift+1 is vk 49 with Shift held, whatever character the
// layout produces, and the keypad gives 96-105 with NumLock on and the navigation codes with it off.
#include <string>

class QKeyEvent;

namespace th {

struct VirtualKey {
  int code = 0;  // 0: the key has no virtual-key code
  bool shift = false, alt = false, ctrl = false;
  bool operator==(const VirtualKey&) const = default;
};

// qtKey: QKeyEvent::key(); qtModifiers: QKeyEvent::modifiers(); nativeScanCode: the X11/Wayland key
// code (evdev code + 8), 0 when the platform gives none; nativeVirtualKey: the X11 keysym, 0 when none;
// text: QKeyEvent::text() in UTF-8.
VirtualKey toVirtualKey(int qtKey, unsigned qtModifiers, unsigned nativeScanCode, unsigned nativeVirtualKey,
                        const std::string& text);
VirtualKey toVirtualKey(const QKeyEvent& event);

}  // namespace th
