/*
 * Files error reports for exceptions, reported problems and GUI hangs, and sends them in the
 * background. Each report gets an id, passes through the program's hooks, and is counted against
 * this run's errors. It is then written as a redacted zip to the reports folder, or to a temporary
 * file, and queued for a sender thread that mails it and/or posts it to a tracker. Impl keeps the
 * hooks, counters and queue under one mutex, and file() runs the filing steps in a fixed order. A
 * watchdog thread polls checkHang against heartbeat() or an activity source. Reporting threads
 * report whatever their body throws, and waitForReportingThreads can wait for them.
 */
#include "platform/crash/CrashReporter.h"

#include <cxxabi.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <typeinfo>

#include "platform/crash/CrashSettings.h"
#include "platform/crash/ReportArchive.h"
#include "platform/crash/ReportSenders.h"
#include "platform/mail/Mail.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Text.h"

namespace th {

namespace {

// Log files larger than this are attached by their end, where the fault is.
constexpr size_t kMaxAttachment = 8u << 20;
// Shorter values are not searched for: masking every "1" or "ab" would make the report unreadable.
constexpr size_t kMinSecret = 4;

std::string demangle(const char* name) {
  int status = 0;
  // On success __cxa_demangle returns a malloc'd buffer; on failure it returns null and the raw
  // name is kept, and free(nullptr) does nothing.
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string s = status == 0 && d ? d : name;
  std::free(d);
  return s;
}

std::string threadName() {
  char buf[32] = {0};
  // Any failure to read the name gives "?" rather than an empty name.
  if (pthread_getname_np(pthread_self(), buf, sizeof buf) != 0) return "?";
  return buf;
}

std::string computerName() {
  char buf[256] = {0};
  // Passing one byte less than the buffer keeps the last zero, so a truncated name still ends; an
  // empty name becomes "unknown".
  if (gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "unknown";
  return buf;
}

std::string fileSafe(const std::string& s) {
  std::string out;
  // Every byte other than letters, digits, '-', '_' and '.' becomes '_', e.g. "ws 7:a" gives
  // "ws_7_a".
  for (unsigned char c : s) out += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? char(c) : '_';
  // A leading underscore is added to an empty result or one starting with '.', so ".x" becomes
  // "_.x" and "" becomes "_".
  return out.empty() || out[0] == '.' ? "_" + out : out;
}

std::string redact(std::string text, const std::vector<std::string>& secrets) {
  for (const auto& secret : secrets) {
    if (secret.size() < kMinSecret) continue;
    // The search resumes just past the inserted "****", so the mask is not searched again; e.g.
    // secret "hunter22" in "pw=hunter22 hunter22" gives "pw=**** ****".
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 4))
      text.replace(at, secret.size(), "****");
  }
  return text;
}

std::vector<uint8_t> readTail(const std::string& path, bool& found, bool& cut) {
  std::ifstream in(path, std::ios::binary);
  // found reports only whether the file opened; an unopenable path returns no bytes and is listed
  // as missing.
  found = bool(in);
  cut = false;
  if (!in) return {};
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // Example: a 10 MiB file gives from = 2 MiB and cut = true, so only its last 8 MiB are read.
  std::streamoff from = size > std::streamoff(kMaxAttachment) ? size - std::streamoff(kMaxAttachment) : 0;
  cut = from > 0;
  in.seekg(from);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The fault as it was raised; the report's own fields are the program's hook's to change.
struct Fault {
  // cls is the demangled type or a fixed label; where is the caller's text; stack is captured when
  // the fault is reported.
  std::string cls, message, where, stack;
};

// What one report is filed with: the settings, and the program's hooks as they stood when it began.
struct Filing {
  // Settings as read at the start of this report; on a read failure they stay default-constructed.
  CrashSettings settings;
  std::string program;
  // Settings secrets followed by those added with addSecret.
  std::vector<std::string> secrets;
  CrashNotifyHook notify;
  CrashWebFieldsHook webFields;
  std::function<std::vector<std::string>()> attachments;
  std::function<std::vector<uint8_t>()> screenshot;
  std::function<void()> terminate;
};
// The report's place among this run's errors.
struct Tally {
  int count = 0;        // reports of this class and message
  size_t recent = 0;    // errors within the auto-crash window
  bool ending = false;  // this one ends the program
};
// Where the zip went: the reports folder, else a temporary file kept only for sending.
struct StoredZip {
  std::string name, path, tempPath;
  // True when the zip was written somewhere, in the folder or the temporary file.
  bool any() const { return !path.empty() || !tempPath.empty(); }
};

// The report text down to the web fields.
std::string reportHeader(const Filing& f, const Fault& fault, const CrashReport& r, const Tally& t,
                         const std::map<std::string, std::string>& fields, SystemTime when,
                         const std::string& computer) {
  // The fields come from r after the notify hook ran, so recipient, subject, project and the
  // auto-crash limit show what the hook left.
  std::string text;
  text += f.program + " error report\n";
  text += "Report ID:       " + r.id + "\n";
  text += "Date/time:       " + formatTime("yyyy-mm-dd hh:nn:ss.zzz", when) + "\n";
  text += "Computer:        " + computer + "\n";
  text += "Process:         " + std::to_string(getpid()) + "\n";
  text += "Thread:          " + r.threadName + (r.guiThread ? " (GUI thread)" : "") + "\n";
  text += "Where:           " + fault.where + "\n";
  text += "Exception class: " + fault.cls + "\n";
  text += "Message:         " + fault.message + "\n";
  text += "Occurrences:     " + std::to_string(t.count) + " in this run\n";
  text += "Recent errors:   " + std::to_string(t.recent) + " within " + std::to_string(f.settings.autoCrashMinutes) +
          " min (ends at " + std::to_string(r.autoCrashNumber) + ")\n";
  text += "Mail to:         " + r.smtpTo + "\n";
  text += "Subject:         " + r.smtpSubject + "\n";
  text += "Tracker project: " + r.trackerProject + "\n";
  // Fields come in the map's key order, one line each.
  for (const auto& [k, v] : fields) text += "Field:           " + k + "=" + v + "\n";
  return text;
}

// Lists the attached files for the report text and adds each one found to the zip, redacted, by its
// end when it is large.
std::string attachFiles(const std::vector<std::string>& paths, const std::vector<std::string>& secrets,
                        std::vector<ArchiveEntry>& entries) {
  std::string attached;
  for (const auto& path : paths) {
    bool found, cut;
    auto bytes = readTail(path, found, cut);
    // A missing file is listed with "(missing)" and added to nothing; a cut one is marked as its
    // last 8 MiB.
    attached += "  " + path + (found ? cut ? " (last 8 MiB)" : "" : " (missing)") + "\n";
    if (!found) continue;
    // Entries are named by the file's base name under "logs/", made file-safe.
    std::string name = "logs/" + fileSafe(std::filesystem::path(path).filename().string());
    // Redaction runs on the file's bytes before they enter the zip.
    entries.push_back({name, bytesOf(redact(std::string(bytes.begin(), bytes.end()), secrets))});
  }
  return "Attached files:\n" + (attached.empty() ? std::string("  none\n") : attached);
}

// One report ready to send, with the settings and secrets it was filed with.
struct SendJob {
  CrashSettings settings;
  OutgoingReport out;
  std::string tempZip;  // removed once sent: the reports folder could not take it
  std::vector<std::string> secrets;
};

}  // namespace

// Shared state behind CrashReporter; m guards the hooks, counters, ids, stored paths and send
// queue, while wm guards only the watchdog's stop flag.
struct CrashReporter::Impl {
  mutable std::mutex m;
  CrashNotifyHook notify;
  CrashWebFieldsHook webFields;
  // The default log writes to stderr, prefixed with the program name.
  std::function<void(const std::string&)> log = [](const std::string& line) {
    std::fprintf(stderr, "%s crash reporter: %s\n", crashProgramName().c_str(), line.c_str());
  };
  std::function<std::vector<std::string>()> attachments;
  std::function<std::vector<uint8_t>()> screenshot;
  // The default end is _Exit(1), which skips atexit handlers and static destructors.
  std::function<void()> terminate = [] { std::_Exit(1); };
  std::vector<std::string> extraSecrets;

