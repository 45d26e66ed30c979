/*
 * Drives CrashReporter end to end against loopback servers and a virtual clock. The fixture gives
 * each test its own temporary root with two log files and installs the clock and the program name.
 * It also builds a reporter whose hooks record log lines, count termination requests, and supply
 * those logs and a fake PNG as attachments. Tests install site settings, raise reports and flush,
 * then check what reached the SMTP sink, the HTTP tracker and the stored zip reports, unpacking
 * these with minizip and a small base64 decoder. TearDown drops the reporter before detaching the
 * clock and clearing the settings.
 */
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "platform/crash/CrashReporter.h"
#include "platform/crash/CrashSettings.h"
#include "platform/mail/Mail.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Settings.h"
#include "tests/platform/crash/Sinks.h"

using namespace th;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// minizip opens zips by path, so the bytes go through a temporary file named after the process id.
// The result maps each entry name to its content. It is empty when the bytes are not a readable
// zip, for example the empty string mailZip returns when no zip part exists.
Files unzipBytes(const std::string& zip) {
  std::string tmp = ::testing::TempDir() + "unzip-" + std::to_string(::getpid()) + ".zip";
  std::ofstream(tmp, std::ios::binary) << zip;
  Files out;
  unzFile uf = unzOpen64(tmp.c_str());
  if (!uf) return out;
  for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
    char name[512];
    unz_file_info64 info;
    unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    unzOpenCurrentFile(uf);
    // Sized from the entry's header so one read fills it; empty entries skip the read and map to
    // an empty string.
    std::string data(info.uncompressed_size, '\0');
    if (!data.empty()) unzReadCurrentFile(uf, data.data(), unsigned(data.size()));
    unzCloseCurrentFile(uf);
    out[name] = data;
  }
  unzClose(uf);
  fs::remove(tmp);
  return out;
}

