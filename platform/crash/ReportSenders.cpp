/*
 * Delivers an OutgoingReport in two ways. mailReport turns it into a mail::Message and hands it to
 * the relay; sendToTracker posts it as one JSON issue through libcurl, with the zip in base64.
 * Both return an empty string on success and otherwise a short reason. The address helpers turn
 * header-form strings and address lists into the bare addresses the mail needs.
 */
#include "platform/crash/ReportSenders.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/crash/ReportArchive.h"
#include "platform/mail/Mail.h"
#include "platform/sys/Text.h"
#include <curl/curl.h>

namespace th {

namespace {

// Owns one curl handle and its header list for a single request. The destructor frees both, so
// every return path of sendToTracker releases them. err receives curl's detailed message.
struct Easy {
  CURL* h = curl_easy_init();
  curl_slist* headers = nullptr;
  char err[CURL_ERROR_SIZE] = {0};
  ~Easy() {
    curl_slist_free_all(headers);
    if (h) curl_easy_cleanup(h);
  }
  void common(const CrashSettings& s) {
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, err);
    // NOSIGNAL is set because the send runs on a worker thread, where curl must not use signals
    // for its timeouts. Connection setup is capped at 20 s and the whole transfer at
    // sendTimeoutSeconds.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(s.sendTimeoutSeconds));
  }
  std::string failure(CURLcode rc) const {
    return std::string(curl_easy_strerror(rc)) + (err[0] ? std::string(": ") + err : "");
  }
};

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
  // The loop runs while start <= size so the piece after the last separator is read too. Empty
  // pieces are dropped, so "a@x; ;b@y," gives a@x and b@y.
  while (start <= list.size()) {
    size_t end = list.find_first_of(";,", start);
    if (end == std::string::npos) end = list.size();
    std::string a = bareAddress(list.substr(start, end - start));
    if (!a.empty()) out.push_back(a);
    start = end + 1;
  }
  return out;
}

// The tracker keeps summaries short; cut on a character boundary.
std::string shorten(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// Accepts and drops the tracker's response body; returning the full size tells curl the data was
// consumed.
size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

}  // namespace

std::string mailReport(const CrashSettings& s, const OutgoingReport& r) {
  if (s.mailServer.empty()) return "no mail server configured";
  mail::Message m;
  m.to = addresses(r.to);
  if (m.to.empty()) return "no recipient";
  // The sender falls back to the settings' sender, but a display name is taken only when r.from
  // itself carries one.
  m.from = bareAddress(r.from.empty() ? s.sender : r.from);
  if (m.from.empty()) return "no sender address configured";
  // The display name of "\"Tallyhorn-SITE\" <address>".
  if (auto lt = r.from.rfind('<'); lt != std::string::npos) {
    std::string name = r.from.substr(0, lt);
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    m.fromName = th::text::trim(name);
  }
  m.subject = r.subject;
  m.textBody = r.message;
  if (!r.zip.empty()) m.attachments.push_back({r.zipName, "application/zip", std::string(r.zip.begin(), r.zip.end())});
  m.headers = {{"X-" + r.program + "-Report", r.id}, {"User-Agent", crashUserAgent()}};
  m.tag = "Report " + r.id;
  return mail::relay().send(m) ? "" : "mail refused by the relay";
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
      // Line feeds: a bare carriage return shows as one line on the tracker's pages.
      {"description", plainLines(r.message)},
      {"project", {{"name", r.project}}},
      {"category", {{"name", r.category}}},
      {"custom_fields", fields},
      {"files", nlohmann::json::array({{{"name", r.zipName}, {"content", th::text::base64(std::string_view(reinterpret_cast<const char*>(r.zip.data()), r.zip.size()))}}})},
  };
  // Invalid UTF-8 in an exception text must not stop the report: replace it.
  std::string body = issue.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  curl_easy_setopt(c.h, CURLOPT_URL, s.trackerUrl.c_str());
  // No redirects: the token goes to the configured tracker and nowhere else.
  curl_easy_setopt(c.h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "http,https");
  const std::string agent = crashUserAgent();
  curl_easy_setopt(c.h, CURLOPT_USERAGENT, agent.c_str());
  c.headers = curl_slist_append(c.headers, "Content-Type: application/json");
  // An empty Expect header stops curl from waiting for a 100-continue answer before it sends the
  // body.
  c.headers = curl_slist_append(c.headers, "Expect:");
  std::string auth = "Authorization: " + s.trackerToken;
  // When no token is configured, no Authorization header is sent at all.
  if (!s.trackerToken.empty()) c.headers = curl_slist_append(c.headers, auth.c_str());
  curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);
  // curl does not copy POSTFIELDS, so body must stay alive until curl_easy_perform returns, which
  // it does here.
  curl_easy_setopt(c.h, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(c.h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, discard);
  CURLcode rc = curl_easy_perform(c.h);
  if (rc != CURLE_OK) return "tracker: " + c.failure(rc);
  long status = 0;
  curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &status);
  // Only a 2xx answer counts as sent. Because redirects are off, a 3xx answer is reported as a
  // failure too.
  return status >= 200 && status < 300 ? "" : "tracker answered HTTP " + std::to_string(status);
}

}  // namespace th
