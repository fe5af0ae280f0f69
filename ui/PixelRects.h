#pragma once

#include <QRect>

#include "catalogue/PixelRect.h"

namespace tovrin::ui {

// A rectangle the Qt-free rules computed (right and bottom exclusive), as Qt
// places widgets.
inline QRect ToQRect(const catalogue::PixelRect& rect) {
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

}  // namespace tovrin::ui