Files unzipFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return unzipBytes(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// Shifts six bits per character into val. bits counts the undecoded bits above a full byte and
// starts at -8, so over four characters it reaches -2, 4, 2 and 0, emitting a byte at the second,
// third and fourth: three bytes per four characters. Characters outside the alphabet, such as '='
// padding and MIME line breaks, are skipped.
std::string unbase64(const std::string& s) {
  std::string out;
  int val = 0, bits = -8;
  for (unsigned char c : s) {
    int d = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+' ? 62 : c == '/' ? 63 : -1;
    if (d < 0) continue;
    val = (val << 6) | d;
    bits += 6;
    if (bits >= 0) {
      out += char((val >> bits) & 0xFF);
      bits -= 8;
    }
  }
  return out;
}

// The zip attachment of a MIME mail.
std::string mailZip(const std::string& data) {
  // Takes the first application/zip part, skips that part's headers up to the blank line, and
  // decodes everything up to the next boundary line.
  auto type = data.find("application/zip");
  if (type == std::string::npos) return "";
  auto start = data.find("\r\n\r\n", type);
  auto end = data.find("\r\n--", start);
  return unbase64(data.substr(start + 4, end - start - 4));
}

// Finds the first "Name: " at the very start of data or right after a CRLF, matching case exactly,
// and returns the rest of that line. For "Subject: Hi\r\n", at is 0 and then moves past the 9
// characters of "Subject: " to "Hi". An absent header gives an empty string.
std::string header(const std::string& data, const std::string& name) {
  auto at = data.find("\r\n" + name + ": ");
  if (data.rfind(name + ": ", 0) == 0) at = 0;
  else if (at == std::string::npos) return "";
  else at += 2;
  at += name.size() + 2;
  return data.substr(at, data.find("\r\n", at) - at);
}

// Begins with the 8-byte PNG signature; every check compares the screenshot.png entry with exactly
// these bytes.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "pretend-image-bytes";

class CrashReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep the roots of concurrent or repeated runs apart, and
    // remove_all clears leftovers first.
    root_ = fs::path(::testing::TempDir()) / ("crash-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "Tallyhorn/Logs/20261216");
    daily_ = (root_ / "Tallyhorn/Logs/20261216/Tallyhorn-101.log").string();
    main_ = (root_ / "Tallyhorn/Logs/20261216/Tallyhorn-101-Main.log").string();
    std::ofstream(daily_) << "[000 001]  2026-12-16-07:30:00.000  Initializing Tallyhorn\n";
    std::ofstream(main_) << "2026-12-16 07:30:00  [TALLYHORN STARTUP   ]  Tallyhorn/Linux\n";
    // Installed before the reporter is built, so all of the reporter's timestamps come from
    // clock_.
    setClock(&clock_);
    setCrashProgramName("Tallyhorn");
    reporter_ = std::make_unique<CrashReporter>();
    // Lines are appended under m_ because allLogs reads the same vector.
    reporter_->setLogHook([this](const std::string& l) {
      std::lock_guard<std::mutex> g(m_);
      logs_.push_back(l);
    });
    // Counting instead of ending lets tests assert whether the reporter asked to end the program.
    reporter_->setTerminateAction([this] { ++terminations_; });
    reporter_->setAttachmentsProvider([this] { return std::vector<std::string>{daily_, main_}; });
    reporter_->setScreenshotProvider([] { return std::vector<uint8_t>(kPng.begin(), kPng.end()); });
  }
  void TearDown() override {
    // The reporter goes first, while the clock and settings it may still use are in place;
    // clearing the settings then lets the next test start from none.
    reporter_.reset();
    setClock(nullptr);
    SiteSettings::install(nlohmann::json::object());
    fs::remove_all(root_);
  }

  // Puts the crash settings under "crashReports" beside "root", then merges in extra's top-level
  // keys, where update overwrites any key both share.
  void install(nlohmann::json crash, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json j = {{"root", root_.string()}, {"crashReports", crash}};
    j.update(extra);
    SiteSettings::install(j);
  }

  // The relay's site mail server on loopback.
  static nlohmann::json mailServer(int port) {
    return {{"mail", {{"server", "127.0.0.1"}, {"serverPort", port}, {"connectTimeoutMs", 2000}}}};
  }

  // Wraps the message in a std::runtime_error, so reports show that class, and returns the
  // identifier that report gives back.
  std::string raise(const std::string& message, const std::string& where = "TTHMain.FormKeyDown") {
    return reporter_->report(std::make_exception_ptr(std::runtime_error(message)), where);
  }

  Files storedReport(size_t i = 0) {
    auto stored = reporter_->storedReports();
    // An index past the end gives an empty map, so a following .at() throws and the test fails.
    return i < stored.size() ? unzipFile(stored[i]) : Files{};
  }

  std::string allLogs() {
    std::lock_guard<std::mutex> g(m_);
    std::string s;
    for (const auto& l : logs_) s += l + "\n";
    return s;
  }

  fs::path root_;
  std::string daily_, main_;
  // Starts at the minute that the stored file name in the first test is checked against.
  VirtualClock clock_{fromLocal(LocalTime{2026, 12, 16, 7, 30, 0, 0, 0})};
  std::unique_ptr<CrashReporter> reporter_;
  std::mutex m_;
  std::vector<std::string> logs_;
  std::atomic<int> terminations_{0};
};

}  // namespace

