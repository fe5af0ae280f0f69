#include "platform/system/FileIo.h"

#include "platform/system/Prefault.h"
#include "platform/system/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>

namespace tovrin {
namespace {

constexpr std::size_t kTemporaryStemLength = 64;
// As the kernel's own limit on links followed in one path walk.
constexpr int kMaxLinkHops = 40;
constexpr int kTemporaryNameAttempts = 100;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

std::string KindOfSpecialFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "is not a regular file (a FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is not a regular file (a device)";
    if (S_ISSOCK(mode)) return "is not a regular file (a socket)";
    return "is not a regular file";
}

// Why open() failed, in the words users look for.
std::string OpenFailureReason(const std::filesystem::path& path, int error) {
    struct stat info {};
    switch (error) {
        case ENOENT:
            if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
                return "is a symbolic link to nothing";
            return "does not exist";
        case EACCES:
        case EPERM:
            return "is not readable (permission denied)";
        case ENXIO:  // a socket, or a device without its driver
            if (::stat(path.c_str(), &info) == 0) return KindOfSpecialFile(info.st_mode);
            break;
        default:
            break;
    }
    return "cannot be opened: " + ErrnoText(error);
}

// Without O_NONBLOCK, opening a FIFO that lies where a file is expected
// would wait for a writer forever; it is refused as not a regular file.
Result<UniqueFd> OpenRegularFile(const std::filesystem::path& path, struct stat& info) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return Error{OpenFailureReason(path, errno)};
    if (::fstat(fd.get(), &info) != 0) return Error{"cannot be examined: " + ErrnoText(errno)};
    if (S_ISDIR(info.st_mode)) return Error{"is a directory"};
    if (!S_ISREG(info.st_mode)) return Error{KindOfSpecialFile(info.st_mode)};
    return fd;
}

std::string TooLarge(std::size_t limit) {
    return "is larger than " + std::to_string(limit) + " bytes";
}

Result<std::vector<uint8_t>> ReadUpTo(const std::filesystem::path& path, std::size_t limit,
                                      bool refuseLonger) {
    struct stat info {};
    Result<UniqueFd> fd = OpenRegularFile(path, info);
    if (!fd) return fd.error();
    if (refuseLonger && static_cast<std::uintmax_t>(info.st_size) > limit) return Error{TooLarge(limit)};

    std::vector<uint8_t> bytes;
    bytes.reserve(std::min<std::size_t>(limit, static_cast<std::size_t>(info.st_size)));
    PrefaultForWriting(bytes.data(), bytes.capacity());
    uint8_t chunk[65536];
    while (bytes.size() < limit) {
        std::size_t want = std::min(sizeof chunk, limit - bytes.size());
        ssize_t got = ::read(fd->get(), chunk, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Error{"cannot be read: " + ErrnoText(errno)};
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // A file that grew past the limit while being read is refused as well.
    if (refuseLonger && bytes.size() == limit) {
        uint8_t extra;
        if (::read(fd->get(), &extra, 1) > 0) return Error{TooLarge(limit)};
    }
    return bytes;
}

Status SaveFailure(const std::filesystem::path& path, const std::string& reason) {
    return Error{"cannot save " + path.string() + ": " + reason};
}

// The file a write to path would land in: the end of its chain of symbolic
// links (which need not exist yet, as open(O_CREAT) would create it).
Result<std::filesystem::path> FollowLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error)
            return Error{"cannot follow the symbolic link " + current.string() + ": " + error.message()};
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return Error{ErrnoText(ELOOP)};
}

std::string RandomSuffix() {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string suffix(6, ' ');
    for (char& c : suffix) c = kLetters[pick(generator)];
    return suffix;
}

