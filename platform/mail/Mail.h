#pragma once
// The terminal's one mail relay, for alert mails and crash reports alike. A message that names a DNS
// server goes the way a relay sends it: the mail exchangers of each recipient's domain are looked up
// through that server and the message goes to them by SMTP; one without goes to the site's mail server
// (`mail.server`). Sending only queues: each recipient's copy is kept on the terminal's disk until it is
// delivered or refused for good (a 5xx answer); any other failure (4xx, no answer) holds it for another
// try later. Delivery runs on the relay's own thread, so the terminal never waits for a mail server.
// Outcomes go to the log hooks; nothing is thrown.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace th::mail {

struct Attachment {
  std::string name;   // file name shown to the reader
  std::string type;   // "application/zip"
  std::string bytes;  // sent as base64
};

struct Message {
  std::string from;      // envelope sender and From address (bare: admin@plant.example)
  std::string fromName;  // display name of the sender ("The KWX2 Server"), may be empty
  std::string replyTo;   // bare address, may be empty
  std::vector<std::string> to;  // bare addresses; each is delivered on its own
  std::string subject;
  std::string htmlBody;   // UTF-8; sent as text/html
  std::string textBody;   // UTF-8; sent as text/plain when there is no htmlBody
  std::vector<Attachment> attachments;
  std::vector<std::pair<std::string, std::string>> headers;  // further headers: name, value
  // "192.0.2.53" or "192.0.2.53:5353": where the mail exchangers are looked up; "": the site's server.
  std::string dnsServer;
  std::string tag;  // the caller's own mark, handed back in each report
};

// The outcome for one recipient of one message.
struct Report {
  Message message;
  std::string recipient;
  bool delivered = false;
  std::string exchanger;  // "mail.plant.example (127.0.0.1:25)" that took it or was tried last
  std::string detail;     // why not, or the server's last reply
  bool held = false;      // not delivered yet: kept for another try
  int retryMinutes = 0;   // when held: minutes until that try
  // One log line: "mail to a@b delivered through ...", "mail to a@b held for another try in 5 min: ..."
  // or "mail to a@b not delivered: ...".
  std::string text() const;
};

using LogHook = std::function<void(const Report&)>;

class Relay {
 public:
  virtual ~Relay() = default;
  // Queues the message and returns at once. False when it was refused outright (no valid sender, no
  // valid recipient, no usable DNS server); a refused recipient among valid ones is reported and left out.
  virtual bool send(const Message& m) = 0;
  // Every hook (one per owner; a new one replaces the owner's last, none takes it away) is called
  // with every outcome of every recipient: on the relay's thread for deliveries, on the caller's for
  // refusals, never after its owner took it away. Hooks pick their own messages by tag. Keep them
  // short and thread-safe (post to the GUI thread for more), and never set a hook from one.
  virtual void setLogHook(const std::string& owner, LogHook hook) = 0;
  // Blocks until nothing is due or being delivered, at most `limit`; false when time ran out.
  virtual bool waitIdle(std::chrono::milliseconds limit) = 0;
};

// The installed relay (an SmtpRelay on the site settings unless a test installed another). Not owned.
Relay& relay();
void setRelay(Relay* r);  // nullptr restores the SMTP relay

struct RelayOptions {
  int smtpPort = 25;  // of the mail exchangers
  int connectTimeoutMs = 5000;
  int totalTimeoutMs = 20000;  // per attempt at one exchanger address
  int dnsTimeoutMs = 3000;     // per DNS query (the resolver counts whole seconds)
  // TLS: STARTTLS whenever the server offers it, and the server's certificate checked against the
  // system's authorities plus `caFile` (PEM: the site's own authority or the server's own certificate).
  bool verifyTls = true;
  std::string caFile;
  std::string heloName;  // the name after EHLO; "" is machineFullName()
  // The site's mail server, for messages without a DNS server (crash reports). With a user, TLS is
  // required and the login is given.
  std::string server;
  int serverPort = 587;
  std::string user, password;
  // Where each recipient's copy waits until it is delivered or refused; "" keeps it in memory only.
  std::string spoolFolder;
  // Minutes before the 1st, 2nd... further try of a held copy; the last one repeats.
  std::vector<int> retryMinutes = {1, 5, 15, 30, 60};
  // Days a copy is kept from its first try; one that still cannot go after them is given up.
  int keepDays = 5;
  // The "mail" key of the site settings (docs/OPERATOR.md, "Mail"); missing or malformed keys keep the defaults
  // above; the spool is "C:\Tallyhorn\Mail" under the terminal's root.
  static RelayOptions fromSettings();
};

// The name the relay gives after EHLO by default: the machine's full name (its host name when that has
// a domain, else the canonical name of it), else the address literal of its first network address
// ("[192.0.2.7]"), else its host name.
std::string machineFullName();

class SmtpRelay : public Relay {
 public:
  // Reads the site settings at every try, so a changed file (or a test's) takes effect.
  SmtpRelay();
  explicit SmtpRelay(RelayOptions options);
  // Stops the thread: a delivery in progress is cut short and stays held like every other not sent.
  ~SmtpRelay() override;
  bool send(const Message& m) override;
  void setLogHook(const std::string& owner, LogHook hook) override;
  bool waitIdle(std::chrono::milliseconds limit) override;
  // Tries every held copy now rather than at its time (tests: the retry waits in real time).
  void retryHeldNow();

 private:
  struct Held;
  RelayOptions options() const;
  void run();
  void report(const Report& r);
  void load(const std::string& folder);
  bool anyDue() const;
  void attempt(Held& h, const RelayOptions& o, Report& r, bool& final);
  bool fixed_ = false;
  RelayOptions options_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::shared_ptr<Held>> held_;
  std::string loaded_;  // the spool folder read
  bool busy_ = false, stop_ = false;
  bool looked_ = false;  // the thread has read the spool and looked for due copies once
  int64_t lookedMs_ = 0;    // when the thread last looked through the spool (epoch ms)
  bool lookAsked_ = false;  // retryHeldNow() asked for a look through the spool
  std::atomic<bool> cancel_{false};  // cuts a transfer short
  std::vector<std::pair<std::string, LogHook>> hooks_;
  std::mutex hookM_;
  std::thread thread_;
};

// Test double: records every message and reports each recipient at once as `deliver` says.
class RecordingRelay : public Relay {
 public:
  std::vector<Message> sent;
  bool deliver = true;
  bool send(const Message& m) override;
  void setLogHook(const std::string&, LogHook hook) override { hook_ = std::move(hook); }
  bool waitIdle(std::chrono::milliseconds) override { return true; }

 private:
  LogHook hook_;
};

// Header safety, shared by the relay and its callers.
// CR and LF (and other control characters) become a single blank, blanks at either end go; the rest is kept.
std::string singleLine(const std::string& text);
// A bare address local@domain with a host-name domain, no blanks, brackets, quotes or separators.
bool isValidAddress(const std::string& address);
// The domain of a valid address, lower-cased.
std::string domainOf(const std::string& address);

// The message text (headers and quoted-printable body, CRLF lines) for the given recipients. `date` is
// the Date header's time; `messageId` the unique part of the Message-ID.
std::string composeMessage(const Message& m, const std::vector<std::string>& recipients,
                           std::chrono::system_clock::time_point date, const std::string& messageId);

}  // namespace th::mail
