#pragma once
#include "engine/Math.h"

// Positions in design units of the 480 x 800 field, origin bottom-left, y up.
using Vec2f = engine::Vec2f;