  std::deque<int64_t> errorTimes;
  std::map<std::string, int> seen;  // class + message -> reports of it in this run
  std::set<std::string> ids;
  // Seeding mixes random_device, pid and time.
  std::mt19937 rng{std::random_device{}() ^ uint32_t(getpid()) ^ uint32_t(std::time(nullptr))};
  std::vector<std::string> stored;
  bool problemsLogged = false;

  std::deque<SendJob> queue;
  bool sending = false, stop = false;
  int inFlight = 0;  // reports being filed right now (a warning thread may still be writing one)
  std::condition_variable wake, idle;
  std::thread sender;

  // -1 means heartbeat() has not been called yet, which checkHang treats as no hang.
  std::atomic<int64_t> lastBeat{-1};
  std::atomic<pthread_t> guiThread{};
  std::atomic<bool> guiKnown{false};
  std::function<int64_t()> activity;
  // The activity time last reported as a hang, so one hang files one report until activity moves
  // on.
  int64_t reportedHang = INT64_MIN;
  std::mutex wm;
  std::condition_variable wcv;
  bool watchdogStop = false;
  std::thread watchdog;

  // The relay's word on this reporter's mails (their tag is "Report <id>").
  std::string relayOwner() const { return "crash reports " + std::to_string(reinterpret_cast<uintptr_t>(this)); }
  void followMail() {
    // setLogHook is keyed by relayOwner(), so calling followMail again replaces the hook rather
    // than adding one.
    mail::relay().setLogHook(relayOwner(), [this](const mail::Report& r) {
      // Only mails tagged "Report ..." are this reporter's; the rest of the relay's log is
      // ignored.
      if (r.message.tag.rfind("Report ", 0) != 0) return;
      std::vector<std::string> secrets;
      try {
        // Secrets are read fresh for each relay message; a failed settings read leaves only the
        // added secrets.
        secrets = CrashSettings::current().secrets;
      } catch (...) {
      }
      {
        std::lock_guard<std::mutex> g(m);
        secrets.insert(secrets.end(), extraSecrets.begin(), extraSecrets.end());
      }
      // substr(7) drops the "Report " prefix, leaving the id.
      say("report " + r.message.tag.substr(7) + ": " + r.text(), secrets);
    });
  }

