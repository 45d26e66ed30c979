// The simulated reader and the THF1 verifier: which fingers verify, what a capture reports and when.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace th::dev
