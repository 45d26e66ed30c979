#include <strings.h>

#include <algorithm>
#include <random>

#include "platform/mail/Dns.h"
#include "platform/mail/Mail.h"
#include "platform/sys/Clock.h"
#include <curl/curl.h>
#include "platform/sys/Settings.h"

namespace th::mail {

namespace {

std::string newMessageId() {
  static std::mutex m;
  static std::mt19937_64 gen{std::random_device{}()};
  std::lock_guard<std::mutex> g(m);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx.%llx", static_cast<unsigned long long>(gen()),
                static_cast<unsigned long long>(th::clock().now().time_since_epoch().count()));
  return buf;
}

struct Attempt {
  bool delivered = false;
  long code = 0;  // the server's last reply code
  std::string detail;
};

struct Upload {
  const std::string& text;
  size_t offset = 0;
};

size_t readUpload(char* buf, size_t size, size_t n, void* user) {
  auto* u = static_cast<Upload*>(user);
  size_t take = std::min(size * n, u->text.size() - u->offset);
  std::copy_n(u->text.data() + u->offset, take, buf);
  u->offset += take;
  return take;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

Attempt smtp(const RelayOptions& o, const std::string& host, const std::string& ip, const std::string& from,
             const std::string& to, const std::string& text, std::atomic<bool>& cancel) {
  Attempt a;
  CURL* h = curl_easy_init();
  if (!h) {
    a.detail = "curl unavailable";
    return a;
  }
  char err[CURL_ERROR_SIZE] = {0};
  // The exchanger's name stays in the URL so a STARTTLS certificate is checked against it.
  std::string port = std::to_string(o.smtpPort);
  curl_slist* resolve = curl_slist_append(nullptr, (host + ":" + port + ":" + ip).c_str());
  curl_slist* rcpt = curl_slist_append(nullptr, ("<" + to + ">").c_str());
  std::string url = "smtp://" + host + ":" + port + "/" + o.heloName;
  std::string mailFrom = "<" + from + ">";
  Upload up{text};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, err);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(o.connectTimeoutMs));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(o.totalTimeoutMs));
  curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
  if (!o.verifyTls) {
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, mailFrom.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
  curl_easy_setopt(h, CURLOPT_READDATA, &up);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &cancel);
  CURLcode rc = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &a.code);
  a.delivered = rc == CURLE_OK;
  if (!a.delivered) {
    a.detail = curl_easy_strerror(rc);
    if (err[0]) a.detail += std::string(": ") + err;
  } else {
    a.detail = std::to_string(a.code);
  }
  curl_slist_free_all(rcpt);
  curl_slist_free_all(resolve);
  curl_easy_cleanup(h);
  return a;
}

int setting(const nlohmann::json& j, const char* key, int fallback, int low, int high) {
  if (!j.contains(key) || !j[key].is_number_integer()) return fallback;
  int v = j[key].get<int>();
  return v < low || v > high ? fallback : v;
}

// Whatever happens, at most this many exchanger addresses are tried for one recipient.
constexpr int kMaxAttempts = 6;
// The reason of a delivery the relay's end cut short.
constexpr const char* kCutShort = "aborted: the relay stopped";

std::atomic<Relay*> g_relay{nullptr};

}  // namespace

RelayOptions RelayOptions::fromSettings() {
  RelayOptions o;
  const auto settings = th::SiteSettings::current();
  const auto& root = settings->json();
  if (!root.contains("mail") || !root["mail"].is_object()) return o;
  const auto& j = root["mail"];
  o.smtpPort = setting(j, "smtpPort", o.smtpPort, 1, 65535);
  o.connectTimeoutMs = setting(j, "connectTimeoutMs", o.connectTimeoutMs, 1, 600000);
  o.totalTimeoutMs = setting(j, "totalTimeoutMs", o.totalTimeoutMs, 1, 600000);
  o.dnsTimeoutMs = setting(j, "dnsTimeoutMs", o.dnsTimeoutMs, 1, 60000);
  if (j.contains("verifyTls") && j["verifyTls"].is_boolean()) o.verifyTls = j["verifyTls"].get<bool>();
  if (j.contains("heloName") && j["heloName"].is_string() && isHostName(j["heloName"].get<std::string>()))
    o.heloName = j["heloName"].get<std::string>();
  return o;
}

SmtpRelay::SmtpRelay(RelayOptions options) : options_(std::move(options)) {
  if (!options_.heloName.empty() && !isHostName(options_.heloName)) options_.heloName.clear();
  thread_ = std::thread([this] { run(); });
}

