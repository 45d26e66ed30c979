#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/mail/Dns.h"
#include "platform/mail/Mail.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/Journal.h"
#include "platform/sys/Paths.h"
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

// Where one try goes: an exchanger (its name for the certificate, the address to dial) or the site's
// mail server (its name is dialled).
struct Target {
  std::string host, ip;
  int port = 25;
  bool login = false;
};

Attempt smtp(const RelayOptions& o, const Target& t, const std::string& from, const std::string& to,
             const std::string& text, std::atomic<bool>& cancel) {
  Attempt a;
  CURL* h = curl_easy_init();
  if (!h) {
    a.detail = "curl unavailable";
    return a;
  }
  char err[CURL_ERROR_SIZE] = {0};
  // The server's name stays in the URL so a STARTTLS certificate is checked against it.
  std::string port = std::to_string(t.port);
  curl_slist* resolve = t.ip.empty() ? nullptr : curl_slist_append(nullptr, (t.host + ":" + port + ":" + t.ip).c_str());
  curl_slist* rcpt = curl_slist_append(nullptr, ("<" + to + ">").c_str());
  const std::string helo = o.heloName.empty() ? machineFullName() : o.heloName;
  std::string url = (t.port == 465 ? "smtps://" : "smtp://") + t.host + ":" + port + "/" + helo;
  std::string mailFrom = "<" + from + ">";
  Upload up{text};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, err);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  if (resolve) curl_easy_setopt(h, CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(o.connectTimeoutMs));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(o.totalTimeoutMs));
  // A login never crosses the wire in clear.
  curl_easy_setopt(h, CURLOPT_USE_SSL, long(t.login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  if (t.login) {
    curl_easy_setopt(h, CURLOPT_USERNAME, o.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, o.password.c_str());
  }
  if (!o.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, o.caFile.c_str());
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
    if (a.code > 0) a.detail += " (" + std::to_string(a.code) + ")";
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

std::string textOf(const nlohmann::json& j, const char* key, const std::string& fallback = "") {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

// Whatever happens, at most this many exchanger addresses are tried for one recipient.
constexpr int kMaxAttempts = 6;
// The reason of a delivery the relay's end cut short.
constexpr const char* kCutShort = "aborted: the relay stopped";

std::atomic<Relay*> g_relay{nullptr};

// The retries wait for other machines in the world's time, not the program's clock (a test's virtual
// clock may go while the relay's thread reads it): held copies are tried early by retryHeldNow().
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// How often the spool is looked through for copies a relay that ended left (another terminal's).
constexpr int64_t kSpoolLookMs = 60000;

// The first line of a spool file, read only when it is a regular file of its own name (not a link,
// a FIFO or a device, which would block the relay or read something else); false otherwise.
bool readCopyFile(const std::string& path, std::string& line) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string text;
  char buf[65536];
  for (ssize_t n; ok && (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      ok = false;
      break;
    }
    text.append(buf, size_t(n));
    if (text.find('\n') != std::string::npos) break;
  }
  ::close(fd);
  line = text.substr(0, text.find('\n'));
  return ok;
}

}  // namespace

// One recipient's copy of a message, as it waits on the disk: what the reports tell of the message,
// the text composed once (so every try sends the same Message-ID), and when it is tried next.
// A copy on the disk is this relay's while it holds the copy's lock ("<file>.lock", the journals'
// lock): another relay of the same root (another terminal) leaves it alone, and takes it over once
// this one has ended, however it ended.
struct SmtpRelay::Held {
  Message message;  // without bodies
  std::string recipient, text, file;
  int tries = 0;
  int64_t dueMs = 0;    // wall time (epoch ms) of the next try
  int64_t sinceMs = 0;  // wall time (epoch ms) it was first queued
  bool busy = false;
  int lock = -1;  // the descriptor of the copy's lock while this relay holds it

  ~Held() { letGo(false); }
  // Gives up the claim; `gone`: the copy has left the disk, and so does its lock file.
  void letGo(bool gone) {
    if (lock < 0) return;
    std::error_code ec;
    if (gone) std::filesystem::remove(file + ".lock", ec);
    ::close(lock);
    lock = -1;
  }

  nlohmann::json json() const {
    return {{"from", message.from},   {"fromName", message.fromName}, {"subject", message.subject},
            {"tag", message.tag},     {"dnsServer", message.dnsServer}, {"to", recipient},
            {"tries", tries},         {"due", dueMs},                 {"since", sinceMs},
            {"text", text}};
  }
  static std::shared_ptr<Held> fromJson(const nlohmann::json& j) {
    auto h = std::make_shared<Held>();
    h->message.from = textOf(j, "from");
    h->message.fromName = textOf(j, "fromName");
    h->message.subject = textOf(j, "subject");
    h->message.tag = textOf(j, "tag");
    h->message.dnsServer = textOf(j, "dnsServer");
    h->recipient = textOf(j, "to");
    h->text = textOf(j, "text");
    h->message.to = {h->recipient};
    if (j.contains("tries") && j["tries"].is_number_integer()) h->tries = j["tries"].get<int>();
    if (j.contains("due") && j["due"].is_number_integer()) h->dueMs = j["due"].get<int64_t>();
    if (j.contains("since") && j["since"].is_number_integer()) h->sinceMs = j["since"].get<int64_t>();
    if (h->recipient.empty() || h->text.empty() || !isValidAddress(h->message.from)) return nullptr;
    return h;
  }
  // False when the disk refused: the copy then waits in memory only.
  bool save() const {
    if (file.empty()) return false;
    try {
      th::rewriteDurably(file, {json().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
};

std::string machineFullName() {
  char name[256] = {0};
  if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) std::strcpy(name, "localhost");
  const std::string host = name;
  if (host.find('.') != std::string::npos && isHostName(host)) return host;
  std::string full;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* res = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &res) == 0 && res) {
    if (res->ai_canonname && std::strchr(res->ai_canonname, '.') && isHostName(res->ai_canonname))
      full = res->ai_canonname;
    ::freeaddrinfo(res);
  }
  if (!full.empty()) return full;
  // No domain name at all: the address literal a mail server accepts in its place.
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i && full.empty(); i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP))
        continue;
      char ip[INET_ADDRSTRLEN] = {0};
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, ip, sizeof ip);
      full = std::string("[") + ip + "]";
    }
    ::freeifaddrs(list);
  }
  return full.empty() ? host : full;
}

