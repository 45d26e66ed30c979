// The simulated reader and the THF1 verifier: which fingers verify, what a capture reports and when.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/devices/Fingerprint.h"
#include "platform/ui/Application.h"

namespace th::dev {
namespace {

FingerprintTemplate padded(FingerprintTemplate t) {
  t.resize(MaxStoredTemplateBytes, 0);  // as a stored template is imported
  return t;
}

TEST(FingerprintVerify, TheSameFingerVerifiesWhereverItLiesAndNothingElseDoes) {
  TemplateVerifier v;
  const FingerprintTemplate enrolled = syntheticFinger(20011);
  struct Case {
    const char* name;
    FingerprintTemplate live;
    bool verified;
  };
  FingerprintTemplate turned = enrolled;
  for (size_t i = 5 + 2; i < turned.size(); i += 4) turned[i] = static_cast<uint8_t>(turned[i] + 40);
  const std::vector<Case> cases = {
      {"the same finger", enrolled, true},
      {"moved a little on the glass", shiftedFinger(enrolled, 5, -6), true},
      {"moved too far", shiftedFinger(enrolled, 12, 0), false},
      {"its ridges turned", turned, false},
      {"another finger", syntheticFinger(20012), false},
      {"not a THF1 template", FingerprintTemplate(400, 0x5A), false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(v.verify(padded(enrolled), c.live), c.verified);
  }
  // Another system's template in the store never verifies, even against itself.
  const FingerprintTemplate foreign(600, 0x11);
  EXPECT_FALSE(v.verify(padded(foreign), foreign));
  // Few minutiae are not enough to tell a finger.
  auto few = decodeTemplate(enrolled).value();
  few.resize(5);
  EXPECT_FALSE(v.verify(encodeTemplate(few), encodeTemplate(few)));
}

TEST(FingerprintVerify, TemplatesRoundTripAndFitTheStoredSize) {
  const FingerprintTemplate t = syntheticFinger(7);
  EXPECT_EQ(fromHex(toHex(t)), t);
  EXPECT_EQ(fromHex("5G"), std::nullopt);
  std::vector<Minutia> many(400, Minutia{10, 10, 0, 1});
  EXPECT_LE(encodeTemplate(many).size(), MaxStoredTemplateBytes);
  EXPECT_TRUE(decodeTemplate(encodeTemplate(many)).has_value());
}

TEST(SimulatedReader, ACaptureReportsQualitySampleAndTemplateOnceAndOnlyWhileRunning) {
  app().resetForTest();
  SimulatedFingerprintReader reader;
  EXPECT_NE(reader.createVerifier(), nullptr);
  std::vector<std::string> seen;
  FingerprintEvents ev;
  ev.onSampleQuality = [&](int q) { seen.push_back("quality " + std::to_string(q)); };
  ev.onSampleReady = [&](const FingerprintSample& s) {
    const auto p = s.picture(40, 30);
    seen.push_back("sample " + std::to_string(p.width) + "x" + std::to_string(p.height) + " " +
                   std::to_string(p.grey.size()));
  };
  ev.onDone = [&](const FingerprintTemplate& t) { seen.push_back("done " + std::to_string(t.size())); };
  ev.onError = [&](int code) { seen.push_back("error " + std::to_string(code)); };

  reader.deliver(0, syntheticFinger(1));  // no capture runs: the finger is not read
  app().processMessages();
  EXPECT_TRUE(seen.empty());

  reader.startCapture(ev);
  const FingerprintTemplate t = syntheticFinger(1);
  EXPECT_TRUE(reader.deliverLine("3 " + toHex(t)));
  EXPECT_TRUE(reader.deliverLine("0 " + toHex(t)));  // the capture has ended with the first
  app().processMessages();
  EXPECT_EQ(seen, (std::vector<std::string>{"quality 3", "sample 40x30 1200", "done " + std::to_string(t.size())}));
  EXPECT_FALSE(reader.capturing());

  seen.clear();
  reader.startCapture(ev);
  EXPECT_TRUE(reader.deliverLine("error 4"));
  for (const char* bad : {"", "x 00", "0 ABC", "0 00 00", "error", "error x"}) EXPECT_FALSE(reader.deliverLine(bad)) << bad;
  app().processMessages();
  EXPECT_EQ(seen, (std::vector<std::string>{"error 4"}));
  EXPECT_EQ(MissingFingerprintReader().createVerifier(), nullptr);
}

// The listener is a thread of its own: what it does is waited for (at most 5 s of real time), never
// timed.
template <class Done>
bool waitFor(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    app().processMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

bool isPipe(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// What the reader says on standard error, read while it runs.
struct StderrFile {
  std::string path;
  int saved = ::dup(2);
  explicit StderrFile(std::string p) : path(std::move(p)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrFile() {
    ::dup2(saved, 2);
    ::close(saved);
  }
  std::string text() const {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool has(const std::string& s) const { return text().find(s) != std::string::npos; }
};

// The demo's reader listens on a named pipe: a file standing in its place is not read, and a pipe
// removed while it runs is made again, so fingers written later still arrive.
TEST(SimulatedReader, ThePipeIsMadeAgainWhenItGoesAwayOrAFileStoodInItsPlace) {
  for (const bool fileFirst : {false, true}) {
    SCOPED_TRACE(fileFirst ? "a regular file first" : "the pipe removed");
    app().resetForTest();
    const std::string dir = std::filesystem::temp_directory_path() / ("th-fp-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string pipe = dir + "/fingerprint";
    if (fileFirst) std::ofstream(pipe) << "error 7\n";
    std::vector<int> errors;
    FingerprintEvents ev;
    ev.onError = [&](int code) { errors.push_back(code); };
    const auto finger = [&](const char* line) {
      int fd = -1;  // the pipe may be there a moment before the reader opened it
      ASSERT_TRUE(waitFor([&] { return (fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
      ASSERT_EQ(::write(fd, line, std::strlen(line)), static_cast<ssize_t>(std::strlen(line)));
      ::close(fd);
    };
    {
      StderrFile said(dir + ".stderr");
      SimulatedFingerprintReader reader(pipe);
      reader.startCapture(ev);
      reader.initialise();
      if (fileFirst) {
        ASSERT_TRUE(waitFor([&] { return said.has(pipe + " is not a pipe"); }));
      } else {
        ASSERT_TRUE(waitFor([&] { return isPipe(pipe); }));
        finger("error 4\n");
        ASSERT_TRUE(waitFor([&] { return errors.size() == 1; }));
        reader.startCapture(ev);
      }
      std::filesystem::remove(pipe);
      ASSERT_TRUE(waitFor([&] { return isPipe(pipe); })) << "made again";
      finger("error 5\n");
      ASSERT_TRUE(waitFor([&] { return !errors.empty() && errors.back() == 5; }));
      if (!fileFirst) {
        EXPECT_TRUE(said.has("the pipe " + pipe + " went away; making it again")) << said.text();
      }
    }
    EXPECT_EQ(errors, fileFirst ? std::vector<int>{5} : (std::vector<int>{4, 5})) << "a regular file is not read";
    std::filesystem::remove_all(dir);
    std::filesystem::remove(dir + ".stderr");
  }
}

}  // namespace
}  // namespace th::dev