bool LacksUnnamedFiles(int error) {
    // EISDIR: a kernel that predates O_TMPFILE reads it as O_DIRECTORY.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// One save in progress: the temporary file, and its name once it has one.
class PendingSave {
public:
    PendingSave(const std::filesystem::path& file, std::filesystem::path directory)
        : file_(file), directory_(std::move(directory)) {
        // The temporary name is built from a cut stem, so that a target whose
        // name is as long as the file system allows still gets one.
        // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "x" + std::string.
        stem_.assign(1, '.').append(file.filename().string().substr(0, kTemporaryStemLength)).push_back('.');
    }
    ~PendingSave() {
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    PendingSave(const PendingSave&) = delete;
    PendingSave& operator=(const PendingSave&) = delete;

    // Opens an unnamed file when asked and the file system has them, else a
    // named one; errno tells why on failure.
    bool Open(detail::TemporaryFile kind) {
        if (kind == detail::TemporaryFile::Unnamed) {
            fd_.reset(::open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
            if (fd_) return true;
            if (!LacksUnnamedFiles(errno)) return false;
        }
        std::string pattern = (directory_ / (stem_ + "XXXXXX")).string();
        fd_.reset(::mkstemp(pattern.data()));
        if (!fd_) return false;
        name_ = std::move(pattern);
        return true;
    }

    int fd() const { return fd_.get(); }

    // Gives an unnamed file a temporary name beside the target; the rename
    // that follows cannot take an unnamed file.
    bool Name() {
        if (!name_.empty()) return true;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
            const std::string candidate = (directory_ / (stem_ + RandomSuffix())).string();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = candidate;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    int Close() { return fd_.Close(); }

    bool Replace() {
        if (::rename(name_.c_str(), file_.c_str()) != 0) return false;
        name_.clear();
        // The new name must survive a crash as the contents do.
        UniqueFd directory(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory) (void)::fsync(directory.get());
        return true;
    }

private:
    std::filesystem::path file_;
    std::filesystem::path directory_;
    std::string stem_;
    UniqueFd fd_;
    std::string name_;  // empty while the file has no name, or once it is the target
};

}  // namespace

std::string CannotReadText(const std::filesystem::path& path, const Error& reason) {
    return "cannot read " + path.string() + ": it " + reason.message;
}

Result<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes) {
    return ReadUpTo(path, maxBytes, true);
}

Result<std::vector<uint8_t>> ReadFilePrefix(const std::filesystem::path& path, std::size_t maxBytes) {
    return ReadUpTo(path, maxBytes, false);
}

Result<std::string> ReadFirstLine(const std::filesystem::path& path, std::size_t maxBytes) {
    Result<std::vector<uint8_t>> bytes = ReadUpTo(path, maxBytes, false);
    if (!bytes) return bytes.error();
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    std::string line(text.substr(0, text.find('\n')));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

Status WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    return detail::WriteFileAtomically(target, bytes, detail::TemporaryFile::Unnamed);
}

Status WriteFileAtomically(const std::filesystem::path& target, std::string_view text) {
    return WriteFileAtomically(
        target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

namespace detail {

Status WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                           TemporaryFile kind) {
    Result<std::filesystem::path> followed = FollowLinks(target);
    if (!followed) return SaveFailure(target, followed.error().message);
    const std::filesystem::path& file = *followed;

    struct stat existing {};
    const bool exists = ::stat(file.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) return SaveFailure(target, "it is a directory");
        // The rename below needs only the directory's permission; a direct
        // write would need the file's, and the user's protection must hold.
        if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
            return SaveFailure(target, ErrnoText(errno));
    }
    // Keep the permissions a freshly created file would get, not the temporary's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~mask);

    std::filesystem::path directory = file.parent_path();
    if (directory.empty()) directory = ".";
    PendingSave save(file, directory);
    if (!save.Open(kind)) return SaveFailure(target, "cannot create a temporary file: " + ErrnoText(errno));

    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(save.fd(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SaveFailure(target, "cannot write: " + ErrnoText(errno));
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fchmod(save.fd(), mode) != 0)
        return SaveFailure(target, "cannot set the mode: " + ErrnoText(errno));
    if (::fsync(save.fd()) != 0) return SaveFailure(target, "cannot flush: " + ErrnoText(errno));
    if (!save.Name()) {
        // Naming an unnamed file goes through /proc; without it, start again named.
        if (errno == ENOENT && kind == TemporaryFile::Unnamed)
            return WriteFileAtomically(target, bytes, TemporaryFile::Named);
        return SaveFailure(target, "cannot name the temporary file: " + ErrnoText(errno));
    }
    if (save.Close() != 0) return SaveFailure(target, "cannot close: " + ErrnoText(errno));
    if (!save.Replace()) return SaveFailure(target, "cannot replace: " + ErrnoText(errno));
    return Status::Ok();
}

}  // namespace detail
}  // namespace tovrin
