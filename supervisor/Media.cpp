// The training media screen and the menu item that opens it. The notice's slides and waits run on
// the form's timers, so the bells, the other timers and the punch screen's inactivity go on meanwhile.
#include "supervisor/Media.h"

#include <chrono>

#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"
#include "supervisor/Menu.h"
#include "supervisor/ViewSupport.h"

namespace {
bool beginsWith71(const std::string& s) { return s.rfind("71", 0) == 0; }

// The menu lookup a typed code names; -1, which no item has, for a code that is no number.
long long lookupOf(const std::string& code) {
  long long lookup = 0;
  return th::text::toWholeNumber(code, lookup) ? lookup : -1;
}
}  // namespace

bool OpenTrainingMedia(const std::string& code) {
  TEmployee& e = punchScreenFor("training media");
  TTHMain& host = *THMain;

  auto refuse = [&](const std::string& why) {
    host.LogEventQuiet("[SUP] Training item " + code + " refused: " + why);
    e.PlayBadTone();
    e.setMenuCode(code.substr(0, 2));
    e.DrawSuperElements();
    return false;
  };

  // The item is read afresh through the menu's own query, for the supervisor the menu is open for.
  const std::optional<supervisor::MenuItem> item = supervisor::Menu(e).findItem(lookupOf(code));
  if (!item) return refuse("not on the menu");
  const std::string& response = item->response;
  // The media number is the last three characters of the item's parameters.
  std::string tail = response;
  while (!tail.empty() && tail.back() == ' ') tail.pop_back();
  tail = tail.size() >= 3 ? tail.substr(tail.size() - 3) : "";
  if (!th::sql::isDigits(tail, 3)) return refuse("no media number in \"" + response + "\"");
  e.PlayGoodTone();

  const auto now = th::clock().now();
  host.LogAccess(e.screenState.supervisorAccount, "Training: " + response,
                 std::chrono::duration_cast<std::chrono::seconds>(now - TransactionStart).count());
  TransactionStart = now;
  e.txtStatus.setTag(std::stoi(tail));

  if (!THMediaPlayer) new TTHMediaPlayer();
  if (auto* media = dynamic_cast<TTHMediaPlayer*>(THMediaPlayer))
    media->ReturnCaption.setCaption(beginsWith71(code) ? "Return to Supervisor Functions" : "Return to Tallyhorn");
  THMediaPlayer->show();
  return true;
}

th::Form* THMediaPlayer = nullptr;

TTHMediaPlayer::TTHMediaPlayer() : th::Form("THMediaPlayer") {
  // It hides itself on its way back: the way back to idle leaves it be.
  supervisor::setUpView(*this, THMediaPlayer,
                        {{"FormDestroy", th::NotifyHandler([this] { FormDestroy(); })},
                         {"Timer1Timer", th::NotifyHandler([this] { Timer1Timer(); })},
                         {"Timer2Timer", th::NotifyHandler([this] { Timer2Timer(); })}},
                        supervisor::AtReset::Stays);
}

TTHMediaPlayer::~TTHMediaPlayer() {
  if (THMediaPlayer == this) THMediaPlayer = nullptr;
}

// Floating-point exceptions are masked on this platform from the start (the process default), so
// nothing is set here.
void TTHMediaPlayer::FormCreate() {
  setKeyPreview(true);
  setBounds((th::screen().width - 1024) / 2, (th::screen().height - 768) / 2, 1024, 768);
  NoticeStrip.setVisible(true);
  FBusy = false;
  NoticeStrip.setBounds(0, StripDown, 1024, 768);
  NoticeTitle.setTop(676);
  NoticeNumber.setTop(697);
  NoticeFile.setTop(718);
  NoticeChange.setTop(739);
  supervisor::useDatabase({&MediaFile}, THMain->FQueryDatabaseName);
}

