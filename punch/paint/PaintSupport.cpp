/*
 * Shared helpers for the punch-screen painters: the host form, logs passed to it, query-field
 * reads with fallbacks, zero-padded numbers and label placement. The log helpers go through
 * host(), so a missing host throws on the first log.
 */
#include "punch/paint/PaintSupport.h"

#include <cstdio>
#include <stdexcept>

#include "platform/sys/Text.h"
#include "platform/db/Query.h"

namespace punch::paint {

TTHMain& host() {
  if (!THMain) throw std::logic_error("the punch screen paints without a host form");
  return *THMain;
}

void logQuiet(const std::string& text) { host().LogEventQuiet(text); }
void logDebug(const std::string& text) { host().LogEventDebug(text); }

std::string fieldText(const th::db::Query& q, const char* name) {
  auto f = q.findField(name);
  return f ? f->asString() : std::string();
}

// A missing field, a NULL one, or text that toWholeNumber rejects all give otherwise.
int64_t fieldInt(const th::db::Query& q, const char* name, int64_t otherwise) {
  auto f = q.findField(name);
  if (!f || f->isNull()) return otherwise;
  long long v = 0;
  return th::text::toWholeNumber(f->asString(), v) ? v : otherwise;
}

// The width counts a sign, so -7 gives "-07".
std::string threeDigits(int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%03lld", static_cast<long long>(v));
  return buf;
}

// Bounds and invalidation always apply; a size below zero keeps the font size.
void lay(th::Label& l, int left, int top, int width, int height, const Look& look) {
  l.setBounds(left, top, width, height);
  if (look.size >= 0) l.setFontSize(look.size);
  if (look.face) l.setFontName(*look.face);
  if (look.setColor) l.setFontColor(look.color);
  if (look.setAlign) l.setAlignment(look.align);
  if (look.visible) l.setVisible(true);
  l.invalidate();
}

}  // namespace punch::paint
