/*
 * Converts text between UTF-8 strings and QString, and file names between QString and
 * std::filesystem::path through QFile::encodeName and decodeName rather than plain UTF-8.
 */
#include "platform/dialog/TextConversion.h"

#include "platform/text/LineBreaks.h"

#include <QFile>

namespace tovrin::dialog {

QString FromUtf8(std::string_view text) {
    // The size is passed, so a view with no terminating zero converts whole.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

QString WithLineFeeds(QString text) {
    return FromUtf8(text::WithLineFeeds(ToUtf8(text)));
}

std::filesystem::path ToPath(const QString& fileName) {
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
}

QString FromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

}  // namespace tovrin::dialog
