#pragma once
// The picture behind every punch-screen mode: the site's background stretched over the panel, the
// mode's translucent boxes over it (in reference units scaled to the panel), and on the idle screen
// the logo, on the thank-you screen the worker's photograph. Composed into a new bitmap of the panel's
// size, so the display never shows a half-made background.
#include <cstdint>
#include <vector>

#include "platform/ui/Bitmap32.h"

namespace punch {

enum class Backdrop {
  Employee,
  Password,
  Activity,
  Location,
  ChooseChecklist,
  Bin,
  Partial,  // the part of the path: three header rows and no list
  SKU,
  Checklist,
  Super,
  ThankYou,
};

struct BackdropTiles {
  const th::Bitmap32* green = nullptr;
  const th::Bitmap32* blue = nullptr;
  const th::Bitmap32* red = nullptr;
  const th::Bitmap32* greenWide = nullptr;
  const th::Bitmap32* blueWide = nullptr;
  const th::Bitmap32* redWide = nullptr;
};

struct BackdropInputs {
  const th::Bitmap32* picture = nullptr;  // the site's picture; its top-left 800 x 600 is used
  BackdropTiles tiles;
  const th::Bitmap32* logo = nullptr;   // idle screen, drawn with its own settings
  int speedRating = 0;                  // 0 green, 1 blue, 2 red bottom-centre box; else none
  bool equipmentList = false;           // bin screen: the list box of forklift and pallet-jack lists
  const th::Bitmap32* photo = nullptr;  // thank-you screen; nullptr draws the placeholder
  // Nonzero: the tiles are the terminal's own, known by this key whether loaded now or not (see
  // ownTilesKey); 0: known by their pixels.
  int64_t tilesKey = 0;
};

// A missing tile or picture is simply not drawn.
th::Bitmap32 composeBackdrop(Backdrop mode, int W, int H, const BackdropInputs& in);

// The background of the mode painted last, per panel size and pictures (the next paint of another
// mode composes into its memory). A paint draws only the worker's parts (the bottom-centre box of the speed rating, the thank-you
// photograph) into the kept picture, over what lay under them, and the display shares that picture:
// no copy per paint and no panel-sized picture beside the kept ones. The result equals
// composeBackdrop's.
class BackdropCache {
 public:
  BackdropCache();
  ~BackdropCache();
  // `display` comes back sharing the kept picture (whatever it held before is let go), or, for the
  // menu's backdrop, with pixels of its own composed afresh.
  void show(Backdrop mode, int W, int H, const BackdropInputs& in, th::Bitmap32& display);
  // Gets the memory the next background composed at a paint goes into, when none is kept yet, so
  // that the first paint does not wait for the kernel to find it.
  void reserve(int W, int H);
  void clear();

 private:
  struct Key;
  struct Entry;
  static Key keyOf(Backdrop mode, int W, int H, const BackdropInputs& in);
  // `spare`: memory for a new background when none composed at a paint before is there to reuse.
  Entry& kept(Backdrop mode, int W, int H, const BackdropInputs& in, th::Bitmap32 spare = {});
  std::vector<Entry> entries_;  // at most the one of the last paint
};

// The quantity screen's older picture: the start-up picture brought to 1024 x 768 with the old tiles
// at fixed pixels of that size (the display stretches it to the panel).
struct QuantityTiles {
  const th::Bitmap32* green = nullptr;
  const th::Bitmap32* red = nullptr;
  const th::Bitmap32* pathLabel = nullptr;
  const th::Bitmap32* dataEntry = nullptr;
  const th::Bitmap32* pathText2 = nullptr;
  const th::Bitmap32* activityImage = nullptr;
};
th::Bitmap32 composeQuantityBackdrop(const th::Bitmap32& startupPicture, const QuantityTiles& tiles);

}  // namespace punch