  // Waits for the reports queued here, then for the relay's mails, within one limit.
  bool waitSent(std::unique_lock<std::mutex>& g, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // The queue must be empty and the sender idle; a job being sent counts as unsent.
    if (!idle.wait_until(g, until, [&] { return queue.empty() && !sending; })) return false;
    // m is released while the relay drains, so the sender and other filers are not blocked; it is
    // locked again because the caller's lock expects it.
    g.unlock();
    // The relay gets what is left of the one limit, e.g. 10 s with the queue drained in 3 s leaves
    // 7 s.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    const bool sent = mail::relay().waitIdle(std::max(left, std::chrono::milliseconds(0)));
    g.lock();
    return sent;
  }

  void say(const std::string& line, const std::vector<std::string>& secrets) {
    // The log hook is copied under m and called outside it, so a hook that calls the reporter's
    // setters cannot deadlock on m.
    std::function<void(const std::string&)> l;
    {
      std::lock_guard<std::mutex> g(m);
      l = log;
    }
    try {
      // A throwing log hook is ignored, so logging never stops a report.
      if (l) l(redact(line, secrets));
    } catch (...) {
    }
  }

  std::string newId() {
    std::lock_guard<std::mutex> g(m);
    char buf[9];
    // Eight uppercase hex digits; a value already used in this run is drawn again, so ids within
    // one run are unique.
    do std::snprintf(buf, sizeof buf, "%08X", unsigned(rng()));
    while (!ids.insert(buf).second);
    return buf;
  }