// The site's mail server as strict as a real one: STARTTLS with the site's own certificate (trusted
// through mail.caFile) and a full name after EHLO.
TEST_F(CrashReporterTest, ReportReachesMailAndTrackerWithTextLogsAndScreenshot) {
  loopback::SiteCertificate cert(root_.string());
  sink::Smtp smtp({cert.certFile, cert.keyFile, true, true, 0});
  sink::Http http;
  nlohmann::json mail = mailServer(smtp.port());
  mail["mail"]["caFile"] = cert.certFile;
  // The "PEL" row is what the notify hook's crashRoute("pelta") resolves to, matched regardless of
  // case; the token comes back as the tracker request's authorization header.
  install({{"sender", "tallyhorn@plant.example"},
           {"tracker", {{"url", http.url()}, {"token", "tracker-token-0042"}}},
           {"routing", {{"default", "support@example.com"},
                        {"rows", {{{"fragment", "PEL"}, {"to", "pelta@example.com"}}}}}}},
          mail);
  setCrashProgramVersion("7.2");
  // The hook sets the mail's header fields and text, while the envelope sender still comes from
  // "sender", as the check on mails[0].from shows.
  reporter_->setNotifyHook([](CrashReport& r) {
    r.smtpFrom = "\"Tallyhorn-PELTA\" <tallyhorn@plant.example>";
    r.smtpTo = crashRoute("pelta").to;
    r.smtpSubject = "PELTA-Tallyhorn-101  v7.2: " + r.exceptionClass + "/" + r.message;
    // Bare carriage returns serve as line breaks here; the tracker description is expected with
    // them turned into newlines.
    r.smtpMessage = "Error Tracker: " + r.id + "\rError Class:     " + r.exceptionClass + "\r\r";
  });
  reporter_->setCustomWebFieldsHook(
      [](const CrashReport&, std::map<std::string, std::string>& f) { f["BugAccount"] = "PELTA-101"; });

  const std::string id = raise("Test Exception Generated.");
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}"))) << id;
  ASSERT_TRUE(reporter_->flush(10000));
  // Exactly one log line, the mail delivery; the tracker post and the storing add none.
  EXPECT_EQ(allLogs(), "report " + id + ": mail to pelta@example.com delivered through 127.0.0.1:" +
                           std::to_string(smtp.port()) + "\n");

  // The same zip must reach the mail, the tracker and the disk; via names the copy that failed.
  auto check = [&](const Files& zip, const char* via) {
    ASSERT_TRUE(zip.count("report.txt")) << via;
    const std::string& text = zip.at("report.txt");
    EXPECT_NE(text.find("Report ID:       " + id), std::string::npos) << via;
    EXPECT_NE(text.find("Exception class: std::runtime_error"), std::string::npos) << via;
    EXPECT_NE(text.find("Message:         Test Exception Generated."), std::string::npos) << via;
    EXPECT_NE(text.find("Where:           TTHMain.FormKeyDown"), std::string::npos) << via;
    EXPECT_NE(text.find("Stack trace:\n  #0 "), std::string::npos) << via;
    EXPECT_EQ(zip.count("logs/Tallyhorn-101.log") ? zip.at("logs/Tallyhorn-101.log") : "",
              "[000 001]  2026-12-16-07:30:00.000  Initializing Tallyhorn\n")
        << via;
    EXPECT_EQ(zip.count("logs/Tallyhorn-101-Main.log") ? zip.at("logs/Tallyhorn-101-Main.log") : "",
              "2026-12-16 07:30:00  [TALLYHORN STARTUP   ]  Tallyhorn/Linux\n")
        << via;
    EXPECT_EQ(zip.count("screenshot.png") ? zip.at("screenshot.png") : "", kPng) << via;
  };

  auto mails = smtp.mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].from, "tallyhorn@plant.example");
  EXPECT_EQ(mails[0].to, std::vector<std::string>{"pelta@example.com"});
  EXPECT_EQ(header(mails[0].data, "Subject"), "PELTA-Tallyhorn-101  v7.2: std::runtime_error/Test Exception Generated.");
  EXPECT_EQ(header(mails[0].data, "From"), "\"Tallyhorn-PELTA\" <tallyhorn@plant.example>");
  // The Message-ID takes the domain of the configured sender.
  EXPECT_TRUE(std::regex_match(header(mails[0].data, "Message-ID"), std::regex("<[0-9a-f.]+@plant\\.example>")))
      << header(mails[0].data, "Message-ID");
  EXPECT_EQ(header(mails[0].data, "User-Agent"), "Tallyhorn/7.2");
  EXPECT_TRUE(mails[0].tls);
  check(unzipBytes(mailZip(mails[0].data)), "mail");

  auto requests = http.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/rest/issues");
  EXPECT_EQ(requests[0].headers["authorization"], "tracker-token-0042");
  auto issue = nlohmann::json::parse(requests[0].body);
  EXPECT_EQ(issue["project"]["name"], "Tallyhorn");
  EXPECT_EQ(issue["category"]["name"], "General");
  std::map<std::string, std::string> fields;
  // Flattens custom_fields, each an object with field.name and value, into a name-to-value map.
  for (const auto& f : issue["custom_fields"]) fields[f["field"]["name"]] = f["value"];
  EXPECT_EQ(fields["BugID"], id);
  // 1 because this is the first report this reporter files.
  EXPECT_EQ(fields["BugCount"], "1");
  EXPECT_EQ(fields["BugAccount"], "PELTA-101");
  EXPECT_EQ(requests[0].headers["user-agent"], "Tallyhorn/7.2");
  // A web page shows a bare carriage return as no line end at all.
  EXPECT_EQ(issue["description"], "Error Tracker: " + id + "\nError Class:     std::runtime_error\n\n");
  // The tracker gets the zip base64-encoded as the first entry of files.
  check(unzipBytes(unbase64(issue["files"][0]["content"])), "tracker");

  // Stored under the identifier, the computer and the date in the default folder of the system.
  auto stored = reporter_->storedReports();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(fs::path(stored[0]).parent_path(), root_ / "Pelta_Error_Logs");
  EXPECT_EQ(fs::path(stored[0]).filename().string().rfind(id + "_", 0), 0u);
  // The timestamp in the file name comes from the virtual clock, down to the minute.
  EXPECT_NE(stored[0].find("_20261216-0730"), std::string::npos);
  check(storedReport(), "stored");
  // A single report must not ask the program to end.
  EXPECT_EQ(terminations_, 0);
}