RelayOptions RelayOptions::fromSettings() {
  RelayOptions o;
  o.spoolFolder = th::mapPath("C:\\Tallyhorn\\Mail");
  const auto settings = th::SiteSettings::current();
  const auto& root = settings->json();
  if (!root.contains("mail") || !root["mail"].is_object()) return o;
  const auto& j = root["mail"];
  o.smtpPort = setting(j, "smtpPort", o.smtpPort, 1, 65535);
  o.connectTimeoutMs = setting(j, "connectTimeoutMs", o.connectTimeoutMs, 1, 600000);
  o.totalTimeoutMs = setting(j, "totalTimeoutMs", o.totalTimeoutMs, 1, 600000);
  o.dnsTimeoutMs = setting(j, "dnsTimeoutMs", o.dnsTimeoutMs, 1, 60000);
  if (j.contains("verifyTls") && j["verifyTls"].is_boolean()) o.verifyTls = j["verifyTls"].get<bool>();
  o.caFile = textOf(j, "caFile");
  if (isHostName(textOf(j, "heloName"))) o.heloName = textOf(j, "heloName");
  if (isHostName(textOf(j, "server"))) o.server = textOf(j, "server");
  o.serverPort = setting(j, "serverPort", o.serverPort, 1, 65535);
  o.keepDays = setting(j, "keepDays", o.keepDays, 1, 365);
  o.user = textOf(j, "user");
  o.password = textOf(j, "password");
  return o;
}

SmtpRelay::SmtpRelay() : fixed_(false) {
  thread_ = std::thread([this] { run(); });
}