  void sendLoop() {
    std::unique_lock<std::mutex> g(m);
    for (;;) {
      // stop is checked first, so once it is set the loop ends without taking more jobs.
      wake.wait(g, [&] { return stop || !queue.empty(); });
      if (stop) break;
      SendJob job = std::move(queue.front());
      queue.pop_front();
      // sending is set before m is released, so waitSent never sees an empty queue while this job
      // is still going out.
      sending = true;
      g.unlock();
      struct {
        bool configured;
        std::string (*send)(const CrashSettings&, const OutgoingReport&);
      } senders[] = {{!job.settings.mailServer.empty(), &mailReport}, {!job.settings.trackerUrl.empty(), &sendToTracker}};
      for (const auto& sender : senders) {
        if (!sender.configured) continue;
        std::string err;
        try {
          err = sender.send(job.settings, job.out);
        } catch (const std::exception& e) {
          err = e.what();
        }
        if (!err.empty()) say("report " + job.out.id + " not delivered: " + err, job.secrets);
      }
      // The temporary zip is deleted after both attempts, whatever their outcome.
      if (!job.tempZip.empty()) std::remove(job.tempZip.c_str());
      g.lock();
      sending = false;
      idle.notify_all();
    }
  }

  // The steps of filing one report, in order; file() runs them.
  std::string file(const Fault& fault);
  Filing beginFiling();
  CrashReport newReport(const Filing& f, const Fault& fault);
  void askTheProgram(const Filing& f, CrashReport& r);  // attachments provider, then the notify hook
  Tally countError(const Filing& f, const Fault& fault, const CrashReport& r);
  std::map<std::string, std::string> webFieldsOf(const Filing& f, CrashReport& r, int count);
  std::string attachScreenshot(const Filing& f, const CrashReport& r, std::vector<ArchiveEntry>& entries);
  StoredZip storeZip(const Filing& f, const CrashReport& r, const std::vector<ArchiveEntry>& entries,
                     const std::string& computer, SystemTime when);
  void queueForSending(const Filing& f, const CrashReport& r, const std::map<std::string, std::string>& fields,
                       const StoredZip& zip);
  void endTheProgram(const Filing& f, const CrashReport& r, const Tally& t);

