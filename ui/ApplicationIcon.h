#pragma once

#include <QIcon>

namespace tovrin::ui {

// The icon theme's name of the program's icon, as the desktop entry gives it.
inline constexpr char kIconName[] = "tovrin";

// The program's icon from the icon theme, else the copy built into the
// program (empty when the build had no SVG renderer).
QIcon ApplicationIcon();

}  // namespace tovrin::ui