SmtpRelay::SmtpRelay(RelayOptions options) : fixed_(true), options_(std::move(options)) {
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

RelayOptions SmtpRelay::options() const {
  if (fixed_) return options_;
  try {
    return RelayOptions::fromSettings();
  } catch (const std::exception&) {
    return RelayOptions{};
  }
}

void SmtpRelay::setLogHook(const std::string& owner, LogHook hook) {
  std::lock_guard<std::mutex> g(hookM_);
  std::erase_if(hooks_, [&](const auto& h) { return h.first == owner; });
  if (hook) hooks_.emplace_back(owner, std::move(hook));
}

void SmtpRelay::report(const Report& r) {
  // Called under the lock, so an owner that takes its hook away is never called after.
  std::lock_guard<std::mutex> g(hookM_);
  for (const auto& [owner, hook] : hooks_) {
    try {
      hook(r);
    } catch (...) {
    }
  }
}

bool SmtpRelay::send(const Message& m) {
  const RelayOptions o = options();
  Message message = m;
  message.from = singleLine(m.from);
  std::string problem;
  if (!isValidAddress(message.from)) problem = "not a sender address: \"" + message.from + "\"";
  else if (m.dnsServer.empty() && o.server.empty()) problem = "no mail server configured (mail.server)";
  else if (std::string e; !m.dnsServer.empty() && !parseDnsServer(m.dnsServer, e)) problem = e;
  std::vector<std::string> recipients;
  for (const auto& raw : m.to) {
    std::string to = singleLine(raw);
    std::string why = !problem.empty() ? problem : isValidAddress(to) ? "" : "not an address: \"" + to + "\"";
    if (!why.empty()) {
      report(Report{m, to, false, "", why});
      continue;
    }
    bool named = std::any_of(recipients.begin(), recipients.end(),
                             [&](const std::string& r) { return ::strcasecmp(r.c_str(), to.c_str()) == 0; });
    if (!named) recipients.push_back(to);  // an address named twice gets one copy
  }
  if (recipients.empty()) return false;
  const std::string id = newMessageId();
  const std::string text = composeMessage(message, recipients, th::clock().now(), id);
  message.htmlBody.clear();
  message.textBody.clear();
  message.attachments.clear();
  std::vector<std::shared_ptr<Held>> copies;
  for (size_t i = 0; i < recipients.size(); ++i) {
    auto h = std::make_shared<Held>();
    h->message = message;
    h->recipient = recipients[i];
    h->text = text;
    h->dueMs = h->sinceMs = nowMs();
    if (!o.spoolFolder.empty()) {
      try {
        th::makeFoldersDurably(o.spoolFolder);
        h->file = o.spoolFolder + "/" + id + "-" + std::to_string(i) + ".json";
        // Claimed before it is on the disk, so no other relay of the root takes it meanwhile.
        h->lock = th::lockBeside(h->file);
      } catch (const std::exception&) {
      }
    }
    if (h->lock < 0 || !h->save()) {
      h->letGo(true);
      h->file.clear();
    }
    copies.push_back(std::move(h));
  }
  {
    std::lock_guard<std::mutex> g(m_);
    if (stop_) return false;
    held_.insert(held_.end(), copies.begin(), copies.end());
  }
  cv_.notify_all();
  return true;
}

void SmtpRelay::retryHeldNow() {
  {
    std::lock_guard<std::mutex> g(m_);
    for (const auto& h : held_) h->dueMs = std::min(h->dueMs, nowMs());
    lookAsked_ = true;  // and the spool looked through again
  }
  cv_.notify_all();
}

bool SmtpRelay::anyDue() const {
  const int64_t now = nowMs();
  return std::any_of(held_.begin(), held_.end(), [&](const auto& h) { return h->busy || h->dueMs <= now; });
}

bool SmtpRelay::waitIdle(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::unique_lock<std::mutex> l(m_);
  while (!looked_ || lookAsked_ || busy_ || anyDue()) {
    // Due copies may become due without a signal (the clock moved): look again now and then.
    if (cv_.wait_until(l, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(50))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= until)
      return looked_ && !lookAsked_ && !busy_ && !anyDue();
  }
  return true;
}

// The copies in the spool folder that no other relay holds: those a former run left, or a terminal
// of the same root that has ended. Each is tried at once: whatever held it up may have been mended
// meanwhile (an operator restarts the terminal after mending it).
void SmtpRelay::load(const std::string& folder) {
  std::error_code ec;
  std::vector<std::string> files, locks;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const auto& p = entry.path();
    std::error_code ignored;
    if (p.extension() == ".json" && entry.symlink_status(ignored).type() == std::filesystem::file_type::regular)
      files.push_back(p.string());
    else if (p.extension() == ".lock" && p.stem().extension() == ".json") locks.push_back(p.string());
  }
  std::vector<std::string> mine;
  {
    std::lock_guard<std::mutex> g(m_);
    for (const auto& h : held_)
      if (!h->file.empty()) mine.push_back(h->file);
  }
  const auto isMine = [&](const std::string& f) { return std::find(mine.begin(), mine.end(), f) != mine.end(); };
  std::vector<std::shared_ptr<Held>> found;
  for (const auto& file : files) {
    if (isMine(file)) continue;
    auto claim = std::make_shared<Held>();
    claim->file = file;
    claim->lock = th::lockBeside(file);
    if (claim->lock < 0) continue;  // another relay's
    // Read only once it is claimed: a relay that sent it has removed it before it let go.
    std::string line;
    const bool read = readCopyFile(file, line);
    auto j = nlohmann::json::parse(line, nullptr, false);
    auto h = read && j.is_object() ? Held::fromJson(j) : nullptr;
    if (!h) {
      claim->letGo(!std::filesystem::exists(std::filesystem::symlink_status(file, ec)));
      continue;
    }
    h->file = file;
    std::swap(h->lock, claim->lock);
    h->dueMs = nowMs();
    if (h->sinceMs <= 0) h->sinceMs = nowMs();  // a copy of a version that did not keep it
    found.push_back(std::move(h));
  }
  // The lock of a copy whose relay ended between sending it and removing the lock.
  for (const auto& lock : locks) {
    const std::string file = lock.substr(0, lock.size() - std::strlen(".lock"));
    if (isMine(file) || std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;
    Held orphan;
    orphan.file = file;
    orphan.lock = th::lockBeside(file);
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) orphan.letGo(true);
  }
  std::lock_guard<std::mutex> g(m_);
  // Copies of another spool (the settings named a new root) stay there, for the run that uses it.
  std::erase_if(held_, [&](const auto& h) {
    return !h->file.empty() && !h->busy && std::filesystem::path(h->file).parent_path() != folder;
  });
  for (auto& h : found) held_.push_back(std::move(h));
  loaded_ = folder;
  lookedMs_ = nowMs();
  lookAsked_ = false;
}