TEST(CrashRoute, LastMatchingFragmentWinsElseDefault) {
  // Settings are installed directly because this test has no fixture; the VEL row lacks "to" and
  // is the one problem counted below.
  SiteSettings::install({{"crashReports",
                          {{"routing",
                            {{"default", "all@example.com"},
                             {"project", "Tallyhorn"},
                             {"rows",
                              {{{"fragment", "PEL"}, {"to", "pel@example.com"}},
                               {{"fragment", "ELTA"}, {"to", "elta@example.com"}, {"project", "Greenhouse"}},
                               {{"fragment", "VEL"}},  // malformed: left out
                               {{"fragment", "ORA"}, {"to", "ora@example.com"}}}}}}}}});
  // Rows without their own project take the routing-wide one. A site that matches no usable row
  // gets the default address; VELMA is one, since its VEL row is dropped.
  struct Case { const char* site; const char* to; const char* project; } cases[] = {
      {"PELTA", "elta@example.com", "Greenhouse"},  // matches PEL and ELTA: the later row
      {"pelican", "pel@example.com", "Tallyhorn"},  // compared upper-cased
      {"VELMA", "all@example.com", "Tallyhorn"},
      {"", "all@example.com", "Tallyhorn"},
      {"ORAPEL", "ora@example.com", "Tallyhorn"},   // table order decides, not the position in the code
  };
  for (const auto& c : cases) {
    auto r = crashRoute(c.site);
    EXPECT_EQ(r.to, c.to) << c.site;
    EXPECT_EQ(r.project, c.project) << c.site;
  }
  EXPECT_EQ(CrashSettings::current().problems.size(), 1u);
  // Resets the settings itself since there is no TearDown here.
  SiteSettings::install(nlohmann::json::object());
}

TEST_F(CrashReporterTest, EveryReportGetsItsOwnEightDigitIdentifier) {
  install(nlohmann::json::object());
  std::set<std::string> ids;
  for (int i = 0; i < 20; ++i) {
    std::string id = raise("NORMAL: Tallyhorn Week Name NOT CONFIGURED");
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}"))) << id;
    ids.insert(id);
    clock_.advance(11 * 60 * 1000);  // keep clear of the auto-crash rule
  }
  EXPECT_EQ(ids.size(), 20u);
  EXPECT_EQ(reporter_->storedReports().size(), 20u);
  // The twentieth stored report counts all twenty occurrences, so the count spans the run despite
  // the gaps; index 19 relies on storedReports listing reports in the order they were filed.
  EXPECT_NE(storedReport(19).at("report.txt").find("Occurrences:     20 in this run"), std::string::npos);
}

