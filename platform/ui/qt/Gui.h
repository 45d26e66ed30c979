#pragma once
// The Qt application the back-end needs for fonts and windows, made on first use.
namespace th::qt {

// Creates the QGuiApplication unless one exists. With no QT_QPA_PLATFORM and no display the
// offscreen platform is used; with no FONTCONFIG_FILE the project's fonts.conf is.
void ensureGuiApplication();

}  // namespace th::qt
