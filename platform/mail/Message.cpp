/*
 * Builds the text of an outgoing mail. Header values are forced onto one line and, when not plain
 * ASCII or very long, turned into RFC 2047 encoded words; bodies go quoted-printable with CRLF
 * lines and attachments base64. A multipart/mixed wrapper is used only when there are attachments.
 * composeMessage stitches the helpers together, singleLine and isValidAddress also serve the
 * relay's checks before queueing, and Report::text formats one outcome as a log line.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "platform/mail/Dns.h"
#include "platform/mail/Mail.h"
#include "platform/sys/Text.h"

namespace th::mail {

namespace {

const char* kHex = "0123456789ABCDEF";

// Upper-case hex as quoted-printable and Q encoding expect: 0xC3 gives "=C3".
void hexEscape(std::string& out, unsigned char c) {
  out += '=';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

bool isAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// RFC 2047 "Q" words of at most 75 characters, a UTF-8 sequence never split, folded onto new lines of
// at most 78; `used` is what the first line holds before the first word ("Subject: ").
std::string encodedWords(const std::string& text, size_t used) {
  const std::string open = "=?UTF-8?Q?", close = "?=";
  std::string out, word;
  // The first word shares its line with the header name: used 9 ("Subject: ") gives min(75, 69) =
  // 69; used is capped at 40, so room never drops below 38.
  size_t room = std::min<size_t>(75, 78 - std::min<size_t>(used, 40));
  auto flush = [&] {
    if (word.empty()) return;
    // Folding blanks between encoded words are dropped by readers, so the decoded text joins back
    // without gaps.
    if (!out.empty()) out += "\r\n ";
    out += open + word + close;
    word.clear();
    room = 75;
  };
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte; a stray continuation byte (0x80-0xBF) counts as 1, so
    // the loop always advances.
    size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::string piece;
    for (size_t k = 0; k < len && i < text.size(); ++k, ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // Q encoding reads '_' as a space; a literal '_' is outside the kept set and gets escaped.
      if (c == ' ') piece += '_';
      else if (std::isalnum(c) || c == '!' || c == '*' || c == '+' || c == '-' || c == '/') piece += char(c);
      else hexEscape(piece, c);
    }
    // Whole pieces are added, so "é" (=C3=A9) never splits across two words.
    if (open.size() + word.size() + piece.size() + close.size() > room) flush();
    word += piece;
  }
  flush();
  return out;
}

std::string displayName(const std::string& name) {
  std::string n = singleLine(name);
  if (!isAscii(n)) return encodedWords(n, 6);  // "From: "
  std::string q = "\"";
  for (char c : n) {
    // An ASCII name becomes a quoted string: Ann "A" becomes "Ann \"A\"".
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

// Quoted-printable with hard line breaks as CRLF and soft breaks keeping lines within 76 characters.
std::string quotedPrintable(const std::string& body) {
  std::string out, line;
  auto endLine = [&](bool hard) {
    // Blanks at a line's end would be lost on the way.
    if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
      unsigned char c = static_cast<unsigned char>(line.back());
      line.pop_back();
      // "total " ends its line as "total=20".
      hexEscape(line, c);
    }
    out += line;
    out += hard ? "\r\n" : "=\r\n";
    line.clear();
  };
  for (size_t i = 0; i < body.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    if (c == '\r' || c == '\n') {
      // CRLF counts as one break and a lone CR or LF as one too, so every line end leaves as CRLF.
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      endLine(true);
      continue;
    }
    std::string piece;
    // '=' starts an escape and so is always sent as "=3D".
    if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') piece += char(c);
    else hexEscape(piece, c);
    // At 72, a trailing blank turned into "=20" plus the soft-break "=" still ends within 76
    // characters.
    if (line.size() + piece.size() > 72) endLine(false);
    line += piece;
  }
  // A body without a final newline gets one; an empty body stays empty.
  if (!line.empty()) endLine(true);
  return out;
}

std::string dateHeader(std::chrono::system_clock::time_point t) {
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  // tm_gmtoff is seconds east of UTC: -18000 gives -300 minutes, printed "-0500"; 19800 gives
  // "+0530".
  long off = tm.tm_gmtoff / 60;
  char buf[64];
  // Fixed English names rather than strftime keep the header independent of the locale.
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, off < 0 ? '-' : '+',
                (off < 0 ? -off : off) / 60, (off < 0 ? -off : off) % 60);
  return buf;
}

}  // namespace

// A run of control characters becomes one blank and leading ones add none: "a\r\n\tb" gives "a b".
std::string singleLine(const std::string& text) {
  std::string out;
  bool gap = false;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out += char(c);
  }
  auto b = out.find_first_not_of(' ');
  return b == std::string::npos ? "" : out.substr(b, out.find_last_not_of(' ') - b + 1);
}

bool isValidAddress(const std::string& a) {
  auto at = a.find('@');
  // The local part is 1 to 64 characters with exactly one '@'.
  if (at == std::string::npos || at == 0 || at > 64 || a.find('@', at + 1) != std::string::npos) return false;
  std::string local = a.substr(0, at), domain = a.substr(at + 1);
  if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string::npos) return false;
  for (unsigned char c : local) {
    if (std::isalnum(c) || c == '.') continue;
    if (std::string("!#$%&'*+-/=?^_`{|}~").find(char(c)) == std::string::npos) return false;
  }
  // A trailing dot is refused here, though isHostName alone would allow one.
  return domain.back() != '.' && isHostName(domain);
}

std::string domainOf(const std::string& a) {
  // With no '@', npos + 1 wraps to 0 and the whole text is lower-cased.
  return th::text::lower(a.substr(a.find('@') + 1));
}

namespace {
// A header value from the caller: one line, encoded words when it is not plain ASCII.
std::string headerText(const std::string& value, size_t used) {
  std::string v = singleLine(value);
  // Plain ASCII up to 900 characters goes as is; anything else is encoded and folded.
  return isAscii(v) && v.size() <= 900 ? v : encodedWords(v, used);
}

std::string base64Lines(const std::string& bytes) {
  const std::string b = th::text::base64(bytes);
  std::string out;
  for (size_t at = 0; at < b.size(); at += 76) out += b.substr(at, 76) + "\r\n";
  return out;
}

// A file name in a MIME parameter: printable ASCII without quotes or backslashes.
std::string parameterName(const std::string& name) {
  std::string out;
  // Each forbidden byte becomes '_', so a UTF-8 letter of two bytes gives "__"; a name with
  // nothing left becomes "attachment".
  for (unsigned char c : name) out += c > 0x20 && c < 0x7F && c != '"' && c != '\\' ? char(c) : '_';
  return out.empty() ? "attachment" : out;
}
}  // namespace

std::string composeMessage(const Message& m, const std::vector<std::string>& recipients,
                           std::chrono::system_clock::time_point date, const std::string& messageId) {
  std::string h;
  h += "Date: " + dateHeader(date) + "\r\n";
  std::string from = singleLine(m.from);
  h += "From: " + (m.fromName.empty() ? from : displayName(m.fromName) + " <" + from + ">") + "\r\n";
  std::string replyTo = singleLine(m.replyTo);
  // An invalid Reply-To is left out without a word.
  if (isValidAddress(replyTo)) h += "Reply-To: " + replyTo + "\r\n";
  std::string to;
  for (const auto& r : recipients) to += (to.empty() ? "" : ", ") + singleLine(r);
  h += "To: " + to + "\r\n";
  h += "Subject: " + headerText(m.subject, 9) + "\r\n";
  h += "Message-ID: <" + messageId + "@" + (isValidAddress(from) ? domainOf(from) : "localhost") + ">\r\n";
  for (const auto& [name, value] : m.headers) {
    std::string n;
    // Header names keep only letters, digits and '-': "X Tag" becomes "XTag", and a name with
    // nothing left is dropped.
    for (unsigned char c : name)
      if (std::isalnum(c) || c == '-') n += char(c);
    if (!n.empty()) h += n + ": " + headerText(value, n.size() + 2) + "\r\n";
  }
  h += "MIME-Version: 1.0\r\n";
  // HTML when there is an HTML body or no body at all, so an empty message goes as empty
  // text/html.
  const bool html = !m.htmlBody.empty() || m.textBody.empty();
  const std::string textPart = std::string("Content-Type: ") + (html ? "text/html" : "text/plain") +
                               "; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n";
  const std::string body = quotedPrintable(html ? m.htmlBody : m.textBody);
  if (m.attachments.empty()) return h + textPart + "\r\n" + body;
  // Neither quoted-printable nor base64 can hold "=_", so the boundary never occurs in a part.
  const std::string boundary = "=_" + messageId;
  h += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  h += "--" + boundary + "\r\n" + textPart + "\r\n" + body;
  for (const auto& a : m.attachments) {
    const std::string name = parameterName(a.name);
    h += "--" + boundary + "\r\nContent-Type: " + (a.type.empty() ? "application/octet-stream" : singleLine(a.type)) +
         "; name=\"" + name + "\"\r\nContent-Disposition: attachment; filename=\"" + name +
         "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(a.bytes);
  }
  // The closing delimiter ends the last part.
  return h + "--" + boundary + "--\r\n";
}

std::string Report::text() const {
  if (delivered) return "mail to " + recipient + " delivered through " + exchanger;
  if (held)
    return "mail to " + recipient + " held for another try in " + std::to_string(retryMinutes) + " min: " + detail +
           (exchanger.empty() ? "" : " (" + exchanger + ")");
  return "mail to " + recipient + " not delivered: " + detail + (exchanger.empty() ? "" : " (" + exchanger + ")");
}

}  // namespace th::mail
