#pragma once
// TPack, the scoop-line packing screen: the operators of the line by role, the SKU being packed with
// its targets, three scoop captions, tare-offset markers of six scales, advice texts, a three-digit
// code panel, and a test feed of made-up scale readings. It reads no scale of its own.
#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "host/Host.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"

// The form while it is made: its slot among the forms in front of the punch screen (host/Host.h).
extern th::Form* Pack;

class TPack : public th::Form {
 public:
  TPack();
  ~TPack() override;

  void FormCreate();
  void FormShow();
  void FormHide();
  void FormKeyDown(uint16_t& key, th::ShiftState shift);
  void Timer1Timer();
  void txtClockClick();
  void Label1Click();
  void Scale3Click();
  void TotalStatsClick();

  // A non-empty text of digits, "." and "-" with at most one of each.
  static bool IsNumberText(const std::string& text);

  // The packing line (program parameter 1): "26" to "29"; 0 for anything else.
  int line() const { return FLine; }
  // The operator's activity of a role on this line (800 + 10 x (line - 25) + role); 0 off the lines.
  int roleActivity(int role) const;

  // States of the code panel.
  enum ChoicesState { ChoicesClosed = 0, ChoicesToOpen = 1, ChoicesOpen = 2, ChoicesToClose = 3 };
  // Roles by their number in the activity code.
  enum Role { Trimmer1 = 1, Trimmer2 = 2, Scaler = 3, Bagger = 4, Closer = 5 };
  static constexpr int ScoopCount = 54;
  // The test feed: every ninth reading is the scales at rest.
  static constexpr int FeedCycle = 8;

  ChoicesState FChoices = ChoicesClosed;
  int FSku = 0;                              // the SKU chosen, its targets shown; 0 before one is
  std::array<int, 3> FScoops{1, 2, 3};       // the numbers Scoop1 to Scoop3 show
  std::array<int, Closer + 1> FOperators{};  // the worker shown in each role; 0 for nobody
  bool FFeedRunning = false;                 // the test feed makes up readings
  // The tare of an offset marker (Offset1 to Offset6); 0 while it is off.
  int tare(int offset) const { return FTares[static_cast<std::size_t>(offset - 1)]; }
  // What scale `number` (1 to 6, as Scale1 to Scale6) shows, kept as the value its offset takes
  // its tare from; the label shows it.
  void showScale(int number, const std::string& text);
  const std::string& scaleText(int number) const { return FScaleTexts[static_cast<std::size_t>(number - 1)]; }

  // --- components
  th::Label& User1 = component<th::Label>("User1");
  th::Label& User2 = component<th::Label>("User2");
  th::Label& User3 = component<th::Label>("User3");
  th::Label& User4 = component<th::Label>("User4");
  th::Label& User5 = component<th::Label>("User5");
  th::Label& Variety = component<th::Label>("Variety");
  th::Label& Targets = component<th::Label>("Targets");
  th::Panel& ChoicesInput = component<th::Panel>("ChoicesInput");
  th::Label& Scale1 = component<th::Label>("Scale1");
  th::Label& Scale2 = component<th::Label>("Scale2");
  th::Label& Scale3 = component<th::Label>("Scale3");
  th::Label& Scale4 = component<th::Label>("Scale4");
  th::Label& Scale5 = component<th::Label>("Scale5");
  th::Label& Scale6 = component<th::Label>("Scale6");
  th::Label& Scoop1 = component<th::Label>("Scoop1");
  th::Label& Scoop2 = component<th::Label>("Scoop2");
  th::Label& Scoop3 = component<th::Label>("Scoop3");
  th::Label& Offset1 = component<th::Label>("Offset1");
  th::Label& Offset2 = component<th::Label>("Offset2");
  th::Label& Offset3 = component<th::Label>("Offset3");
  th::Label& Offset4 = component<th::Label>("Offset4");
  th::Label& Offset5 = component<th::Label>("Offset5");
  th::Label& Offset6 = component<th::Label>("Offset6");
  th::Label& Advice = component<th::Label>("Advice");
  th::Label& previewadvice = component<th::Label>("previewadvice");
  th::Label& ScoopStats = component<th::Label>("ScoopStats");
  th::Label& BoxStats = component<th::Label>("BoxStats");
  th::Label& SKUStats = component<th::Label>("SKUStats");
  th::Label& TotalStats = component<th::Label>("TotalStats");
  th::Label& TotalSKUStats = component<th::Label>("TotalSKUStats");
  th::Label& StatHistory = component<th::Label>("StatHistory");
  th::Label& MinimumWeight = component<th::Label>("MinimumWeight");
  th::Label& MaximumWeight = component<th::Label>("MaximumWeight");
  th::Label& txtClock = component<th::Label>("txtClock");
  th::Label& txtTime = component<th::Label>("txtTime");
  // The test feed's caption and column ruler, shown while it runs.
  th::Label& FeedCaption = component<th::Label>("Label1");
  th::Label& FeedRuler = component<th::Label>("Label2");
  th::Label& TestString = component<th::Label>("TestString");
  th::Panel& Choices = component<th::Panel>("Choices");
  th::Image& ChoicesImage = component<th::Image>("ChoicesImage");
  th::Timer& ShowTimer = component<th::Timer>("Timer1");
  th::db::Query& SkuList = component<th::db::Query>("SDQuery1");
  th::db::Query& PackAdvice = component<th::db::Query>("SDQuery2");
  th::db::Query& RoleOperator = component<th::db::Query>("SDQuery3");
  static constexpr std::size_t RoleOperator_Activity = 4;

  // The scale history labels beside the postview scale: Scale5b..Scale5h and Scale5b1..Scale5h1.
  th::Label& history(int row, bool right) const;

 private:
  void handleKey(uint16_t key);
  void stepChoices();
  void slideChoicesIn();
  void slideChoicesOut();
  void actOnCode(const std::string& code);
  void toggleOffset(int number, th::Label& offset);
  th::Label& scaleLabel(int number) const;  // Scale1 to Scale6
  void showSku(int number);
  bool locateSku(int number);
  void showOperator(th::Label& user, int role, const std::string& nobody);
  void moveScoops(int by);
  void layOut();
  std::string feedString(const char* unit, int base, int spread1, int spread2, int spread3);
  int random(int below);

  int FLine = 0;
  int FClicks = 0;
  std::array<int, 6> FTares{};
  std::array<std::string, 6> FScaleTexts{"0", "0", "0", "0", "0", "0"};
  // What Variety shows: the code typed into the open panel, or the SKU chosen.
  std::string FVarietyText;
  void showVariety(const std::string& text);
  std::mt19937 FRandom{std::random_device{}()};
};

// The scoop-line screen global, typed; nullptr while a stand-in holds it.
TPack* packScreen();
// What the idle screen's "*" does last on a scoop-line terminal: stops the punch screen's
// inactivity timer and shows the scoop-line screen.
void ShowScoopLine();
