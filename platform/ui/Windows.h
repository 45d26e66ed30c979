#pragma once
// Real windows for the forms (Qt inside). Without startWindows() the program runs headless: forms
// still render, take keys and run their timers.
#include <string>

namespace th {

struct WindowOptions {
  // Kiosk: a maximized form covers the primary screen, without a border.
  // Desktop: every form is a bordered window; a maximized form gets desktopWidth x desktopHeight.
  bool desktop = false;
  int desktopWidth = 1024;
  int desktopHeight = 768;
  // The program's title, which the window system shows for the program (beside each window's own
  // caption, and as its window class); empty keeps Qt's.
  std::string applicationTitle;
};

// Creates the Qt application when none exists (the platform from QT_QPA_PLATFORM; offscreen when
// there is no display), sets th::screen() and hooks the windows into the message loop.
void startWindows(const WindowOptions& options = {});
// Closes every window and unhooks them (the forms stay).
void stopWindows();
// True when the windows are drawn where nobody sees them (Qt's offscreen platform: a terminal
// started without a display): nothing shown there waits for a person.
bool windowsUnseen();
// Draws now every window whose form asked for a repaint (Application::sleep does, as its wait runs
// no messages and the scheduled repaint would come only after it).
void paintPendingWindows();

}  // namespace th
