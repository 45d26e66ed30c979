// Forms from design data: components, properties, events bound by handler name, and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"
#include "tests/support/Terminal.h"

namespace th {
namespace {

using nlohmann::json;

// The design used by most tests: a client-aligned panel holding a label and a hidden memo, a
// disabled 250 ms timer, and form and timer events named by handler.
json design() {
  return json::parse(R"({
    "form": "Sample", "caption": "Sample", "width": 640, "height": 480, "color": "clBlack",
    "borderStyle": "none", "windowState": "maximized", "keyPreview": true,
    "OnShow": "FormShow", "OnKeyDown": "FormKeyDown",
    "components": [
      {"name": "Panel1", "kind": "Panel", "align": "client", "color": [10, 20, 30]},
      {"name": "ClockMode", "kind": "Label", "parent": "Panel1", "left": 5, "top": 6, "width": 70, "height": 20,
       "caption": "MODE: Startup", "tag": 3, "transparent": true, "wordWrap": true, "alignment": "center",
       "font": {"name": "Tahoma", "size": 14, "style": ["bold"], "color": "clWhite"}},
      {"name": "Memo1", "kind": "Memo", "parent": "Panel1", "lines": ["a", "b"], "visible": false},
      {"name": "TimerSeconds", "kind": "Timer", "interval": 250, "enabled": false, "OnTimer": "TimerSecondsTimer"}
    ]})");
}

class SampleForm : public Form {
 public:
  // Handlers are registered by name before bindEvents runs. Binding a name that nobody registered
  // throws, as the binding test below shows.
  explicit SampleForm(const json& d = design()) : Form("Sample", d) {
    on("FormShow", [this] { log.push_back("show"); });
    // The handler is wrapped in KeyHandler, so it carries the key signature that OnKeyDown
    // expects.
    on("FormKeyDown", KeyHandler([this](uint16_t& key, ShiftState shift) {
         log.push_back("key " + std::to_string(key) + "/" + std::to_string(shift));
       }));
    on("TimerSecondsTimer", [this] { log.push_back("tick"); });
    bindEvents();
  }
  std::vector<std::string> log;
  // These member initialisers run after the Form base is built but before the constructor body.
  // component<T> throws if the name is missing or names another kind.
  Label& ClockMode = component<Label>("ClockMode");
  Timer& TimerSeconds = component<Timer>("TimerSeconds");
};

class Forms : public ::testing::Test {
 protected:
  // Drives the program's time and keyboard through pass, typeKey and typeDigits.
  test::Terminal term;
};

TEST_F(Forms, DesignBuildsComponentsWithTheirPropertiesAndEvents) {
  SampleForm f;
  EXPECT_EQ(f.ClockMode.caption(), "MODE: Startup");
  EXPECT_EQ(f.ClockMode.tag(), 3);
  EXPECT_EQ(f.ClockMode.font(), (Font{"Tahoma", 14, fsBold, clWhite}));
  EXPECT_EQ(f.ClockMode.alignment(), HAlign::Center);
  EXPECT_TRUE(f.ClockMode.transparent() && f.ClockMode.wordWrap());
  // Looking up "PANEL1" finds Panel1, showing that names ignore case.
  EXPECT_EQ(f.ClockMode.parent(), f.findComponent("PANEL1"));  // names ignore case
  EXPECT_EQ(f.component<Memo>("Memo1").lines(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(f.component<Memo>("Memo1").visible());
  EXPECT_EQ(f.TimerSeconds.interval(), 250);
  EXPECT_FALSE(f.TimerSeconds.enabled());
  EXPECT_EQ(f.color(), clBlack);
  EXPECT_TRUE(f.keyPreview());

  // Maximized: the form takes the screen and the client-aligned panel the form.
  f.show();
  EXPECT_EQ(f.log, (std::vector<std::string>{"show"}));
  EXPECT_EQ(f.bounds(), Rect::xywh(0, 0, 1024, 768));
  EXPECT_EQ(f.component<Panel>("Panel1").bounds(), Rect::xywh(0, 0, 1024, 768));

  f.TimerSeconds.setEnabled(true);
  // 500 ms at an interval of 250 gives exactly two ticks.
  term.pass(500);
  // Shift is logged as 1 by the key handler.
  term.typeKey(49, ssShift);
  EXPECT_EQ(f.log, (std::vector<std::string>{"show", "tick", "tick", "key 49/1"}));
}

TEST_F(Forms, TypedLookupThrowsForAMissingOrMistypedName) {
  SampleForm f;
  EXPECT_THROW(f.component<Label>("NoSuchLabel"), std::runtime_error);
  // The name exists but belongs to a Timer, so the typed lookup throws.
  EXPECT_THROW(f.component<Label>("TimerSeconds"), std::runtime_error);
  // findComponent does not throw and returns null for an unknown name.
  EXPECT_EQ(f.findComponent("NoSuchLabel"), nullptr);
}

TEST_F(Forms, LoaderRefusesWhatItDoesNotKnow) {
  struct Case {
    const char* what;
    const char* patch;  // JSON merge patch on the first label, or a whole component list
    const char* mentions;
  } cases[] = {
      {"unknown kind", R"({"components": [{"name": "X", "kind": "TcxGizmo"}]})", "TcxGizmo"},
      {"unknown property", R"({"components": [{"name": "X", "kind": "Label", "captoin": "a"}]})", "captoin"},
      {"unknown font key", R"({"components": [{"name": "X", "kind": "Label", "font": {"colour": "clRed"}}]})",
       "colour"},
      {"wrong type", R"({"components": [{"name": "X", "kind": "Label", "left": "10"}]})", "left"},
      {"unknown colour", R"({"components": [{"name": "X", "kind": "Label", "color": "clPink"}]})", "clPink"},
      {"parent designed later", R"({"components": [{"name": "X", "kind": "Label", "parent": "P"},
                                                   {"name": "P", "kind": "Panel"}]})", "parent"},
      {"label as parent", R"({"components": [{"name": "L", "kind": "Label"},
                                             {"name": "X", "kind": "Label", "parent": "L"}]})", "cannot hold"},
      {"same name twice", R"({"components": [{"name": "X", "kind": "Label"}, {"name": "x", "kind": "Panel"}]})",
       "twice"},
      {"unknown form property", R"({"kepPreview": true})", "kepPreview"},
  };
  for (const auto& c : cases) {
    // Each case patches an empty design. A merge patch replaces arrays whole, so "components"
    // becomes exactly the case's list.
    json d = json::parse(R"({"components": []})");
    d.merge_patch(json::parse(c.patch));
    try {
      Form f("Bad", d);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const std::runtime_error& e) {
      // The error text must name the offending item, so a user can find it in the design.
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST_F(Forms, BindingRefusesUnregisteredHandlersUnknownEventsAndWrongSignatures) {
  struct Case {
    const char* what;
    json component;
    const char* mentions;
  } cases[] = {
      {"handler nobody registered", {{"name", "T"}, {"kind", "Timer"}, {"OnTimer", "TTimer"}}, "TTimer"},
      {"event the kind lacks", {{"name", "T"}, {"kind", "Timer"}, {"OnClick", "Known"}}, "OnClick"},
      {"handler of another signature", {{"name", "M"}, {"kind", "Memo"}, {"OnKeyDown", "Known"}}, "signature"},
  };
  for (const auto& c : cases) {
    // The form holds only the case's component. "Known" is registered after construction, so every
    // failure here comes from bindEvents.
    Form f("Bad", json{{"components", json::array({c.component})}});
    // Takes no arguments, so it cannot bind to OnKeyDown in the third case.
    f.on("Known", [] {});
    try {
      f.bindEvents();
      ADD_FAILURE() << c.what << ": bound";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST_F(Forms, SettersReportAndCountOnlyRealChanges) {
  SampleForm f;
  Label& l = f.ClockMode;
  uint64_t before = l.changes();
  // Setting a value equal to the current one returns false and leaves changes() as it was.
  EXPECT_FALSE(l.setCaption("MODE: Startup"));
  EXPECT_FALSE(l.setFontSize(14));
  EXPECT_FALSE(l.setBounds(5, 6, 70, 20));
  EXPECT_EQ(l.changes(), before);
  EXPECT_TRUE(l.setCaption("MODE: Employee"));
  EXPECT_TRUE(l.setFontColor(clRed));
  // Each real change returns true and adds one to changes(), giving 3 in all.
  EXPECT_TRUE(l.setLeft(6));
  EXPECT_EQ(l.changes(), before + 3);
}

TEST_F(Forms, KeysGoToTheFrontFormAndHidingHandsTheFrontOn) {
  SampleForm a;
  json d2 = design();
  d2["form"] = "Sample";
  SampleForm b(d2);
  a.show();
  b.show();
  EXPECT_EQ(app().activeForm(), &b);
  // b is in front, so both digits go to it and are logged as key codes 97 and 98.
  term.typeDigits("12", true);
  a.bringToFront();
  term.typeKey(27);
  b.bringToFront();
  // Hiding b while it is in front hands the front to a, so the following Enter reaches a.
  b.hide();
  term.typeKey(13);
  EXPECT_EQ(b.log, (std::vector<std::string>{"show", "key 97/0", "key 98/0"}));
  EXPECT_EQ(a.log, (std::vector<std::string>{"show", "key 27/0", "key 13/0"}));
  // typeDigits refuses a non-digit character.
  EXPECT_THROW(term.typeDigits("1a"), std::invalid_argument);
}

TEST_F(Forms, KeyHandlerCanSwallowTheKeyBeforeTheActiveControl) {
  Form f("Keys", json::parse(R"({"keyPreview": true, "OnKeyDown": "FormKeyDown", "components": [
            {"name": "Memo1", "kind": "Memo", "OnKeyDown": "MemoKeyDown"}]})"));
  std::vector<int> memo;
  // With keyPreview on, the form's handler sees each key before the active control. Setting the
  // key to 0 stops Esc from reaching the memo.
  f.on("FormKeyDown", KeyHandler([](uint16_t& key, ShiftState) {
         if (key == 27) key = 0;
       }));
  f.on("MemoKeyDown", KeyHandler([&](uint16_t& key, ShiftState) { memo.push_back(key); }));
  f.bindEvents();
  f.setActiveControl(&f.component<Memo>("Memo1"));
  f.show();
  term.typeKey(27);
  term.typeKey(50);
  EXPECT_EQ(memo, (std::vector<int>{50}));
}

TEST_F(Forms, AClickGoesToTheFrontMostControlUnderThePointerAndOpacityStaysInRange) {
  Form f("Clicks", json::parse(R"({"width": 200, "height": 100, "alphaBlend": true, "alphaBlendValue": 40,
    "components": [
      {"name": "Back", "kind": "Image", "align": "client", "OnDblClick": "BackDblClick"},
      {"name": "Box", "kind": "Panel", "left": 10, "top": 10, "width": 80, "height": 50},
      {"name": "Hit", "kind": "Label", "parent": "Box", "left": 5, "top": 5, "width": 20, "height": 20,
       "OnClick": "HitClick"}]})"));
  std::vector<std::string> log;
  f.on("HitClick", [&] { log.push_back("hit"); });
  f.on("BackDblClick", [&] { log.push_back("back"); });
  f.bindEvents();
  // Hit lies at 15 to 35 within Box, since Box starts at 10, and it is chosen over Box and Back
  // because it is front-most.
  EXPECT_EQ(f.controlAt(20, 20)->name(), "Hit");
  EXPECT_EQ(f.controlAt(60, 20)->name(), "Box");
  EXPECT_EQ(f.controlAt(150, 80)->name(), "Back");
  f.controlAt(20, 20)->click();
  f.controlAt(150, 80)->dblClick();
  // Back has only a double-click handler, so a plain click logs nothing.
  f.controlAt(150, 80)->click();  // no click handler: nothing
  EXPECT_EQ(log, (std::vector<std::string>{"hit", "back"}));
  EXPECT_TRUE(f.alphaBlend());
  EXPECT_EQ(f.alphaBlendValue(), 40);
  // Values are clamped to 0 to 255 when set, but the loader rejects 256 outright.
  f.setAlphaBlendValue(300);
  EXPECT_EQ(f.alphaBlendValue(), 255);
  f.setAlphaBlendValue(-5);
  EXPECT_EQ(f.alphaBlendValue(), 0);
  EXPECT_THROW(Form("Bad", json::parse(R"({"alphaBlendValue": 256})")), std::runtime_error);
}

// A form that frees itself from its own key handler goes once that handling is over: its timers stop
// for good, OnDestroy runs (where the program clears the form's global), and the next form is in front.
TEST_F(Forms, CloseWithFreeDeletesTheFormAfterItsHandlerWithItsTimers) {
  Form* global = nullptr;
  Form back("Back", json{{"caption", "Back"}});
  back.bindEvents();
  back.show();
  std::vector<std::string> log;
  auto* f = new SampleForm();
  global = f;
  // Choosing CloseAction::Free makes close() release the form.
  f->on("FormClose", CloseHandler([](CloseAction& a) { a = CloseAction::Free; }));
  // The handler registered by name is fetched and assigned to onClose directly, without going
  // through bindEvents.
  f->onClose = f->handler<CloseHandler>("FormClose");
  f->onDestroy = [&] {
    log.push_back("destroy");
    global = nullptr;
  };
  f->onKeyDown = [&](uint16_t&, ShiftState) {
    // The form is released only after this handler returns, so global is still set here and
    // "destroy" is logged afterwards.
    f->close();
    log.push_back(global ? "still there in its handler" : "gone in its handler");
  };
  f->TimerSeconds.setEnabled(true);
  f->show();
  term.typeKey(27);
  EXPECT_EQ(log, (std::vector<std::string>{"still there in its handler", "destroy"}));
  EXPECT_EQ(global, nullptr);
  EXPECT_EQ(app().activeForm(), &back);
  // A timer left running on a freed form would tick here. None may, and no form named Sample may
  // remain.
  term.pass(1000);  // its timer left the loop with it
  for (Form* g : app().forms()) EXPECT_NE(g->name(), "Sample");
}

TEST_F(Forms, EveryEmbeddedFormLoads) {
  // Each embedded design must load. The only error allowed is an unknown component kind.
  ASSERT_FALSE(designedFormNames().empty());
  for (const auto& name : designedFormNames()) {
    // Kinds of other libraries (queries) may be missing in this test program; everything else loads.
    try {
      Form f(name);
    } catch (const std::runtime_error& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("unknown component kind"), std::string::npos) << name << ": " << what;
    }
  }
  Form demo("Demo");
  EXPECT_NE(demo.findComponent("Clock"), nullptr);
}

// The fixture registers the program's forms; a further source is consulted after them, and what no
// source holds fails naming the file.
TEST_F(Forms, DesignsAndPicturesComeFromTheRegisteredSources) {
  // The string is static because the source returns a string_view into it, which must stay valid
  // after the lambda returns.
  static const std::string probe =
      R"({"components": [{"name": "Tile", "kind": "Image", "picture": "pictures/Demo/GreenBand.png"}]})";
  // The source has a name, a reader that returns an empty view for paths it does not hold, and a
  // lister of the form names it provides.
  registerDesignSource(
      {"form_test", [](const std::string& path) { return path == "Probe.json" ? probe : std::string_view(); },
       [] { return std::vector<std::string>{"Probe"}; }});
  Form f("Probe");  // its picture is one of forms/
  EXPECT_GT(f.component<Image>("Tile").picture().width(), 0);
  // binary_search needs designedFormNames to be in sorted order, with the new name merged in.
  EXPECT_TRUE(std::ranges::binary_search(designedFormNames(), std::string("Probe")));

  struct Missing {
    std::function<void()> make;
    std::string message;
  };
  // Each message names the path that no registered source holds: a form name, a picture path used
  // as a form name, and a picture referenced by a design.
  const Missing cases[] = {
      {[] { Form("NoSuchForm"); }, "form NoSuchForm: no design forms/NoSuchForm.json in the program"},
      {[] { Form("pictures/Demo/GreenBand"); }, "no design forms/pictures/Demo/GreenBand.json in the program"},
      {[] { Form("Bad", json::parse(R"({"components": [{"name": "P", "kind": "Image", "picture": "x.png"}]})")); },
       "no file forms/x.png in the program"},
  };
  for (const auto& c : cases) {
    try {
      c.make();
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace th
