#pragma once
// The painters of the punch screen: every mode's background, the regions (idle centre, password
// prompt, header rows, checklist question, the three bottom boxes, the next bell), the idle, password
// and thank-you screens and the pick lists in the 54 label slots. They reach the screen's components
// by name and its queries by role (ScreenQueries), write a property only when it differs, and hold
// DrawLock while a screen is composed.
//
//   punch::ScreenPainter painter(*Employee, Employee->entry, Employee->screenState);
//   painter.DrawMainElements();
//
// The host (THMain) gives fonts, translated texts, the logs, the query runner and the logo.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "punch/Entry.h"
#include "punch/ScreenState.h"
#include "punch/paint/PaintBackground.h"
#include "punch/paint/ScreenLabels.h"
#include "punch/paint/ScreenLayout.h"
#include "punch/paint/ScreenQueries.h"

namespace th {
class Form;
namespace db {
class Query;
}
}  // namespace th

// Held while a punch-screen screen or the supervisor menu is composed and while the check-in sets
// the clock; the same thread may take it again (a handler nested in a paint may paint).
extern std::recursive_mutex DrawLock;

namespace punch {

class ScreenPainter {
 public:
  // The entry is the punch being made and the state what the screen shows beside it: the screens
  // show their values.
  ScreenPainter(th::Form& screen, const Entry& entry, const ScreenState& state);
  th::Form& screen() const { return screen_; }
  const Entry& entry() const { return entry_; }
  const ScreenState& state() const { return state_; }

  // --- font sizes from the panel's height now
  int ScaleFont0() const;
  int ScaleFont1() const;
  int ScaleFont2() const;
  int ScaleFont3() const;
  int ScaleFont4() const;
  int ScaleFont5() const;
  int ScaleFont6() const;
  int ScaleFont8() const;
  int ScaleFont9() const;

  // --- screens
  void DrawMainElements();
  void DrawPassElements();
  void DrawThankYouElements();
  void DrawActivityElements();
  void DrawLocationElements();
  void DrawPartialElements();
  void DrawBinElements();
  void DrawSKUElements();
  void DrawQuantityElements();
  void DrawChooseChecklistElements();
  void DrawChecklistElements();
  // Parks the slots first ... 54 (hidden, at top -100); slots below `first` stay as they are.
  void ClearLabels(int first);

  // --- backgrounds into BackImageDisplay (the panel's size, read now)
  void DrawElement_BG_Employee();
  void DrawElement_BG_Password();
  void DrawElement_BG_Activity();
  void DrawElement_BG_Location();
  void DrawElement_BG_Bin();
  void DrawElement_BG_SKU();
  void DrawElement_BG_ChooseChecklist();
  void DrawElement_BG_Checklist();
  void DrawElement_BG_Super();

  // --- regions, for a W x H panel
  void DrawElement_Center_Employee(int W, int H);
  void DrawElement_Center_Password(int W, int H);
  void DrawElement_Center_Activity(int W, int H);
  void DrawElement_Center_Location(int W, int H);
  void DrawElement_Center_ChooseChecklist(int W, int H);
  void DrawElement_Center_Bin(int W, int H);
  void DrawElement_Center_SKU(int W, int H);
  void DrawElement_Center_Checklist(int W, int H);
  // The part of the path in the third header row; the quantity at the top of its screen's list
  // box, the paths below it. They are never shown together.
  void DrawElement_Center_Partial(int W, int H);
  void DrawElement_Center_Quantity(int W, int H);
  void DrawElement_BottomLeft(int W, int H);
  void DrawElement_BottomCenter(int W, int H);
  void DrawElement_BottomCenter_Worker(int W, int H);
  void DrawElement_BottomRight(int W, int H);
  void DrawElement_Buzzer(int W, int H);

  // The background of a mode with this screen's inputs (the site picture, tiles, logo, speed
  // rating), without touching the display; the photograph only for the thank-you screen.
  th::Bitmap32 composeBackground(Backdrop mode, const th::Bitmap32* photo = nullptr);
  // Gets, at the panel's size now, the memory the first background composed at a paint goes into.
  void prepareBackgrounds();

 private:
  th::Label& label(const std::string& name) const;
  th::Control& control(const std::string& name) const;
  int panelWidth() const;
  int panelHeight() const;

  BackdropInputs backdropInputs(Backdrop mode, const th::Bitmap32* photo);
  // The quantity screen's picture, kept while the screen shows and the start-up picture and the
  // tiles stay the same.
  const th::Bitmap32& quantityBackground();
  void showBackground(Backdrop mode, const th::Bitmap32* photo = nullptr);
  // The frame of every screen: the start line with the panel's size, then (under DrawLock) the
  // composition, the panel shown, and after the lock the end line and a pass of the message loop.
  void startScreen(const std::string& name, int& W, int& H);
  void showPanel();
  void finishScreen(const std::string& name);
  void hideForList();
  // A pick-list screen: the frame, the mode's background and the three bottom boxes, then `body`;
  // `before` runs after the start line, outside the lock.
  void listScreen(const std::string& name, Backdrop backdrop, const std::function<void(int W, int H)>& body,
                  const std::function<void()>& before = nullptr);
  void headerRow(int row, const char* captionLabel, const std::string& caption, const char* numberLabel,
                 const char* descriptionLabel, const std::string& captionFace, const std::string& numberFace,
                 const std::string& descriptionFace, th::Argb colour, int W, int H);
  // The header rows in the colour the screen shows them: white while entered, silver once done (so a
  // repaint writes each colour once, not white and then silver).
  void centreActivity(int W, int H, th::Argb colour);
  void centreLocation(int W, int H, th::Argb colour);
  void centreChooseChecklist(int W, int H, th::Argb colour);
  void centreBin(int W, int H, th::Argb colour);
  void centreSKU(int W, int H, th::Argb colour);
  // An entry without a caption of its own, at `top` (a fraction of H): the header rows' number and
  // description columns, shown or hidden as the mode section has them.
  void entryRow(const char* numberLabel, const char* descriptionLabel, long double top, int W, int H);
  struct SlotText {
    std::string number, text;
    bool textWhite = false;
  };
  // Fills slot `slot` of the list (logs a missing label and goes on); the next slot.
  int fillSlot(const char* painter, PickList list, int slot, const SlotText& row, int W, int H,
               const std::string& textFace);
  // The rows of the paths query: "Path Start" and "Path End" when the first path is below
  // `rangeBelow` (the range's paths end at 900), then the labelled paths where a location rule applies.
  std::vector<SlotText> pathRows(int64_t rangeBelow);
  void refreshSummary();
  bool loadPhoto(th::Bitmap32& photo);

  th::Form& screen_;
  ScreenQueries queries_;
  ScreenLabels labels_;
  const Entry& entry_;
  const ScreenState& state_;
  BackdropCache backdrops_;
  th::Bitmap32 quantityBackdrop_;
  int64_t quantityPictureKey_ = 0, quantityTilesKey_ = 0;
};

}  // namespace punch
