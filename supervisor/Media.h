#pragma once
// TTHMediaPlayer, the training media screen: a notice strip with the title, number, file name and last
// change of a KWX2.MEDIAFILES entry for five seconds, then a black screen waiting for a return key.
// It plays nothing; its player keys are accepted without effect.
#include <cstdint>
#include <string>

#include "host/Host.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"

// The form while it is made: its slot among the forms in front of the punch screen (host/Host.h).
extern th::Form* THMediaPlayer;

class TTHMediaPlayer : public th::Form {
 public:
  TTHMediaPlayer();
  ~TTHMediaPlayer() override;

  void FormCreate();
  void FormShow();
  void FormKeyDown(uint16_t& key, th::ShiftState shift);
  void FormDestroy() {}
  void Timer1Timer();
  void Timer2Timer();

  // True while the notice runs: keys are ignored.
  bool busy() const { return FBusy; }

  // The notice's timing: the strip slides 5 pixels every 25 ms, stands 5 s, and the screen stays
  // busy 1 s after it has gone.
  static constexpr int SlideStep = 5;
  static constexpr int SlideStepMs = 25;
  static constexpr int NoticeMs = 5000;
  static constexpr int TailMs = 1000;
  static constexpr int StripDown = 100;  // NoticeStrip's top with the strip below the screen

  th::Panel& NoticeStrip = component<th::Panel>("Panel1");
  th::Panel& HelpPanel = component<th::Panel>("HelpPanel");
  th::Label& NoticeTitle = component<th::Label>("cxLabel5");
  th::Label& NoticeNumber = component<th::Label>("cxLabel3");
  th::Label& NoticeFile = component<th::Label>("cxLabel8");
  th::Label& NoticeChange = component<th::Label>("cxLabel6");
  th::Label& ReturnCaption = component<th::Label>("cxLabel62");
  th::Timer& NoticeStart = component<th::Timer>("Timer1");  // one shot after the show
  th::Timer& NoticeStep = component<th::Timer>("Timer2");   // each step of the slides and waits
  th::db::Query& MediaFile = component<th::db::Query>("SDQuery1");
  static constexpr std::size_t MediaFile_Number = 3;

 private:
  enum class Notice { Start, SlideIn, Stand, SlideOut, Tail };
  void schedule(Notice next, int ms);
  void returnToMenu();
  Notice FNotice = Notice::Start;
  bool FMediaRead = false;
  bool FBusy = false;  // from the show until the notice's tail has passed
};

// The supervisor menu's training item: the menu has written its repaint, its "Playing" box and the
// good tone; this logs the access, takes the media number from the item's RESPONSE into the view
// kind and shows the media screen. code: the three characters typed, "7" and two digits. An item
// that is not on the supervisor's menu or names no media number is refused (bad tone, the code
// back to its first two digits); false then.
bool OpenTrainingMedia(const std::string& code);
