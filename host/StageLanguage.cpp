// Start-up stages 220 to 260: the clock's language, its texts and fonts, the daily restart and reboot
// times, autoprocessing and the corporate logo.
#include <cctype>
#include <optional>
#include <vector>

#include "host/Host.h"
#include "host/Stages.h"
#include "platform/sys/Text.h"

namespace host {

namespace {
// Keeps at most the first 255 characters, so a 300-character response keeps characters 0 to 254;
// the clock font and every translated text pass through it.
std::string cut255(const std::string& s) { return s.size() > 255 ? s.substr(0, 255) : s; }

// The reboot and restart times of the clock's row as an operator writes them ("03:00 13:00",
// "3:00-13:00", "03:00 13:00 "; one time is both), each "hh:nn" as the seconds timer compares it.
// nullopt when the row holds no time, more than two, or one that is no time of the day.
std::optional<std::vector<std::string>> restartTimes(const std::string& text) {
  std::vector<std::string> times;
  const auto digit = [&text](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  // Any character that is not a digit is skipped, so spaces, '-' and trailing blanks all work as
  // separators; a run of digits, though, must begin a time.
  for (size_t i = 0; i < text.size();) {
    if (!digit(i)) {
      ++i;
      continue;
    }
    size_t j = i;
    while (digit(j)) ++j;
    // A run counts as a time only if it has one or two digits, then a colon, then exactly two
    // digits and no third. In "3:00-13:00" the run "3" ends at index 1, the colon is there, index
    // 2 and 3 are digits and index 4 is '-', so it is a time.
    const bool time = j - i <= 2 && j < text.size() && text[j] == ':' && digit(j + 1) && digit(j + 2) && !digit(j + 3);
    if (!time) return std::nullopt;
    // Both parts are digits only and at most two long, so std::stoi cannot fail here.
    const int hours = std::stoi(text.substr(i, j - i)), minutes = std::stoi(text.substr(j + 1, 2));
    if (hours > 23 || minutes > 59) return std::nullopt;
    // Hours are padded to two digits and minutes kept as written, so "3:00" becomes "03:00", the
    // form the seconds timer compares.
    times.push_back((hours < 10 ? "0" : "") + std::to_string(hours) + ":" + text.substr(j + 1, 2));
    // Goes on after the two minute digits; the separator that follows is then skipped by the loop.
    i = j + 3;
  }
  // A single time gives a vector of one, whose front and back are the same entry, which is how one
  // time serves as both.
  if (times.empty() || times.size() > 2) return std::nullopt;
  return times;
}

bool isPng(const th::db::Blob& b) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size check comes first, so std::equal never reads past a blob shorter than the eight bytes
  // of sig.
  return b.size() >= 8 && std::equal(sig, sig + 8, b.begin());
}
}  // namespace

void stageClockLanguage(TTHMain& h) {
  h.LogEvent("Determining Default Language...");
  th::db::Query& q = h.ClockLanguage;
  ClosesQuery closes(q);
  openClockLookup(h, q, "ERR-S12");
  th::Label& language = h.LanguageLabel;
  // The label and FLanguageName are cleared and the tag reset before the lookup, so a row without
  // a language still leaves a known state.
  h.showValue(h.FLanguageName, language, "");
  language.setTag(0);
  h.FClockFont = "Tahoma";
  if (q.eof()) {
    h.showValue(h.FLanguageName, language, "English");
  } else {
    h.showValue(h.FLanguageName, language, q.field("LANGNAME").asString());
    // A font response of one character or less after trimming keeps Tahoma; a longer one is cut to
    // 255.
    const std::string font = th::text::trim(q.field("RESPONSE").asString());
    if (font.size() > 1) h.FClockFont = cut255(font);
    // The tag holds SORTORDER, which stageTranslatedTexts reads back as the language offset, so
    // this stage must run first.
    language.setTag(static_cast<int>(q.field("SORTORDER").asInteger()));
  }
  h.LogEvent("...Tallyhorn Default Language: " + th::text::forLog(h.FLanguageName));
}

void stageTranslatedTexts(TTHMain& h) {
  h.LogEvent("Loading Tallyhorn Localizations...");
  th::db::Query& q = h.TranslatedTexts;
  ClosesQuery closes(q);
  q.close();
  h.RunQuery("ERR-S13", q, RunType::OpenFirst);
  h.FCurrentFont = "Tahoma";
  // Every font slot starts as Tahoma, so a LOOKUP 0 to 9 that has no row still leaves a font in
  // its slot.
  h.FLanguageFonts.fill("Tahoma");
  if (!q.eof()) {
    for (int i = 0; i <= 9; ++i)
      if (q.locate({"LOOKUP"}, {th::db::Value(i)})) h.FLanguageFonts[static_cast<size_t>(i)] = q.field("RESPONSE").asString();
    const int language = h.LanguageLabel.tag();
    // Text k of language L sits at LOOKUP L + 10 * k: with tag 2, text 5 is read from LOOKUP 52. A
    // missing row leaves FTxt[k] as it was.
    for (int k = 1; k <= 75; ++k)
      if (q.locate({"LOOKUP"}, {th::db::Value(language + 10 * k)}))
        h.FTxt[static_cast<size_t>(k)] = cut255(q.field("RESPONSE").asString());
  }
  h.LogEvent("...Tallyhorn Localizations Loaded");
}

void stageRestartTimes(TTHMain& h) {
  h.LogEvent("Determining Restart Parameters.");
  th::db::Query& q = h.RestartTimes;
  ClosesQuery closes(q);
  openClockLookup(h, q, "ERR-S03");
  // No row at all keeps these two times.
  h.setDailyTimes("03:00", "13:00");
  if (!q.eof()) {
    const std::string r = q.field("RESPONSE").asString();
    if (const std::optional<std::vector<std::string>> read = restartTimes(r)) {
      // With one time in the row, front and back are the same time, so both events fall at that
      // moment.
      h.setDailyTimes(read->front(), read->back());
    } else {
      // A time the seconds timer would never meet: the event is off, and an operator is told.
      h.setDailyTimes("00:00", "00:00");
      h.LogEvent("Restart Times Not Readable: [" + r + "]");
      h.ExceptionWarning("Unreadable", h.FClockState + ": Restart Times NOT READABLE: [" + r + "]");
    }
  }
  h.LogEvent("Reboot  time is set for " + h.FRebootTime + " daily");
  h.LogEvent("Restart time is set for " + h.FRestartTime + " daily");
}

void stageAutoprocessing(TTHMain& h) {
  th::db::Query& q = h.Autoprocessing;
  ClosesQuery closes(q);
  openClockLookup(h, q, "ERR-S21");
  th::Label& features = h.SpecialFeaturesLabel;
  // On only when the row exists and its response, trimmed and uppercased, is exactly YES: " yes "
  // counts, "Y" does not.
  h.FAutoProcessing = !q.eof() && th::text::upper(th::text::trim(q.field("RESPONSE").asString())) == "YES";
  if (h.FAutoProcessing) h.setSpecialFeatures("Processing ");
  features.setTag(h.FAutoProcessing ? 1 : 0);
  h.LogEvent(h.FAutoProcessing ? "Tallyhorn configured for autoprocessing" : "Tallyhorn not configured for autoprocessing");
}

void stageCorporateLogo(TTHMain& h) {
  h.LogEvent("Loading Corporate Tallyhorn Logo (#4)...");
  th::db::Query& q = h.Logo;
  ClosesQuery closes(q);
  q.close();
  h.RunQuery("ERR-IMG", q, RunType::OpenFirst);
  if (q.eof()) {
    h.LogEvent("...Corporate Tallyhorn Logo Not Found");
    return;
  }
  // Hidden before the picture is checked, so a logo that fails below leaves the image hidden as
  // the exception leaves the stage.
  h.CorporateBG.setVisible(false);
  const th::db::Blob data = q.field("LOGO_DATA").asBlob();
  th::Bitmap32 logo;
  // A blob that lacks the leading bytes or that the bitmap cannot load throws, naming its size,
  // rather than showing nothing.
  if (!isPng(data) || !logo.loadFromBytes(data)) {
    throw CorporateLogoError("Corporate Tallyhorn Logo (#4) of VANTRELL.LOGOS is not a PNG picture (" +
                             std::to_string(data.size()) + " bytes)");
  }
  // The picture keeps the image's own draw settings (a logo with a transparent ground blends).
  const th::Bitmap32& designed = h.CorporateBG.picture();
  logo.drawMode = designed.drawMode;
  logo.masterAlpha = designed.masterAlpha;
  logo.resampler = designed.resampler;
  h.CorporateBG.setPicture(logo);
  // The whole logo is drawn scaled into Rect{8, 8, 336, 172} of Image321's picture; invalidate
  // makes it repaint.
  h.Image321.picture().draw(th::Rect{8, 8, 336, 172}, th::Rect{0, 0, logo.width(), logo.height()}, logo);
  h.Image321.invalidate();
}

}  // namespace host
