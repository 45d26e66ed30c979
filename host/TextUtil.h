#pragma once
// The text helpers under their old names, for the painters and log files still being reworked
// elsewhere; new code includes platform/sys/Text.h.
#include "platform/sys/Text.h"

namespace host {
using th::text::elapsedText;
using th::text::replaceAll;
using th::text::replaceAllIgnoreCase;
using th::text::toWholeNumber;
using th::text::trim;
using th::text::upper;
}  // namespace host
