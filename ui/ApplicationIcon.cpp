#include "ui/ApplicationIcon.h"

#include <QDir>
#include <QString>

namespace tovrin::ui {

QIcon ApplicationIcon() {
    QIcon builtIn;
    // One folder per size, as under share/icons/hicolor.
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString& size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        builtIn.addFile(sizes.filePath(size + QStringLiteral("/tovrin.png")));
    return QIcon::fromTheme(QString::fromLatin1(kIconName), builtIn);
}

}  // namespace tovrin::ui