void SmtpRelay::run() {
  for (;;) {
    const RelayOptions o = options();
    bool load_ = false;
    {
      std::lock_guard<std::mutex> g(m_);
      if (stop_) break;
      load_ = !o.spoolFolder.empty() &&
              (o.spoolFolder != loaded_ || lookAsked_ || nowMs() - lookedMs_ >= kSpoolLookMs);
      if (!load_) lookAsked_ = false;
    }
    if (load_) load(o.spoolFolder);
    std::shared_ptr<Held> h;
    {
      std::unique_lock<std::mutex> l(m_);
      looked_ = true;
      const int64_t now = nowMs();
      for (const auto& k : held_)
        if (k->dueMs <= now && (!h || k->dueMs < h->dueMs)) h = k;
      if (!h) {
        // Nothing due: sleep until told or a second of real time has passed (a due time, a new spool).
        cv_.wait_for(l, std::chrono::seconds(1));
        continue;
      }
      h->busy = busy_ = true;
    }
    Report r{h->message, h->recipient, false, "", ""};
    bool final = false;
    attempt(*h, o, r, final);
    // Kept as long as a mail server keeps a mail it cannot pass on, then given up and said so.
    if (!final && !cancel_ && nowMs() - h->sinceMs >= int64_t(o.keepDays) * 86400000) {
      final = true;
      r.detail = "given up after " + std::to_string(o.keepDays) + " days: " + r.detail;
    }
    bool ending;
    {
      std::lock_guard<std::mutex> g(m_);
      ending = stop_;
    }
    // The outcome is told before the relay counts as idle, so whoever waits for it finds it said.
    if (final) {
      // And before the copy leaves the disk: what an owner keeps of a delivery (an alert's access
      // row) is kept before the copy is gone.
      report(r);
      std::error_code ec;
      if (!h->file.empty()) std::filesystem::remove(h->file, ec);
      h->letGo(true);
    } else {
      h->tries += 1;
      const auto& steps = o.retryMinutes;
      r.held = true;
      r.retryMinutes = steps.empty() ? 60 : steps[std::min<size_t>(size_t(h->tries - 1), steps.size() - 1)];
      h->dueMs = nowMs() + int64_t(r.retryMinutes) * 60000;
      // A copy the disk refuses keeps its former version there, still claimed.
      h->save();
      // A copy cut short by the program's end waits on the disk for the next run, without a word:
      // the hooks' owners may be gone by now.
      if (!ending || h->file.empty()) report(r);
    }
    {
      std::lock_guard<std::mutex> g(m_);
      if (final) std::erase(held_, h);
      h->busy = busy_ = false;
    }
    cv_.notify_all();
  }
  // Copies kept in memory only, never tried, are lost with the relay: they are named once.
  std::vector<std::shared_ptr<Held>> left;
  {
    std::lock_guard<std::mutex> g(m_);
    for (const auto& h : held_)
      if (h->tries == 0 && h->file.empty()) left.push_back(h);
  }
  for (const auto& h : left) {
    Report r{h->message, h->recipient, false, "", "the relay stopped"};
    r.held = true;
    r.retryMinutes = 0;
    report(r);
  }
}

