// Finding the widget a pointer reaches at a point on the screen.
#pragma once

#include "engine/core/engine.h"

namespace eng {

// The widget a pointer at `point` (reference pixels, y down) would reach: the object of the
// button, slider or input field at or above the topmost hit target there, or null. Targets are
// active widgets and raycast-target images; later canvases by sort order, later siblings and
// deeper children lie on top. An image on top with no widget above it blocks the pointer.
GameObject* widgetAt(Engine& engine, Vec2 point);

}  // namespace eng
