#pragma once
// The opaque-pixel hit test of the category wheel, the colouring regions and
// the tool windows' touch areas: one home, so every caller gets the same answer.
#include "engine/input/touch.h"
#include "engine/scene/sprite.h"

// True when the sprite's own picture has a non-zero alpha at the touched pixel.
// The touch is converted into the sprite's node space (px, py); the pixel is
// column px and row (content height - py), each truncated toward zero with
// negative values taken as 0, and it must lie inside the content. The alpha
// is read from the decoded picture (sheet frames turned and trimmed, flips
// mirrored, an untextured sprite with a rectangle opaque all over); nothing is
// drawn. False for a missing sprite or touch.
bool checkPixelTransparency(eng::Sprite* sprite, eng::Touch* touch);