  std::string fileGuarded(const std::string& cls, const std::string& message, const std::string& where,
                          const std::string& stack) {
    {
      std::lock_guard<std::mutex> g(m);
      // inFlight lets the destructor wait for reports still being filed before stopping the
      // sender.
      ++inFlight;
    }
    std::string id;
    try {
      // Any failure while filing is logged; the returned id is empty then.
      id = file(Fault{cls, message, where, stack});
    } catch (const std::exception& x) {
      say("report failed: " + std::string(x.what()), {});
    } catch (...) {
      say("report failed", {});
    }
    std::lock_guard<std::mutex> g(m);
    --inFlight;
    // idle is notified so a destructor waiting for inFlight to reach zero can go on.
    idle.notify_all();
    return id;
  }
};

CrashReporter::CrashReporter() : d_(std::make_unique<Impl>()) {
  // The sender thread runs for the reporter's lifetime and is joined in the destructor.
  d_->sender = std::thread([this] { d_->sendLoop(); });
  // Also the mails of reports a former run left waiting on the disk.
  d_->followMail();
}

CrashReporter::~CrashReporter() {
  // The watchdog is stopped first so it cannot file a hang report while the reporter shuts down.
  stopHangWatchdog();
  {
    std::unique_lock<std::mutex> g(d_->m);
    // Reports still being filed are awaited so none queues a job after stop is set.
    d_->idle.wait(g, [&] { return d_->inFlight == 0; });
    d_->stop = true;
  }
  d_->wake.notify_all();
  d_->sender.join();
  // The relay hook is removed because it captures this Impl.
  mail::relay().setLogHook(d_->relayOwner(), nullptr);
}

std::string CrashReporter::Impl::file(const Fault& fault) {
  const Filing f = beginFiling();
  CrashReport r = newReport(f, fault);
  askTheProgram(f, r);
  // A notify hook that clears handle ends the report here: it is not counted, stored or sent, but
  // its id is still returned.
  if (!r.handle) return r.id;

  const Tally tally = countError(f, fault, r);
  const std::map<std::string, std::string> fields = webFieldsOf(f, r, tally.count);
  const SystemTime when = clock().now();
  const std::string computer = computerName();
  std::vector<ArchiveEntry> entries;
  std::string text = reportHeader(f, fault, r, tally, fields, when, computer);
  text += attachFiles(r.attachedFiles, f.secrets, entries);
  text += attachScreenshot(f, r, entries);
  text += "\nMessage text:\n" + plainLines(r.smtpMessage) + "\n";
  text += "\nStack trace:\n" + fault.stack;
  // report.txt goes first in the zip, and the whole text is redacted once, stack and message
  // included.
  entries.insert(entries.begin(), {"report.txt", bytesOf(redact(text, f.secrets))});

  const StoredZip zip = storeZip(f, r, entries, computer, when);
  // The report is queued only when the hook left send set and a zip exists; an unsent temporary
  // zip is removed at once.
  if (r.send && zip.any())
    queueForSending(f, r, fields, zip);
  else if (!zip.tempPath.empty())
    std::remove(zip.tempPath.c_str());
  // Ending comes after queueing, so the final report is already in the queue when endTheProgram
  // waits for it.
  if (tally.ending) endTheProgram(f, r, tally);
  return r.id;
}

Filing CrashReporter::Impl::beginFiling() {
  Filing f;
  f.program = crashProgramName();
  try {
    f.settings = CrashSettings::current();
  } catch (...) {
  }
  f.secrets = f.settings.secrets;
  bool logProblems;
  {
    std::lock_guard<std::mutex> g(m);
    f.secrets.insert(f.secrets.end(), extraSecrets.begin(), extraSecrets.end());
    f.notify = notify, f.webFields = webFields, f.attachments = attachments, f.screenshot = screenshot;
    f.terminate = terminate;
    // Settings problems are logged only once per reporter, at the first filing that finds any.
    logProblems = !problemsLogged && !f.settings.problems.empty();
    problemsLogged = problemsLogged || logProblems;
  }
  if (logProblems)
    for (const auto& p : f.settings.problems) say("settings: " + p, f.secrets);
  return f;
}

CrashReport CrashReporter::Impl::newReport(const Filing& f, const Fault& fault) {
  const CrashSettings& s = f.settings;
  CrashReport r;
  r.id = newId();
  r.exceptionClass = fault.cls;
  r.message = fault.message;
  r.where = fault.where;
  r.threadName = threadName();
  // True only when heartbeat() has run and this is the thread it was last called on.
  r.guiThread = guiKnown && pthread_equal(guiThread.load(), pthread_self());
  // From is set only when the settings name a sender.
  if (!s.sender.empty()) r.smtpFrom = "\"" + f.program + "\" <" + s.sender + ">";
  r.smtpTo = s.defaultTo;
  r.trackerProject = s.defaultProject;
  r.smtpSubject = f.program + ": " + fault.cls + "/" + fault.message;
  // The body uses "\r" line breaks; the report text passes it through plainLines.
  r.smtpMessage =
      "Error Tracker: " + r.id + "\rError Class:     " + fault.cls + "\rError Detail:     " + fault.message + "\r\r";
  r.autoCrashNumber = s.autoCrashNumber;
  return r;
}

void CrashReporter::Impl::askTheProgram(const Filing& f, CrashReport& r) {
  try {
    // A non-standard exception from the provider is dropped without a log line, leaving no
    // attachments.
    if (f.attachments) r.attachedFiles = f.attachments();
  } catch (const std::exception& e) {
    say("attachments provider failed: " + std::string(e.what()), f.secrets);
  } catch (...) {
  }
  // The hooks are the program's last line of failure handling; one that throws still gets its report filed.
  try {
    // The hook gets r by reference and may change any field, including handle, send, screenshot,
    // recipient and countsTowardsEnd.
    if (f.notify) f.notify(r);
  } catch (const std::exception& e) {
    say("notify hook failed: " + std::string(e.what()), f.secrets);
  } catch (...) {
    say("notify hook failed", f.secrets);
  }
}

Tally CrashReporter::Impl::countError(const Filing& f, const Fault& fault, const CrashReport& r) {
  Tally t;
  std::lock_guard<std::mutex> g(m);
  // Class and message, joined by a newline, key the per-run occurrence count.
  t.count = ++seen[fault.cls + "\n" + fault.message];
  const int64_t now = clock().monotonicMs(), window = int64_t(f.settings.autoCrashMinutes) * 60000;
  // Errors that do not count towards the end still prune the window and see the recent total.
  if (r.countsTowardsEnd) errorTimes.push_back(now);
  while (!errorTimes.empty() && now - errorTimes.front() >= window) errorTimes.pop_front();
  t.recent = errorTimes.size();
  // A limit of zero or less never ends the program.
  t.ending = r.countsTowardsEnd && r.autoCrashNumber > 0 && t.recent >= size_t(r.autoCrashNumber);
  return t;
}

std::map<std::string, std::string> CrashReporter::Impl::webFieldsOf(const Filing& f, CrashReport& r, int count) {
  std::map<std::string, std::string> fields;
  // Default fields the custom hook may change or add to; its changes to r also stand.
  fields["BugID"] = r.id;
  fields["BugCount"] = std::to_string(count);
  fields["BugEmail"] = f.settings.sender;
  try {
    if (f.webFields) f.webFields(r, fields);
  } catch (const std::exception& e) {
    say("custom web fields hook failed: " + std::string(e.what()), f.secrets);
  } catch (...) {
  }
  return fields;
}

std::string CrashReporter::Impl::attachScreenshot(const Filing& f, const CrashReport& r,
                                                  std::vector<ArchiveEntry>& entries) {
  std::vector<uint8_t> png;
  // A screenshot is taken only when the report asks for one and a provider is set; an empty or
  // failed result is listed as "none".
  if (r.screenshot && f.screenshot) {
    try {
      png = f.screenshot();
    } catch (...) {
      say("screenshot provider failed", f.secrets);
    }
  }
  std::string line = std::string("Screenshot:      ") + (png.empty() ? "none" : "screenshot.png") + "\n";
  if (!png.empty()) entries.push_back({"screenshot.png", std::move(png)});
  return line;
}

StoredZip CrashReporter::Impl::storeZip(const Filing& f, const CrashReport& r, const std::vector<ArchiveEntry>& entries,
                                        const std::string& computer, SystemTime when) {
  StoredZip zip;
  // Identifier, computer and date name the file, as support expects to find it.
  zip.name = r.id + "_" + fileSafe(computer) + "_" + formatTime("yyyymmdd-hhnnss", when) + ".zip";
  std::string folder = mapPath(f.settings.folder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  zip.path = folder + "/" + zip.name;
  // A folder that cannot be made or written falls back to the temporary directory, named by the
  // lower-case program name and the zip name.
  if (!makeDirs(folder) || !writeZip(zip.path, entries)) {
    say("report " + r.id + " could not be stored in " + folder, f.secrets);
    std::error_code ec;
    zip.tempPath = (std::filesystem::temp_directory_path(ec) / (th::text::lower(f.program) + "-" + zip.name)).string();
    zip.path.clear();
    // If that write also fails, both paths are empty and the report is neither stored nor sent.
    if (!writeZip(zip.tempPath, entries)) zip.tempPath.clear();
  }
  if (!zip.path.empty()) {
    std::lock_guard<std::mutex> g(m);
    // Only zips in the reports folder are listed by storedReports.
    stored.push_back(zip.path);
  }
  return zip;
}

void CrashReporter::Impl::queueForSending(const Filing& f, const CrashReport& r,
                                          const std::map<std::string, std::string>& fields, const StoredZip& zip) {
  const std::vector<std::string>& secrets = f.secrets;
  SendJob job;
  job.out.id = r.id;
  job.out.program = f.program;
  job.out.from = redact(r.smtpFrom, secrets);
  // Recipient and project are not redacted; sender, subject, body and field values are.
  job.out.to = r.smtpTo;
  job.out.subject = redact(r.smtpSubject, secrets);
  job.out.message = redact(r.smtpMessage, secrets);
  job.out.project = r.trackerProject;
  job.out.category = f.settings.trackerCategory;
  for (const auto& [k, v] : fields) job.out.fields[k] = redact(v, secrets);
  job.out.zipName = zip.name;
  // The zip is read back from whichever file was written.
  std::ifstream in(zip.path.empty() ? zip.tempPath : zip.path, std::ios::binary);
  job.out.zip.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  job.tempZip = zip.tempPath;
  job.settings = f.settings;
  job.secrets = secrets;
  // Re-registering each time follows whatever relay is current when the report is queued.
  followMail();  // on the relay in use now (a test may have installed its own)
  {
    std::lock_guard<std::mutex> g(m);
    queue.push_back(std::move(job));
  }
  wake.notify_all();
}

void CrashReporter::Impl::endTheProgram(const Filing& f, const CrashReport& r, const Tally& t) {
  say("ending the program: " + std::to_string(t.recent) + " errors within " +
          std::to_string(f.settings.autoCrashMinutes) + " minutes (report " + r.id + ")",
      f.secrets);
  // The last report goes out before the end, but a dead server cannot keep the program alive.
  // A mail the relay could not send yet waits on the disk for the next run.
  std::unique_lock<std::mutex> g(m);
  // Example: with sendTimeoutSeconds 10 the wait is 25 s; the result is ignored and the program is
  // ended either way.
  waitSent(g, std::chrono::seconds(2 * f.settings.sendTimeoutSeconds + 5));
  g.unlock();
  if (f.terminate) f.terminate();
}

std::string CrashReporter::report(std::exception_ptr e, const std::string& where) {
  std::string cls = "unknown", message;
  if (e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      // typeid of the caught reference gives the dynamic type, so a derived exception is named by
      // its own class.
      cls = demangle(typeid(x).name());
      message = x.what();
    } catch (const std::string& x) {
      cls = "std::string", message = x;
    } catch (const char* x) {
      cls = "const char*", message = x ? x : "";
    } catch (...) {
      // For other types only the class can be learned, from the exception being handled; the
      // message stays empty.
      auto* t = abi::__cxa_current_exception_type();
      cls = t ? demangle(t->name()) : "unknown";
    }
  }
  // A null exception pointer files a report with class "unknown" and no message.
  return d_->fileGuarded(cls, message, where, stackTrace());
}

std::string CrashReporter::reportProblem(const std::string& cls, const std::string& message, const std::string& where) {
  return d_->fileGuarded(cls, message, where, stackTrace());
}

void CrashReporter::setNotifyHook(CrashNotifyHook hook) {
  std::lock_guard<std::mutex> g(d_->m);
  // Hooks set here take effect from the next filing, since beginFiling copies them.
  d_->notify = std::move(hook);
}
void CrashReporter::setCustomWebFieldsHook(CrashWebFieldsHook hook) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->webFields = std::move(hook);
}
void CrashReporter::setLogHook(std::function<void(const std::string&)> log) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->log = std::move(log);
}
void CrashReporter::setAttachmentsProvider(std::function<std::vector<std::string>()> provider) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->attachments = std::move(provider);
}
void CrashReporter::setScreenshotProvider(std::function<std::vector<uint8_t>()> provider) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->screenshot = std::move(provider);
}
void CrashReporter::setTerminateAction(std::function<void()> terminate) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->terminate = std::move(terminate);
}
void CrashReporter::addSecret(const std::string& secret) {
  std::lock_guard<std::mutex> g(d_->m);
  // Empty secrets are ignored; ones shorter than kMinSecret are kept but redact skips them.
  if (!secret.empty()) d_->extraSecrets.push_back(secret);
}

