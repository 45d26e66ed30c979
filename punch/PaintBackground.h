#pragma once
// The picture behind every punch-screen mode: the site's background stretched over the panel, the
// mode's translucent boxes over it (in reference units scaled to the panel), and on the idle screen
// the logo, on the thank-you screen the worker's photograph. Composed into a new bitmap of the panel's
// size, so the display never shows a half-made background.
#include "platform/ui/Bitmap32.h"

namespace punch {

enum class Backdrop {
  Employee,
  Password,
  Activity,
  Location,
  ChooseChecklist,
  Bin,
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
};

// A missing tile or picture is simply not drawn.
th::Bitmap32 composeBackdrop(Backdrop mode, int W, int H, const BackdropInputs& in);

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