TEST_F(CrashReporterTest, AutoTerminationCountsErrorsWithinTenMinutes) {
  install({{"autoCrashNumber", 2}});
  // With autoCrashNumber 2, a report less than ten minutes after the previous one makes the
  // reporter ask to end the program; exactly ten minutes apart does not count, as the spread-out
  // case shows.
  struct Case {
    const char* what;
    std::vector<int64_t> gapsMs;  // before each report after the first
    int excessiveAt;              // index of an "Excessive Failures" report, -1 none
    int endsAfter;                // reports filed when the program ends, 0 never
  } cases[] = {
      {"two within 10 minutes", {9 * 60000 + 59000}, -1, 2},
      {"spread out", {10 * 60000, 10 * 60000 + 1, 10 * 60000}, -1, 0},
      {"the third is near the second", {10 * 60000, 60000}, -1, 3},
      {"excessive failures end at once", {}, 0, 1},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh reporter so counts do not carry over, and the hour added at the end
    // keeps the cases apart on the clock too.
    setCrashProgramName("Tallyhorn");
    reporter_ = std::make_unique<CrashReporter>();
    int filed = 0, endedAt = 0;
    // endedAt records how many reports were filed when the end was requested; it stays 0 if no end
    // came, and once set the loop stops raising.
    reporter_->setTerminateAction([&] { endedAt = filed; });
    reporter_->setLogHook([](const std::string&) {});
    reporter_->setNotifyHook([&](CrashReport& r) {
      ++filed;
      // Lowering this report's autoCrashNumber to 1 makes the report itself end the program.
      if (r.message.rfind("Excessive Failures", 0) == 0) r.autoCrashNumber = 1;
    });
    for (size_t i = 0; i <= c.gapsMs.size(); ++i) {
      if (i > 0) clock_.advance(c.gapsMs[i - 1]);
      raise(int(i) == c.excessiveAt ? "Excessive Failures: ERR-S02" : "Test Exception Generated.");
      if (endedAt) break;
    }
    EXPECT_EQ(endedAt, c.endsAfter) << c.what;
    clock_.advance(3600 * 1000);
  }
}

// The report that ends the program is stored and delivered before the end.
TEST_F(CrashReporterTest, LastReportIsDeliveredBeforeTheProgramEnds) {
  sink::Smtp smtp;
  install({{"sender", "t@example.com"}, {"routing", {{"default", "support@example.com"}}}}, mailServer(smtp.port()));
  size_t mailsAtEnd = 99, storedAtEnd = 99;
  // Snapshots mail and storage at the moment of the end request; 99 means the action never ran.
  reporter_->setTerminateAction([&] {
    mailsAtEnd = smtp.mails().size();
    storedAtEnd = reporter_->storedReports().size();
  });
  reporter_->setNotifyHook([](CrashReport& r) { r.autoCrashNumber = 1; });
  // No flush here, so the counts show that delivery and storing finished before the terminate
  // action ran.
  raise("Excessive Failures: ERR-P04A");
  EXPECT_EQ(mailsAtEnd, 1u);
  EXPECT_EQ(storedAtEnd, 1u);
}

// A greylisting server's 450 is "later": the report's mail waits on the terminal's disk and arrives
// once at the next try.
TEST_F(CrashReporterTest, AGreylistedReportMailArrivesOnceAtItsNextTry) {
  sink::Smtp smtp({"", "", false, true, 1});
  install({{"sender", "t@example.com"}, {"routing", {{"default", "support@example.com"}}}}, mailServer(smtp.port()));
  const std::string id = raise("Test Exception Generated.");
  ASSERT_TRUE(reporter_->flush(10000));
  EXPECT_TRUE(smtp.mails().empty());
  EXPECT_NE(allLogs().find("report " + id + ": mail to support@example.com held for another try in 1 min: "),
            std::string::npos)
      << allLogs();
  size_t copies = 0;  // each beside its lock
  for (const auto& f : fs::directory_iterator(root_ / "Tallyhorn/Mail")) copies += f.path().extension() == ".json";
  EXPECT_EQ(copies, 1u);
  // relay() is cast to SmtpRelay to reach retryHeldNow, which retries held mail without waiting
  // out the minute.
  static_cast<mail::SmtpRelay&>(mail::relay()).retryHeldNow();  // its minute has passed
  ASSERT_TRUE(reporter_->flush(10000));
  auto mails = smtp.mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mailZip(mails[0].data).empty(), false);
  // Delivery removes the held copy and its lock from the Mail folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "Tallyhorn/Mail"), fs::directory_iterator()), 0);
}

