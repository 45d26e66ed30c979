#pragma once
// The translucent boxes the punch-screen backgrounds are cut from, drawn here rather than shipped as
// pictures: bevelled (light top and left, dark bottom and right), shaded darker downwards, with the
// stated colour at the centre. The grading station draws the same tiles, from the punch screen's images.
#include <cstdint>
#include <string>

#include "platform/ui/Bitmap32.h"

namespace th {
class Form;
}

namespace punch {

enum class Tile {
  GreenBG,
  BlueBG,
  RedBG,
  GreenWideBG,
  BlueWideBG,
  RedWideBG,  // the six of every mode
  PathLabel,
  DataEntry,
  PathText2,
  ActivityImage,  // the quantity screen's older ones
};

// The component name of a tile ("GreenBG" ...).
const char* tileName(Tile t);
// The tile's picture (made once), set to blend with master alpha 160 and nearest resampling.
const th::Bitmap32& tilePicture(Tile t);
// A tile's part is cut by th::squareTileRect (platform/ui/Bitmap32.h): the terminal's own square
// tiles are smaller than the design's; a site's own may be of its size.
// Gives every tile image of the form that holds no picture its tile, and makes every tile draw
// with blending, master alpha 160 and nearest resampling. Images the form lacks are left out.
void installTiles(th::Form& screen);
// Nonzero while every tile image of the form holds the terminal's own tile or none: the same pixels
// whenever they are made, so kept backgrounds cut from them stay valid. 0 for a site's own.
int64_t ownTilesKey(const th::Form& screen);

}  // namespace punch
