#pragma once
// Alert mail sent the way a relay does it: no smarthost; the mail exchangers of each recipient's domain
// are looked up through a DNS server the caller names, and the message goes to them by SMTP. Sending
// only queues: delivery runs on the relay's own thread, so the terminal never waits for a mail server.
// Outcomes go to a log hook; nothing is thrown.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace th::mail {

struct Message {
  std::string from;      // envelope sender and From address (bare: admin@plant.example)
  std::string fromName;  // display name of the sender ("The KWX2 Server"), may be empty
  std::string replyTo;   // bare address, may be empty
  std::vector<std::string> to;  // bare addresses; each is delivered on its own
  std::string subject;
  std::string htmlBody;   // UTF-8; sent as text/html
  std::string dnsServer;  // "192.0.2.53" or "192.0.2.53:5353": where the mail exchangers are looked up
  std::string tag;        // the caller's own mark, handed back in each report
};

// The outcome for one recipient of one message.
struct Report {
  Message message;
  std::string recipient;
  bool delivered = false;
  std::string exchanger;  // "mail.plant.example (127.0.0.1:25)" that took it or was tried last
  std::string detail;     // why not, or the server's last reply
  // One log line: "mail to a@b delivered through ..." / "mail to a@b not delivered: ...".
  std::string text() const;
};

using LogHook = std::function<void(const Report&)>;

class Relay {
 public:
  virtual ~Relay() = default;
  // Queues the message and returns at once. False when it was refused outright (no valid sender, no
  // valid recipient, no usable DNS server); a refused recipient among valid ones is reported and left out.
  virtual bool send(const Message& m) = 0;
  // Called once per recipient with the outcome: on the relay's thread for deliveries, on the caller's
  // for refusals. Keep it short and thread-safe (post to the GUI thread for anything more).
  virtual void setLogHook(LogHook hook) = 0;
};

// The installed relay (an SmtpRelay on the site settings unless a test installed another). Not owned.
Relay& relay();
void setRelay(Relay* r);  // nullptr restores the SMTP relay

struct RelayOptions {
  int smtpPort = 25;
  int connectTimeoutMs = 5000;
  int totalTimeoutMs = 20000;  // per attempt at one exchanger address
  int dnsTimeoutMs = 3000;     // per DNS query (the resolver counts whole seconds)
  bool verifyTls = true;       // check the exchanger's certificate when STARTTLS is used
  std::string heloName;        // "" sends the machine's host name
  // The "mail" key of the site settings: smtpPort, connectTimeoutMs, totalTimeoutMs, dnsTimeoutMs,
  // verifyTls, heloName; missing or malformed keys keep the defaults above.
  static RelayOptions fromSettings();
};

class SmtpRelay : public Relay {
 public:
  explicit SmtpRelay(RelayOptions options = RelayOptions::fromSettings());
  // Stops the thread: a delivery in progress is cut short, queued messages are reported not delivered.
  ~SmtpRelay() override;
  bool send(const Message& m) override;
  void setLogHook(LogHook hook) override;
  // Blocks until nothing is queued or being delivered, at most `limit`; false when time ran out.
  bool waitIdle(std::chrono::milliseconds limit);

 private:
  struct Job {
    Message message;
    std::vector<std::string> recipients;  // valid, once each
  };
  void run();
  void report(Report r);
  void deliver(const Job& job, const std::string& recipient);
  RelayOptions options_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  bool busy_ = false, stop_ = false;
  std::atomic<bool> cancel_{false};  // cuts a transfer short
  LogHook hook_;
  std::mutex hookM_;
  std::thread thread_;
};

// Test double: records every message and reports each recipient at once as `deliver` says.
class RecordingRelay : public Relay {
 public:
  std::vector<Message> sent;
  bool deliver = true;
  bool send(const Message& m) override;
  void setLogHook(LogHook hook) override { hook_ = std::move(hook); }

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
