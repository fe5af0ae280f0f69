#include "dialoglib/Application.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/translation/Catalogue.h"

namespace tovrin::dialoglib {
namespace {

// Qt ends the whole process (qFatal) when no platform it tries can start, so
// what it would try is checked here first, without starting Qt.

QString Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

// Keys (lower case) of the platform plugins Qt can find, read from the
// plugins' metadata without loading them.
QSet<QString> InstalledPlatforms() {
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms")};
    for (const QString& folder : Variable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << folder + QStringLiteral("/platforms");
    if (const QString own = Variable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty()) folders << own;

    QSet<QString> keys;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            const QJsonObject meta =
                QPluginLoader(dir.filePath(file)).metaData().value(QStringLiteral("MetaData")).toObject();
            for (const auto key : meta.value(QStringLiteral("Keys")).toArray())
                keys.insert(key.toString().toLower());
        }
    }
    return keys;
}

// The platforms Qt tries, in its order: QT_QPA_PLATFORM when set (a ';'
// list), else Wayland when the session asks for it, then X11.
QStringList CandidatePlatforms() {
    const QString chosen = Variable("QT_QPA_PLATFORM");
    if (!chosen.isEmpty()) return chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList order;
    if (!Variable("WAYLAND_DISPLAY").isEmpty() || Variable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        order << QStringLiteral("wayland");
    order << QStringLiteral("xcb");
    return order;
}

bool X11Reachable() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);  // DISPLAY, as Qt reads it
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

bool WaylandReachable() {
    // A socket handed over by the compositor itself.
    if (const QString socket = Variable("WAYLAND_SOCKET"); !socket.isEmpty())
        return ::fcntl(socket.toInt(), F_GETFD) != -1;
    QString path = Variable("WAYLAND_DISPLAY");
    if (path.isEmpty()) path = QStringLiteral("wayland-0");
    if (!path.startsWith(QLatin1Char('/'))) {
        const QString runtime = Variable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) return false;
        path = runtime + QLatin1Char('/') + path;
    }
    const QByteArray bytes = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reached;
}

bool FramebufferReachable(const QStringList& arguments) {
    QString device = QStringLiteral("/dev/fb0");
    for (const QString& argument : arguments)
        if (argument.startsWith(QLatin1String("fb="))) device = argument.mid(3);
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Platforms whose start cannot be checked beforehand (eglfs and the like)
// count as unreachable: a missed dialog beats an aborted host.
bool PlatformReachable(const QString& platform, const QSet<QString>& installed) {
    QStringList arguments = platform.split(QLatin1Char(':'));
    const QString name = arguments.takeFirst().trimmed().toLower();
    if (!installed.contains(name)) return false;
    if (name == QLatin1String("offscreen") || name == QLatin1String("minimal") ||
        name == QLatin1String("vnc"))
        return true;
    if (name == QLatin1String("xcb")) return X11Reachable();
    if (name.startsWith(QLatin1String("wayland"))) return WaylandReachable();
    if (name == QLatin1String("linuxfb")) return FramebufferReachable(arguments);
    return false;
}

bool DisplayReachable() {
    const QSet<QString> installed = InstalledPlatforms();
    for (const QString& platform : CandidatePlatforms())
        if (PlatformReachable(platform, installed)) return true;
    return false;
}

bool EnsureWidgets() {
    if (QCoreApplication* existing = QCoreApplication::instance())
        return qobject_cast<QApplication*>(existing);
    if (!DisplayReachable()) return false;
    // Qt keeps references to argc and argv for the application's life.
    static int argc = 1;
    static char name[] = "tovrin-dialog";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return application != nullptr;
}

}  // namespace

bool EnsureApplication() {
    if (!EnsureWidgets()) return false;
    // A library has no command line: the host's locale or TOVRIN_LANGUAGE
    // chooses, once per process.
    static const bool chosen =
        (translation::UseLanguageOfEnvironment(std::nullopt, "tovrin dialog library", std::cerr), true);
    return chosen;
}

}  // namespace tovrin::dialoglib
