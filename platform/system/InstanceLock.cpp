/*
 * Finds a private lock folder and takes an exclusive, non-blocking flock on a named file inside
 * it. The result is an InstanceLock in one of three states. Only Held keeps the open descriptor,
 * so the lock lasts exactly as long as that object.
 */
#include "platform/system/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace tovrin {

Result<std::filesystem::path> DefaultLockDirectory() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code ec;
        if (std::filesystem::is_directory(runtime, ec)) return std::filesystem::path(runtime);
    }
    const uid_t uid = ::getuid();
    std::filesystem::path directory = "/tmp/tovrin-" + std::to_string(uid);
    // EEXIST is accepted so that a folder left by an earlier run is reused; the lstat below then
    // requires a real folder owned by this user, not a link or another user's folder.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return Error{"cannot create " + directory.string() + ": " + std::strerror(errno)};
    struct stat info {};
    if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid)
        return Error{directory.string() + " is not a folder of this user"};
    return directory;
}

InstanceLock InstanceLock::Acquire(std::string_view name, std::filesystem::path directory) {
    if (directory.empty()) {
        auto fallback = DefaultLockDirectory();
        if (!fallback) return InstanceLock(State::Unavailable, {}, {}, fallback.error().message);
        directory = *fallback;
    }
    std::filesystem::path path = directory / std::string(name);
    // O_NOFOLLOW refuses a symbolic link placed at the lock file's name.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return InstanceLock(State::Unavailable, std::move(path), {},
                            std::string("cannot open the lock file: ") + std::strerror(errno));
    int locked;
    do {
        locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return InstanceLock(State::Held, std::move(path), std::move(fd), {});
    const int error = errno;
    // EWOULDBLOCK means another process holds the lock; the descriptor closes when fd goes out of
    // scope, since this object keeps none.
    if (error == EWOULDBLOCK) return InstanceLock(State::HeldElsewhere, std::move(path), {}, {});
    return InstanceLock(State::Unavailable, std::move(path), {},
                        std::string("cannot lock: ") + std::strerror(error));
}

InstanceLock::InstanceLock(State state, std::filesystem::path path, UniqueFd fd, std::string problem)
    : state_(state), path_(std::move(path)), fd_(std::move(fd)), problem_(std::move(problem)) {}

}  // namespace tovrin