SmtpRelay::~SmtpRelay() {
  {
    std::lock_guard<std::mutex> g(m_);
    stop_ = true;
  }
  cancel_ = true;
  cv_.notify_all();
  thread_.join();
}

void SmtpRelay::setLogHook(LogHook hook) {
  std::lock_guard<std::mutex> g(hookM_);
  hook_ = std::move(hook);
}

void SmtpRelay::report(Report r) {
  LogHook hook;
  {
    std::lock_guard<std::mutex> g(hookM_);
    hook = hook_;
  }
  if (hook) hook(r);
}

bool SmtpRelay::send(const Message& m) {
  Job job{m, {}};
  std::string from = singleLine(m.from);
  std::string problem;
  if (!isValidAddress(from)) problem = "not a sender address: \"" + from + "\"";
  else if (std::string e; !parseDnsServer(m.dnsServer, e)) problem = e;
  job.message.from = from;
  for (const auto& raw : m.to) {
    std::string to = singleLine(raw);
    std::string why = !problem.empty() ? problem : isValidAddress(to) ? "" : "not an address: \"" + to + "\"";
    if (!why.empty()) {
      report(Report{m, to, false, "", why});
      continue;
    }
    bool named = std::any_of(job.recipients.begin(), job.recipients.end(),
                             [&](const std::string& r) { return ::strcasecmp(r.c_str(), to.c_str()) == 0; });
    if (!named) job.recipients.push_back(to);  // an address named twice gets one copy
  }
  if (job.recipients.empty()) return false;
  {
    std::lock_guard<std::mutex> g(m_);
    if (stop_) return false;
    queue_.push_back(std::move(job));
  }
  cv_.notify_all();
  return true;
}

bool SmtpRelay::waitIdle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> l(m_);
  return cv_.wait_for(l, limit, [this] { return queue_.empty() && !busy_; });
}

void SmtpRelay::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> l(m_);
      cv_.wait(l, [this] { return stop_ || !queue_.empty(); });
      if (stop_) break;
      job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    for (const auto& to : job.recipients) deliver(job, to);
    {
      std::lock_guard<std::mutex> g(m_);
      busy_ = false;
    }
    cv_.notify_all();
  }
  std::deque<Job> left;
  {
    std::lock_guard<std::mutex> g(m_);
    left.swap(queue_);
  }
  for (const auto& job : left)
    for (const auto& to : job.recipients) report(Report{job.message, to, false, "", "the relay stopped"});
}

void SmtpRelay::deliver(const Job& job, const std::string& to) {
  Report r{job.message, to, false, "", ""};
  if (cancel_) {
    r.detail = "the relay stopped";
    return report(std::move(r));
  }
  std::string error;
  auto server = parseDnsServer(job.message.dnsServer, error);
  auto exchangers = server ? mailExchangers(domainOf(to), *server, options_.dnsTimeoutMs, error)
                           : std::vector<Exchanger>{};
  if (exchangers.empty()) {
    r.detail = cancel_ ? std::string(kCutShort) + (error.empty() ? "" : ": " + error) : error;
    return report(std::move(r));
  }
  std::string text = composeMessage(job.message, job.recipients, th::clock().now(), newMessageId());
  int attempts = 0;
  for (const auto& e : exchangers) {
    for (const auto& ip : e.addresses) {
      if (cancel_) {
        r.detail = kCutShort;
        return report(std::move(r));
      }
      if (attempts++ == kMaxAttempts) return report(std::move(r));
      r.exchanger = e.host + " (" + ip + ":" + std::to_string(options_.smtpPort) + ")";
      Attempt a = smtp(options_, e.host, ip, job.message.from, to, text, cancel_);
      r.delivered = a.delivered;
      r.detail = a.detail;
      // A delivery cut short by the relay's end says so, whatever the transfer itself last said.
      if (!a.delivered && cancel_ && a.detail.find("aborted") == std::string::npos)
        r.detail = std::string(kCutShort) + (a.detail.empty() ? "" : ": " + a.detail);
      // A 5xx reply is the domain's final word; anything else may go better at the next exchanger.
      if (a.delivered || (a.code >= 500 && a.code < 600)) return report(std::move(r));
    }
  }
  report(std::move(r));
}

bool RecordingRelay::send(const Message& m) {
  sent.push_back(m);
  if (hook_)
    for (const auto& to : m.to) hook_(Report{m, to, deliver, deliver ? "recording relay" : "", deliver ? "" : "refused by the test"});
  return true;
}

Relay& relay() {
  Relay* r = g_relay.load();
  if (r) return *r;
  static SmtpRelay smtp;
  return smtp;
}

void setRelay(Relay* r) { g_relay.store(r); }

}  // namespace th::mail