void TTHMediaPlayer::FormShow() {
  NoticeStart.setEnabled(false);
  NoticeStep.setEnabled(false);
  FBusy = true;
  TEmployee* e = punchScreen();
  MediaFile.setLine(MediaFile_Number, th::sql::integer(e ? e->txtStatus.tag() : 0));
  // A media list that cannot be read leaves the notice empty; the screen stays usable.
  FMediaRead = false;
  try {
    MediaFile.open();
    FMediaRead = !MediaFile.eof();
  } catch (const std::exception& ex) {
    THMain->LogEventQuiet(std::string("[SUP] Media file not read: ") + ex.what());
  }
  th::app().processMessages();
  NoticeStart.setEnabled(true);
}

void TTHMediaPlayer::Timer1Timer() {
  NoticeStart.setEnabled(false);
  th::app().processMessages();
  schedule(Notice::Start, 1000);
}

void TTHMediaPlayer::schedule(Notice next, int ms) {
  FNotice = next;
  NoticeStep.setEnabled(false);
  NoticeStep.setInterval(ms);
  NoticeStep.setEnabled(true);
}

void TTHMediaPlayer::Timer2Timer() {
  NoticeStep.setEnabled(false);
  switch (FNotice) {
    case Notice::Start: {
      NoticeStrip.setTop(StripDown);
      auto text = [this](const char* field) { return FMediaRead ? MediaFile.field(field).asString() : std::string(); };
      const std::string number = "000" + std::to_string(punchScreen() ? punchScreen()->txtStatus.tag() : 0);
      NoticeNumber.setCaption("Playing Media File #" + number.substr(number.size() - 3));
      NoticeTitle.setCaption(text("MEDIATITLE"));
      NoticeFile.setCaption(text("MEDIAFILENAME"));
      std::string modifier = text("MODIFIER");  // a fixed-width name, blanks after it
      while (!modifier.empty() && modifier.back() == ' ') modifier.pop_back();
      NoticeChange.setCaption("Last Modified by " + modifier + " on " + text("MODIFIED"));
      NoticeStrip.setVisible(true);
      th::app().processMessages();
      [[fallthrough]];
    }
    case Notice::SlideIn:
      if (NoticeStrip.top() > 0) {
        NoticeStrip.setTop(NoticeStrip.top() - SlideStep);
        schedule(Notice::SlideIn, SlideStepMs);
      } else {
        schedule(Notice::Stand, NoticeMs);
      }
      return;
    case Notice::Stand:
    case Notice::SlideOut:
      if (NoticeStrip.top() < StripDown) {
        NoticeStrip.setTop(NoticeStrip.top() + SlideStep);
        schedule(Notice::SlideOut, SlideStepMs);
      } else {
        schedule(Notice::Tail, TailMs);
      }
      return;
    case Notice::Tail:
      NoticeStrip.setVisible(false);
      if (TEmployee* e = punchScreen()) {
        // The screen now waits for a key without a time limit.
        e->TimerInactivity.setEnabled(false);
        e->showStatusText("Playing Media File");
      }
      // The file's type is read, but no type starts a player.
      if (FMediaRead) (void)MediaFile.field("MEDIAFILETYPE").asInteger();
      FBusy = false;
      return;
  }
}

void TTHMediaPlayer::FormKeyDown(uint16_t& key, th::ShiftState) {
  namespace vk = th::vk;
  const uint16_t k = key;
  key = 0;
  if (TEmployee* e = punchScreen()) supervisor::restartInactivity(*e);
  if (busy()) return;
  // Play, rewind, pause and fast forward are named on the help panel but play nothing; Esc is no
  // return key here.
  if (supervisor::commonViewKey(k, HelpPanel, 1024, 768) == supervisor::ViewKey::Back && k != vk::Escape)
    returnToMenu();
}

void TTHMediaPlayer::returnToMenu() {
  TEmployee* e = punchScreen();
  NoticeStrip.setVisible(true);
  th::app().processMessages();
  if (!e) {
    hide();
    return;
  }
  const std::string code = supervisor::openedCode(*e);
  if (beginsWith71(code)) {
    if (supervisor::Menu* menu = supervisor::menuOf(*e)) menu->wentBack(code.substr(0, 2));
    e->setMenuCode(code.substr(0, 2));
    e->DrawSuperElements();
    e->bringToFront();
    th::app().processMessages();
    hide();
  } else {
    e->setMenuCode("");
    e->ResetTallyhorn();
    hide();
    th::app().processMessages();
  }
}