TEST_F(CrashReporterTest, HangIsReportedOncePerHang) {
  install({{"autoCrashNumber", 100}});
  std::vector<std::string> messages;
  reporter_->setNotifyHook([&](CrashReport& r) { messages.push_back(r.exceptionClass + "/" + r.message); });
  // No report before the first heartbeat, however long the wait.
  EXPECT_FALSE(reporter_->checkHang());  // before the loop's first beat
  clock_.advance(500000);
  EXPECT_FALSE(reporter_->checkHang());
  reporter_->heartbeat();
  // A hang needs 180000 ms since the last beat: 179999 is not enough, one more millisecond is.
  clock_.advance(179999);
  EXPECT_FALSE(reporter_->checkHang());
  clock_.advance(1);
  EXPECT_TRUE(reporter_->checkHang());
  clock_.advance(600000);
  EXPECT_FALSE(reporter_->checkHang());  // still the same hang
  reporter_->heartbeat();
  clock_.advance(100000);
  // A new beat restarts the count, and 100000 plus 80000 reaches 180000 again.
  EXPECT_FALSE(reporter_->checkHang());
  clock_.advance(80000);
  EXPECT_TRUE(reporter_->checkHang());
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "th::HangDetected/Application hang: the GUI thread has not responded for 180 s");
  EXPECT_NE(storedReport(0).at("report.txt").find("Where:           hang watchdog"), std::string::npos);

  // The loop's own activity time may stand in for the beat.
  int64_t lastActivity = clock_.monotonicMs();
  // No heartbeat has come since the second hang, so a report here can only come from the activity
  // time, which starts a new 180 s count.
  reporter_->setActivitySource([&] { return lastActivity; });
  clock_.advance(180000);
  EXPECT_TRUE(reporter_->checkHang());
  EXPECT_EQ(messages.size(), 3u);
}

TEST_F(CrashReporterTest, WatchdogThreadNoticesHangWithoutRealWait) {
  install({{"autoCrashNumber", 100}});
  std::mutex m;
  std::condition_variable cv;
  std::string reportedOn;
  reporter_->setNotifyHook([&](CrashReport& r) {
    std::lock_guard<std::mutex> g(m);
    reportedOn = r.threadName;
    cv.notify_all();
  });
  reporter_->heartbeat();
  // The watchdog runs on its own thread; the test only moves the virtual clock past 180 s and then
  // waits up to 10 real seconds for the hook.
  reporter_->startHangWatchdog(1);
  clock_.advance(181000);
  std::unique_lock<std::mutex> g(m);
  EXPECT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return !reportedOn.empty(); }));
  EXPECT_EQ(reportedOn, "hang watchdog");
  g.unlock();
  reporter_->stopHangWatchdog();
  // The report shows where the GUI thread (this test's thread, waiting above) was.
  std::string text = storedReport(0)["report.txt"];
  EXPECT_NE(text.find("GUI thread:\n"), std::string::npos) << text;
  // The test body's function name contains the test name, so finding it shows the stack was taken
  // from this thread.
  EXPECT_NE(text.find("WatchdogThreadNoticesHangWithoutRealWait"), std::string::npos) << text;
}

TEST_F(CrashReporterTest, WarningThreadReportsUnderItsName) {
  install(nlohmann::json::object());
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  CrashReport seen;
  reporter_->setNotifyHook([&](CrashReport& r) {
    std::lock_guard<std::mutex> g(m);
    seen = r;
    done = true;
    cv.notify_all();
  });
  // Runs the lambda on a thread with this name and files the exception it throws through the given
  // reporter.
  startReportingThread("Missing Punch-In Scope",
                       [] { throw std::runtime_error("STARTUP: Tallyhorn Punch-In Scope NOT CONFIGURED"); }, *reporter_);
  std::unique_lock<std::mutex> g(m);
  ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return done; }));
  EXPECT_EQ(seen.where, "thread Missing Punch-In Scope");
  EXPECT_EQ(seen.threadName, "Missing Punch-I");  // the system keeps 15 characters
  EXPECT_FALSE(seen.guiThread);
  EXPECT_EQ(seen.message, "STARTUP: Tallyhorn Punch-In Scope NOT CONFIGURED");
  g.unlock();
  // Waits for the report's outstanding work before TearDown resets the reporter.
  reporter_->flush(10000);
}

