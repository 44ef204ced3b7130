// The named input axes the screens and the character read.
#pragma once

#include "engine/input/axis_table.h"

namespace content {

// The named input axes: keyboard, the generic pad and the names the controller types use.
eng::AxisTable axisTable();

}  // namespace content
