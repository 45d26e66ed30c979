#pragma once
// A punch screen of just the components the painters reach (labels, slots, pictures, queries), built
// from a design made here, on a host with the bare embedded schema: the painters are tested without
// the rest of the punch screen. Queries hold what a test writes into them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "punch/paint/ScreenPainter.h"
#include "tests/support/host/HostTerminal.h"

namespace paint_test {

inline nlohmann::json label(const std::string& name, nlohmann::json extra = nlohmann::json::object()) {
  nlohmann::json j{{"name", name},
                   {"kind", "Label"},
                   {"parent", "Panel1"},
                   {"transparent", true},
                   {"visible", false},
                   {"caption", ""},
                   {"font", {{"name", "Tahoma"}, {"size", 12}, {"color", "clWhite"}}}};
  j.merge_patch(extra);
  return j;
}

inline nlohmann::json painterDesign(int W, int H) {
  using nlohmann::json;
  json c = json::array();
  c.push_back({{"name", "Panel1"}, {"kind", "Panel"}, {"align", "client"}, {"color", "clBlack"}});
  c.push_back(
      {{"name", "BackImageDisplay"}, {"kind", "Image"}, {"parent", "Panel1"}, {"align", "client"}, {"stretch", true}});
  const json bold = {{"font", {{"style", {"bold"}}}}};
  const json centred = {{"alignment", "center"}};
  auto merged = [](json a, const json& b) {
    a.merge_patch(b);
    return a;
  };
  for (const char* n : {"EmployeeNumber", "ActivityNumber", "Location", "ChooseChecklist", "Bin", "SKU", "Partial", "Quantity"})
    c.push_back(label(n, merged(bold, centred)));
  for (const char* n :
       {"ActivityText", "LocationText", "ChooseChecklistText", "BinText", "SKUText", "txtDate", "txtTime", "txtWeek"})
    c.push_back(label(n, {{"alignment", "right"}}));
  for (const char* n :
       {"ActivityDescription", "LocationDescription", "ChooseChecklistDescription", "BinDescription", "SKUDescription",
        "LastActivity1A", "LastActivity2A", "txtTallyhorn", "txtTallyworks", "txtVersion", "Checklist"})
    c.push_back(label(n));
  for (const char* n : {"PartialDescription", "QuantityDescription"}) c.push_back(label(n, bold));
  for (const char* n : {"LastActivity1", "LastActivity2"}) c.push_back(label(n, {{"font", {{"color", "clSilver"}}}}));
  for (const char* n : {"PasswordDisplay", "ThankYouInfo", "ChecklistName", "ChecklistAnswers"})
    c.push_back(label(n, merged(merged(bold, centred), {{"wordWrap", true}})));
  c.push_back(label("ChecklistQuestion", merged(centred, {{"wordWrap", true}})));
  c.push_back(label("PasswordText", merged(bold, centred)));
  c.push_back(label("txtStatus", merged(bold, centred)));
  c.push_back(label("BuzzerTime", centred));
  for (int n = 1; n <= 16; ++n) c.push_back(label("MemoLine" + std::to_string(n)));
  for (int n = 1; n <= 54; ++n) {
    char num[32], txt[32];
    std::snprintf(num, sizeof num, "Label%02dN", n);
    std::snprintf(txt, sizeof txt, "Label%02dT", n);
    c.push_back(label(num, {{"layout", "center"}}));
    c.push_back(label(txt, {{"layout", "center"}}));
  }
  c.push_back({{"name", "PaintBox1"}, {"kind", "PaintBox"}, {"width", W}, {"height", H}});
  c.push_back({{"name", "DEBUGPanel"}, {"kind", "Panel"}, {"visible", false}});
  for (const char* n : {"ImageBG", "GreenBG", "BlueBG", "RedBG", "GreenWideBG", "BlueWideBG", "RedWideBG", "PathLabel",
                        "DataEntry", "PathText2", "ActivityImage"})
    c.push_back({{"name", n}, {"kind", "Image"}, {"visible", false}});
  for (int n : {1, 2, 25, 26, 36, 37, 39, 42, 43, 44, 47, 48})
    c.push_back(
        {{"name", "SDQuery" + std::to_string(n)}, {"kind", "Query"}, {"lines", {"SELECT 1 FROM SYSIBM.SYSDUMMY1"}}});
  return json{{"width", W}, {"height", H}, {"color", "clBlack"}, {"borderStyle", "none"}, {"components", c}};
}

inline th::test::HostOptions bareHost() {
  th::test::HostOptions o;
  o.demo = false;
  return o;
}

// The test screen on a host, at a panel of W x H.
class PaintScreen {
 public:
  explicit PaintScreen(int W = 1024, int H = 768)
      : t(bareHost()),
        form(std::make_unique<th::Form>("PaintTest", painterDesign(W, H))),
        queries(*form),
        painter(*form, entry, state) {
    form->bindEvents();
  }
  ~PaintScreen() { form.reset(); }

  void resize(int W, int H) { form->setBounds(0, 0, W, H); }
  th::Label& label(const std::string& name) const { return form->component<th::Label>(name); }
  // Sets the query's lines and opens it through the host's runner, as a mode section does.
  void open(th::db::Query& q, const std::vector<std::string>& lines) {
    q.setLines(lines);
    t.host().RunQuery("ERR-TEST", q, RunType::OpenFirst);
  }
  // Changes of every control of the screen, by name.
  std::map<std::string, uint64_t> changes() const {
    std::map<std::string, uint64_t> out;
    for (const auto& c : form->components())
      if (auto* ctl = dynamic_cast<th::Control*>(c.get())) out[c->name()] = ctl->changes();
    return out;
  }
  std::string slot(int n, char kind) const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Label%02d%c", n, kind);
    return buf;
  }

  th::test::HostTerminal t;
  std::unique_ptr<th::Form> form;
  punch::Entry entry;              // the punch being made, as the keypad steps fill it
  punch::ScreenState state;        // what the screen shows beside it
  punch::ScreenQueries queries;  // the screen's queries by role, as the painter binds them
  punch::ScreenPainter painter;
};

}  // namespace paint_test