TEST_F(CrashReporterTest, HookDecidesWhatIsFiledAndItsFailureDoesNotLoseTheReport) {
  sink::Http http;
  install({{"tracker", {{"url", http.url()}}}, {"autoCrashNumber", 100}});
  reporter_->setNotifyHook([](CrashReport& r) {
    // handle = false drops the report entirely, send = false stores it without delivery, and a
    // hook that throws still leaves its report to be stored and sent.
    if (r.message == "ignore") r.handle = false;
    if (r.message == "keep") r.send = false;
    if (r.message == "throw") throw std::logic_error("hook broke");
  });
  raise("ignore");
  EXPECT_TRUE(reporter_->storedReports().empty());
  raise("keep");
  raise("throw");
  reporter_->flush(10000);
  // "keep" and "throw" are stored, and only "throw" reaches the tracker.
  EXPECT_EQ(reporter_->storedReports().size(), 2u);
  ASSERT_EQ(http.requests().size(), 1u);
  EXPECT_NE(http.requests()[0].body.find("throw"), std::string::npos);
  EXPECT_NE(allLogs().find("notify hook failed: hook broke"), std::string::npos);
}

TEST_F(CrashReporterTest, SecretsNeverReachReportLogOrTracker) {
  sink::Smtp smtp;
  sink::Http http;
  nlohmann::json extra = mailServer(smtp.port());
  extra["mail"]["user"] = "clock";
  extra["mail"]["password"] = "MailPass#77";
  // Every password and token configured here, plus the one passed to addSecret, must be masked
  // wherever it would appear.
  extra["credentials"] = {{{"key", "*"}, {"user", "clock"}, {"password", "db2Secret9"}}};
  install({{"sender", "t@example.com"},
           {"tracker", {{"url", http.url()}, {"token", "TokenABCD1234"}}},
           {"routing", {{"default", "support@example.com"}}}},
          extra);
  reporter_->addSecret("Supervisor4711");
  // Puts a password into an attached log, so the attachments are checked too.
  std::ofstream(daily_, std::ios::app) << "connect DSN=PELTA;UID=clock;PWD=db2Secret9\n";
  // A subject set by the hook with the tracker token must not carry it into the report, the
  // tracker body or the log.
  reporter_->setNotifyHook([](CrashReport& r) { r.smtpSubject = "subject with TokenABCD1234"; });
  raise("SQL1403N login failed PWD=db2Secret9 MailPass#77 Supervisor4711");
  ASSERT_TRUE(reporter_->flush(10000));

  std::string everything;
  for (const auto& [name, data] : storedReport()) everything += data;
  for (const auto& r : http.requests()) everything += r.body;
  everything += allLogs();
  // The password after PWD= is replaced by ****.
  EXPECT_NE(everything.find("SQL1403N login failed PWD=****"), std::string::npos);
  for (const char* secret : {"db2Secret9", "MailPass#77", "TokenABCD1234", "Supervisor4711"})
    EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
  // Credentials are never offered to a server without TLS: the plain sink gets no mail.
  EXPECT_TRUE(smtp.mails().empty());
  EXPECT_NE(allLogs().find(": mail to support@example.com held for another try"), std::string::npos) << allLogs();
}

TEST_F(CrashReporterTest, UnreachableServersAreLoggedNotThrown) {
  int closedPort;
  { sink::Http gone; closedPort = gone.port(); }
  install({{"sender", "t@example.com"},
           {"tracker", {{"url", "http://127.0.0.1:" + std::to_string(closedPort) + "/x"}}},
           {"routing", {{"default", "support@example.com"}}},
           {"folder", "C:\\Reports\\Here"}},
          mailServer(closedPort));
  std::string id = raise("Test Exception Generated.");
  ASSERT_TRUE(reporter_->flush(10000));
  EXPECT_NE(allLogs().find("report " + id + ": mail to support@example.com held for another try in 1 min"),
            std::string::npos)
      << allLogs();
  EXPECT_NE(allLogs().find("report " + id + " not delivered: tracker"), std::string::npos);
  ASSERT_EQ(reporter_->storedReports().size(), 1u);
  // The Windows-style folder loses its drive and backslashes and lands under root as Reports/Here.
  EXPECT_EQ(fs::path(reporter_->storedReports()[0]).parent_path(), root_ / "Reports/Here");
}