void CrashReporter::heartbeat() {
  // Meant to be called from the GUI thread's loop: it records both the time and that thread for
  // hang stacks.
  d_->lastBeat = clock().monotonicMs();
  d_->guiThread = pthread_self();
  d_->guiKnown = true;
}

void CrashReporter::setActivitySource(std::function<int64_t()> lastActivityMs) {
  std::lock_guard<std::mutex> g(d_->m);
  // When set, this source is used instead of the heartbeat time; a negative value means not
  // started.
  d_->activity = std::move(lastActivityMs);
}

bool CrashReporter::checkHang() {
  std::function<int64_t()> source;
  {
    std::lock_guard<std::mutex> g(d_->m);
    source = d_->activity;
  }
  int64_t last = -1;
  try {
    // A throwing source skips this check.
    last = source ? source() : d_->lastBeat.load();
  } catch (...) {
    return false;
  }
  if (last < 0) return false;  // the loop has not run yet: start-up is not a hang
  const int hangSeconds = CrashSettings::current().hangSeconds;
  const int64_t quiet = clock().monotonicMs() - last;
  {
    std::lock_guard<std::mutex> g(d_->m);
    // Example: hangSeconds 10, last activity at 5000 ms, now 17000 ms gives quiet 12000 and a
    // report of "12 s"; the next polls see the same last and file nothing more.
    if (quiet < int64_t(hangSeconds) * 1000 || d_->reportedHang == last) return false;
    d_->reportedHang = last;
  }
  // The watchdog's own stack says nothing; the GUI thread's shows where it hangs.
  std::string stack;
  if (d_->guiKnown) stack = stackTraceOf(d_->guiThread.load(), 500);
  stack = stack.empty() ? "(GUI thread stack not available)\n" : "GUI thread:\n" + stack;
  // The return value is true once a report was attempted, even if filing it failed.
  d_->fileGuarded("th::HangDetected",
                  "Application hang: the GUI thread has not responded for " + std::to_string(quiet / 1000) + " s",
                  "hang watchdog", stack);
  return true;
}

