#include "ui/CAboutDlg.h"

#include <QLabel>

#include "ui/ApplicationIcon.h"

namespace tovrin::ui {

void CAboutDlg::OnInitDialog() {
    auto* icon = ControlAs<QLabel>(kAboutIconId);
    if (icon == nullptr) return;
    // The largest size that fits the static, as the platform's icon control
    // shows the icon at its own size.
    const int side = std::min(icon->width(), icon->height());
    icon->setPixmap(ApplicationIcon().pixmap(QSize(side, side), devicePixelRatio()));
}

}  // namespace tovrin::ui