void SmtpRelay::attempt(Held& h, const RelayOptions& o, Report& r, bool& final) {
  if (cancel_) {
    r.detail = "the relay stopped";
    return;
  }
  std::vector<Target> targets;
  if (h.message.dnsServer.empty()) {
    if (o.server.empty()) {
      r.detail = "no mail server configured (mail.server)";
      return;
    }
    targets.push_back({o.server, "", o.serverPort, !o.user.empty()});
  } else {
    std::string error;
    bool permanent = false;
    auto server = parseDnsServer(h.message.dnsServer, error);
    auto exchangers = server ? mailExchangers(domainOf(h.recipient), *server, o.dnsTimeoutMs, error, &permanent)
                             : std::vector<Exchanger>{};
    if (exchangers.empty()) {
      r.detail = cancel_ ? std::string(kCutShort) + (error.empty() ? "" : ": " + error) : error;
      final = permanent || !server;
      return;
    }
    for (const auto& e : exchangers)
      for (const auto& ip : e.addresses) targets.push_back({e.host, ip, o.smtpPort, false});
  }
  int attempts = 0;
  for (const auto& t : targets) {
    if (cancel_) {
      r.detail = kCutShort;
      return;
    }
    if (attempts++ == kMaxAttempts) return;
    const std::string port = std::to_string(t.port);
    r.exchanger = t.ip.empty() ? t.host + ":" + port : t.host + " (" + t.ip + ":" + port + ")";
    Attempt a = smtp(o, t, h.message.from, h.recipient, h.text, cancel_);
    r.delivered = a.delivered;
    r.detail = a.detail;
    // A delivery cut short by the relay's end says so, whatever the transfer itself last said.
    if (!a.delivered && cancel_ && a.detail.find("aborted") == std::string::npos)
      r.detail = std::string(kCutShort) + (a.detail.empty() ? "" : ": " + a.detail);
    // A 5xx reply is the domain's final word; anything else may go better at the next exchanger or later.
    if (a.delivered || (a.code >= 500 && a.code < 600)) {
      final = true;
      return;
    }
  }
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