void CrashReporter::startHangWatchdog(int64_t pollMs) {
  // Starting again replaces a running watchdog instead of leaving two.
  stopHangWatchdog();
  {
    std::lock_guard<std::mutex> g(d_->wm);
    d_->watchdogStop = false;
  }
  // pollMs is raised to at least 1 ms.
  const auto step = std::chrono::milliseconds(std::max<int64_t>(1, pollMs));
  d_->watchdog = std::thread([this, step] {
    pthread_setname_np(pthread_self(), "hang watchdog");
    std::unique_lock<std::mutex> g(d_->wm);
    // wait_for returns false on each timeout, which runs a check; it returns true once the stop
    // flag is set.
    while (!d_->wcv.wait_for(g, step, [&] { return d_->watchdogStop; })) {
      // wm is released during the check so stopHangWatchdog can set the flag and not wait behind a
      // slow report.
      g.unlock();
      checkHang();
      g.lock();
    }
  });
}

void CrashReporter::stopHangWatchdog() {
  {
    std::lock_guard<std::mutex> g(d_->wm);
    d_->watchdogStop = true;
  }
  d_->wcv.notify_all();
  // When no watchdog runs, only the flag is set.
  if (d_->watchdog.joinable()) d_->watchdog.join();
}

bool CrashReporter::flush(int64_t timeoutMs) {
  std::unique_lock<std::mutex> g(d_->m);
  // A negative timeout is treated as zero.
  return d_->waitSent(g, std::chrono::milliseconds(std::max<int64_t>(0, timeoutMs)));
}

