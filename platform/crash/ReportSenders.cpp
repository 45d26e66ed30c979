#include "platform/crash/ReportSenders.h"

#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/crash/ReportArchive.h"
#include <curl/curl.h>

namespace th {

namespace {

struct Easy {
  CURL* h = curl_easy_init();
  curl_slist* headers = nullptr;
  curl_slist* rcpt = nullptr;
  curl_mime* mime = nullptr;
  char err[CURL_ERROR_SIZE] = {0};
  ~Easy() {
    if (mime) curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_slist_free_all(rcpt);
    if (h) curl_easy_cleanup(h);
  }
  void common(const CrashSettings& s) {
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, err);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(s.sendTimeoutSeconds));
  }
  std::string failure(CURLcode rc) const {
    return std::string(curl_easy_strerror(rc)) + (err[0] ? std::string(": ") + err : "");
  }
};

// Header values carry exception texts: no line break may start a header of its own, and anything
// beyond ASCII goes as an encoded word.
std::string headerValue(const std::string& v) {
  std::string clean;
  bool ascii = true;
  for (unsigned char c : v) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    if (c < 0x20 || c == 0x7F) continue;
    if (c >= 0x80) ascii = false;
    clean += char(c);
  }
  if (ascii) return clean;
  return "=?UTF-8?B?" + base64(std::vector<uint8_t>(clean.begin(), clean.end())) + "?=";
}

std::string crlf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string bareAddress(const std::string& a) {
  auto lt = a.rfind('<');
  auto gt = a.rfind('>');
  std::string s = lt != std::string::npos && gt != std::string::npos && gt > lt ? a.substr(lt + 1, gt - lt - 1) : a;
  auto b = s.find_first_not_of(" \t");
  auto e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::vector<std::string> addresses(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of(";,", start);
    if (end == std::string::npos) end = list.size();
    std::string a = bareAddress(list.substr(start, end - start));
    if (!a.empty()) out.push_back(a);
    start = end + 1;
  }
  return out;
}

std::string rfc2822Date() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S %z", &tm);
  return buf;
}

// The tracker keeps summaries short; cut on a character boundary.
std::string shorten(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

}  // namespace

std::string sendMail(const CrashSettings& s, const OutgoingReport& r) {
  if (s.mailServer.empty()) return "no mail server configured";
  auto to = addresses(r.to);
  if (to.empty()) return "no recipient";
  std::string from = bareAddress(r.from.empty() ? s.sender : r.from);
  if (from.empty()) return "no sender address configured";
  Easy c;
  if (!c.h) return "curl unavailable";
  c.common(s);
  std::string url = (s.mailPort == 465 ? "smtps://" : "smtp://") + s.mailServer + ":" + std::to_string(s.mailPort);
  curl_easy_setopt(c.h, CURLOPT_URL, url.c_str());
  const bool login = !s.mailUser.empty() || !s.mailPassword.empty();
  // Credentials never cross the wire in clear: with them TLS is required, without it is used when offered.
  curl_easy_setopt(c.h, CURLOPT_USE_SSL, long(login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  if (login) {
    curl_easy_setopt(c.h, CURLOPT_USERNAME, s.mailUser.c_str());
    curl_easy_setopt(c.h, CURLOPT_PASSWORD, s.mailPassword.c_str());
  }
  std::string envelopeFrom = "<" + from + ">";
  curl_easy_setopt(c.h, CURLOPT_MAIL_FROM, envelopeFrom.c_str());
  std::string toHeader;
  for (const auto& a : to) {
    c.rcpt = curl_slist_append(c.rcpt, ("<" + a + ">").c_str());
    toHeader += (toHeader.empty() ? "" : ", ") + a;
  }
  curl_easy_setopt(c.h, CURLOPT_MAIL_RCPT, c.rcpt);
  for (const std::string& h : {"Date: " + rfc2822Date(), "From: " + headerValue(r.from.empty() ? from : r.from),
                               "To: " + headerValue(toHeader), "Subject: " + headerValue(r.subject),
                               "X-" + r.program + "-Report: " + headerValue(r.id)})
    c.headers = curl_slist_append(c.headers, h.c_str());
  curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);

  c.mime = curl_mime_init(c.h);
  curl_mimepart* text = curl_mime_addpart(c.mime);
  std::string body = crlf(r.message);
  curl_mime_data(text, body.c_str(), body.size());
  curl_mime_type(text, "text/plain; charset=utf-8");
  curl_mime_encoder(text, "quoted-printable");
  if (!r.zip.empty()) {
    curl_mimepart* zip = curl_mime_addpart(c.mime);
    curl_mime_data(zip, reinterpret_cast<const char*>(r.zip.data()), r.zip.size());
    curl_mime_type(zip, "application/zip");
    curl_mime_filename(zip, r.zipName.c_str());
    curl_mime_encoder(zip, "base64");
  }
  curl_easy_setopt(c.h, CURLOPT_MIMEPOST, c.mime);
  CURLcode rc = curl_easy_perform(c.h);
  return rc == CURLE_OK ? "" : "mail to " + s.mailServer + ": " + c.failure(rc);
}

std::string sendToTracker(const CrashSettings& s, const OutgoingReport& r) {
  if (s.trackerUrl.empty()) return "no tracker configured";
  Easy c;
  if (!c.h) return "curl unavailable";
  c.common(s);
  nlohmann::json fields = nlohmann::json::array();
  for (const auto& [name, value] : r.fields) fields.push_back({{"field", {{"name", name}}}, {"value", value}});
  nlohmann::json issue = {
      {"summary", shorten(r.subject, 128)},
      {"description", r.message},
      {"project", {{"name", r.project}}},
      {"category", {{"name", r.category}}},
      {"custom_fields", fields},
      {"files", nlohmann::json::array({{{"name", r.zipName}, {"content", base64(r.zip)}}})},
  };
  // Invalid UTF-8 in an exception text must not stop the report: replace it.
  std::string body = issue.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  curl_easy_setopt(c.h, CURLOPT_URL, s.trackerUrl.c_str());
  // No redirects: the token goes to the configured tracker and nowhere else.
  curl_easy_setopt(c.h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "http,https");
  c.headers = curl_slist_append(c.headers, "Content-Type: application/json");
  c.headers = curl_slist_append(c.headers, "Expect:");
  std::string auth = "Authorization: " + s.trackerToken;
  if (!s.trackerToken.empty()) c.headers = curl_slist_append(c.headers, auth.c_str());
  curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);
  curl_easy_setopt(c.h, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(c.h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, discard);
  CURLcode rc = curl_easy_perform(c.h);
  if (rc != CURLE_OK) return "tracker: " + c.failure(rc);
  long status = 0;
  curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &status);
  return status >= 200 && status < 300 ? "" : "tracker answered HTTP " + std::to_string(status);
}

}  // namespace th
