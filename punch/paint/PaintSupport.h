#pragma once
// What the punch-screen painters share among their sources: the host, quiet logs, fields of the
// screen's queries read without failing on a closed query, and change-only label styling.
#include <cstdint>
#include <string>

#include "host/Host.h"
#include "platform/ui/Controls.h"

namespace punch::paint {

// The host form; the painters cannot run without it.
TTHMain& host();
void logQuiet(const std::string& text);
void logDebug(const std::string& text);

// A field of the query's current row as text ("" when the query is closed or has no such field).
std::string fieldText(const th::db::Query& q, const char* name);
// The same as a whole number; `otherwise` when closed, missing, NULL or not a number.
int64_t fieldInt(const th::db::Query& q, const char* name, int64_t otherwise);
// A number with leading zeros to three digits ("7" -> "007").
std::string threeDigits(int64_t v);

// Change-only writes; each returns nothing, the setters themselves skip equal values.
struct Look {
  int size = -1;  // points; -1 leaves the font size
  const std::string* face = nullptr;
  bool setColor = false;
  th::Argb color = 0;
  bool setAlign = false;
  th::HAlign align = th::HAlign::Left;
  bool visible = true;
};
// Places and styles the label, then invalidates it.
void lay(th::Label& l, int left, int top, int width, int height, const Look& look);

constexpr th::Argb kWhite = th::clWhite;
constexpr th::Argb kSilver = th::clSilver;

}  // namespace punch::paint