std::vector<std::string> CrashReporter::storedReports() const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->stored;
}

CrashReporter& crashReporter() {
  // Allocated and never deleted, so its destructor and thread join do not run at process exit.
  static CrashReporter* r = new CrashReporter;
  return *r;
}

namespace {
// Never destroyed: a detached thread may still be finishing while the process exits.
struct ReportingThreads {
  std::mutex m;
  std::condition_variable done;
  int running = 0;
};
ReportingThreads& reportingThreads() {
  static ReportingThreads* t = new ReportingThreads;
  return *t;
}
}  // namespace

bool waitForReportingThreads(int timeoutMs) {
  ReportingThreads& t = reportingThreads();
  std::unique_lock<std::mutex> g(t.m);
  // Returns true once no reporting thread is running, false if the time runs out first.
  return t.done.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return t.running == 0; });
}

void startReportingThread(const std::string& name, std::function<void()> body, CrashReporter& reporter) {
  {
    std::lock_guard<std::mutex> g(reportingThreads().m);
    // The count rises before the thread starts, so a waiter cannot miss it.
    ++reportingThreads().running;
  }
  std::thread([name, body = std::move(body), &reporter] {
    struct Done {
      // The destructor lowers the count even when reporting the exception throws.
      ~Done() {
        ReportingThreads& t = reportingThreads();
        std::lock_guard<std::mutex> g(t.m);
        --t.running;
        t.done.notify_all();
      }
    } done;
    // Thread names are limited to 15 bytes; the full name goes with the report.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    try {
      body();
    } catch (...) {
      // The reporter is held by reference, so it must outlive every thread started with it.
      reporter.report(std::current_exception(), "thread " + name);
    }
  }).detach();
}

}  // namespace th
