/*
 * Tests the file helpers: WriteFileAtomically, which replaces a file's whole content by way of a
 * temporary file and a rename; the ReadFileBytes, ReadFilePrefix and ReadFirstLine readers with
 * the reasons they give for paths they cannot read; and the UniqueFd descriptor owner. The helpers
 * near the top turn text into bytes, list a directory tree in sorted order and read permission
 * bits, so each test can check content, mode and that no temporary file was left behind. Tests
 * whose outcome depends on permissions run their check through HoldsForAnUnprivilegedUser, because
 * root would get past the modes. FIFO reads go through ReadWithoutWriter, so a read that blocks
 * fails the test instead of hanging it.
 */
#include "platform/system/FileIo.h"
#include "platform/system/UniqueFd.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <string>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDirectory.h"

namespace tovrin {
namespace {

using testing::HoldsForAnUnprivilegedUser;
using testing::ReadAll;
using testing::TempDirectory;

// Copies each character of text into a byte vector, so expected content compares directly with
// ReadAll's result; zero bytes are kept because the view carries its own length.
std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Names every entry below directory, recursing, as paths relative to it, for example "Device" and
// "Device/inside.dev", so a comparison catches a leftover temporary file at any depth.
std::vector<std::string> Listing(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        names.push_back(entry.path().lexically_relative(directory).string());
    // Directory iteration order is unspecified, so the names are sorted to make ElementsAre and
    // equality checks stable.
    std::sort(names.begin(), names.end());
    return names;
}

// Masks with 07777 to keep the permission, setuid, setgid and sticky bits and drop the file-type
// bits, so a regular file with 0640 compares equal to 0640u; a failed stat records a failure and
// yields 0 from the zeroed struct.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Runs a read of a FIFO that nobody writes to; a read that waits for a
// writer would hang the test, so after a while one is supplied to free it.
template <class Read>
auto ReadWithoutWriter(const std::filesystem::path& fifo, Read read) {
    // The read runs on its own thread so this thread can wait on it with a timeout.
    auto pending = std::async(std::launch::async, read);
    if (pending.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "reading " << fifo << " waited for a writer";
        // Opening the write end without blocking lets a reader stuck in open on the FIFO go on,
        // and closing it at once gives that reader end of file, so get() below can return.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    // Waits for the read's result and returns it, whether the read finished in time or was freed
    // by the writer above.
    return pending.get();
}

// A save must replace the whole file each time, whether the new content is longer, shorter or
// empty.
TEST(WriteFileAtomically, CreatesAndReplacesWholeFiles) {
    TempDirectory directory;
    const auto target = directory / "LastSelChip.TXT";

    // The string_view overload; the next save uses the byte-vector overload, so both paths are
    // covered.
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("a much longer first content\r\n")));
    EXPECT_EQ(ReadAll(target), Bytes("a much longer first content\r\n"));

    ASSERT_TRUE(WriteFileAtomically(target, Bytes("Q3L88")));
    EXPECT_EQ(ReadAll(target), Bytes("Q3L88"));  // nothing of the longer old file is left

    // Empty content is a valid save that leaves a zero-length file, not an error.
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view()));
    EXPECT_TRUE(ReadAll(target).empty());
    // After three saves only the target remains, so no temporary file is left beside it.
    EXPECT_THAT(Listing(directory.path()), ::testing::ElementsAre("LastSelChip.TXT"));
}

TEST(WriteFileAtomically, KeepsTheModeOfTheFileItReplaces) {
    TempDirectory directory;
    const auto target = directory.Write("demo.qvb", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("new")));
    EXPECT_EQ(ModeOf(target), 0640u);

    // Sets umask 022 so the mode of a newly created file is predictable: 0666 with 022 masked off
    // gives 0644.
    const mode_t previous = ::umask(022);
    const auto fresh = directory / "fresh.qvb";
    // The result is kept in a bool and the umask is restored before any ASSERT, because a failing
    // ASSERT returns from the test and would otherwise leave the process umask changed.
    const bool written = WriteFileAtomically(fresh, std::string_view("x")).ok();
    ::umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(ModeOf(fresh), 0644u);  // as a newly created file, not the temporary file's 0600
}

TEST(WriteFileAtomically, WritesFilesWhoseNamesAreAsLongAsAllowed) {
    TempDirectory directory;
    // A name of 255 characters is the usual per-name limit on Linux file systems; the save must
    // still succeed and leave exactly one entry.
    const auto target = directory / std::string(255, 'n');
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("long name")));
    EXPECT_EQ(ReadAll(target), Bytes("long name"));
    // One entry only: the target itself, with no temporary file beside it.
    EXPECT_EQ(Listing(directory.path()).size(), 1u);
}

TEST(WriteFileAtomically, FailsWithoutTouchingWhatIsThereOrLeavingTemporaries) {
    // Tests run as root, so permissions cannot make a write fail; paths can.
    struct Case {
        // Label printed by SCOPED_TRACE so a failure names the case.
        const char* what;
        // Each case builds its own target inside the fresh directory it is given and may put files
        // there to be checked afterwards.
        std::function<std::filesystem::path(const TempDirectory&)> target;
    };
    const Case cases[] = {
        {"target is a directory",
         [](const TempDirectory& d) {
             // A file inside the directory, so the check below shows that a save onto the
             // directory touched nothing in it.
             d.Write("Device/inside.dev", "kept");
             return d / "Device";
         }},
        {"parent directory missing", [](const TempDirectory& d) { return d / "missing" / "file.txt"; }},
        {"parent is a file",
         [](const TempDirectory& d) {
             d.Write("plain", "kept");
             return d / "plain" / "file.txt";
         }},
    };
    // Each case gets a new TempDirectory, so files left by one case cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory directory;
        const auto target = c.target(directory);
        // A snapshot of the tree before the save; the same listing afterwards shows that nothing
        // was removed and no temporary file remains.
        const auto before = Listing(directory.path());

        const Status status = WriteFileAtomically(target, std::string_view("new content"));
        EXPECT_FALSE(status.ok());
        // The error message must name the target path the caller passed.
        EXPECT_THAT(status.error().message, ::testing::HasSubstr(target.string()));
        EXPECT_EQ(Listing(directory.path()), before);
        // Every regular file that existed must still hold "kept"; directories in the listing are
        // skipped.
        for (const auto& name : before) {
            if (std::filesystem::is_regular_file(directory / name)) {
                EXPECT_EQ(ReadAll(directory / name), Bytes("kept"));
            }
        }
    }
}

TEST(WriteFileAtomically, RefusesAFileThisUserMayNotWrite) {
    TempDirectory directory;
    // The directory is open to all, as a direct write to the file is what must fail.
    ASSERT_EQ(::chmod(directory.path().c_str(), 0777), 0);
    const auto target = directory.Write("DEMO.QVB", "kept");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    // Run as an unprivileged user because root would ignore the 0444 mode; the whole message must
    // read "cannot save <path>: Permission denied".
    EXPECT_TRUE(HoldsForAnUnprivilegedUser([&] {
        const Status status = WriteFileAtomically(target, std::string_view("new"));
        return !status.ok() &&
               status.error().message == "cannot save " + target.string() + ": Permission denied";
    }));
    // Content, mode and listing afterwards show the refused save left the file as it was and
    // created nothing.
    EXPECT_EQ(ReadAll(target), Bytes("kept"));
    EXPECT_EQ(ModeOf(target), 0444u);
    EXPECT_THAT(Listing(directory.path()), ::testing::ElementsAre("DEMO.QVB"));
}

// A save replaces the file by renaming, so a folder the user may not write
// refuses it even when the file itself is writable; a link to a read-only
// file refuses it like the file does. Nothing is touched either way.
TEST(WriteFileAtomically, RefusesReadOnlyFoldersAndLinksToReadOnlyFiles) {
    TempDirectory directory;
    // 0755 lets the unprivileged user enter both subfolders without being able to write in the top
    // one.
    ASSERT_EQ(::chmod(directory.path().c_str(), 0755), 0);
    const auto lockedFolder = directory / "locked";
    const auto inLocked = directory.Write("locked/DEMO.QVB", "kept");
    // The file itself is writable by everyone, so only the folder's 0555, set next, can make the
    // save fail.
    ASSERT_EQ(::chmod(inLocked.c_str(), 0666), 0);
    // The folder is made read-only only after its file exists, because 0555 would stop that file
    // being created.
    ASSERT_EQ(::chmod(lockedFolder.c_str(), 0555), 0);

    const auto openFolder = directory / "open";
    const auto readOnly = directory.Write("open/RO.QVB", "kept");
    // This folder is writable by everyone, so for the link the refusal must come from the 0444
    // mode of the file it points to.
    ASSERT_EQ(::chmod(openFolder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const auto link = openFolder / "link.qvb";
    // A relative link target is resolved from the link's own folder, here open/RO.QVB.
    std::filesystem::create_symlink("RO.QVB", link);

    // Both the file in the locked folder and the link must be refused with a message that contains
    // "Permission denied".
    for (const auto& target : {inLocked, link}) {
        SCOPED_TRACE(target.string());
        EXPECT_TRUE(HoldsForAnUnprivilegedUser([&] {
            const Status status = WriteFileAtomically(target, std::string_view("new"));
            return !status.ok() && status.error().message.find("Permission denied") != std::string::npos;
        }));
    }
    EXPECT_EQ(ReadAll(inLocked), Bytes("kept"));
    EXPECT_EQ(ReadAll(readOnly), Bytes("kept"));
    EXPECT_THAT(Listing(lockedFolder), ::testing::ElementsAre("DEMO.QVB"));
    // The link is still a link and no temporary file appeared in either folder.
    EXPECT_THAT(Listing(openFolder), ::testing::ElementsAre("RO.QVB", "link.qvb"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    ::chmod(lockedFolder.c_str(), 0755);  // so that the folder can be removed
}

TEST(WriteFileAtomically, WritesThroughSymbolicLinks) {
    TempDirectory directory;
    const auto real = directory.Write("projects/DEMO.QVB", "old");
    std::filesystem::create_directories(directory / "links");
    struct Case {
        const char* what;
        std::filesystem::path link;
        std::filesystem::path pointsTo;
        std::filesystem::path written;
    };
    // The cases run in order and share the links folder: "link to a link" points at relative.qvb,
    // which the first case created.
    const Case cases[] = {
        {"relative link", directory / "links/relative.qvb", "../projects/DEMO.QVB", real},
        {"absolute link", directory / "links/absolute.qvb", real, real},
        {"link to a link", directory / "links/chain.qvb", "relative.qvb", real},
        {"link to nothing yet", directory / "links/fresh.qvb", "../projects/FRESH.QVB",
         directory / "projects/FRESH.QVB"},
    };
    // Each case creates its link, saves through it, and checks the link and the file it reaches.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_symlink(c.pointsTo, c.link);
        // Each save writes distinct content, so the read below shows which save reached the file.
        const std::string content = std::string("saved through ") + c.what;
        ASSERT_TRUE(WriteFileAtomically(c.link, std::string_view(content)));
        EXPECT_TRUE(std::filesystem::is_symlink(c.link));
        // The link is not replaced by a regular file, and the target text stored in it is
        // unchanged.
        EXPECT_EQ(std::filesystem::read_symlink(c.link), c.pointsTo);
        EXPECT_EQ(ReadAll(c.written), Bytes(content));
    }
    // The save through the dangling link created FRESH.QVB where the link pointed, and nothing
    // else appeared beside the real files.
    EXPECT_THAT(Listing(directory / "projects"), ::testing::ElementsAre("DEMO.QVB", "FRESH.QVB"));

    // A link that points to itself cannot be resolved; the save fails and the message names the
    // link path as given, followed by the system's loop error text.
    std::filesystem::create_symlink("loop.qvb", directory / "links/loop.qvb");
    const Status loop = WriteFileAtomically(directory / "links/loop.qvb", std::string_view("x"));
    ASSERT_FALSE(loop.ok());
    EXPECT_EQ(loop.error().message, "cannot save " + (directory / "links/loop.qvb").string() +
                                        ": Too many levels of symbolic links");
}

TEST(WriteFileAtomically, ASaveKilledHalfWayLeavesNothingBehind) {
    // A file-size limit kills the saving process (SIGXFSZ) in the middle of its write.
    for (const auto kind : {detail::TemporaryFile::Unnamed, detail::TemporaryFile::Named}) {
        SCOPED_TRACE(kind == detail::TemporaryFile::Unnamed ? "unnamed" : "named");
        TempDirectory directory;
        const auto target = directory.Write("DEMO.QVB", "old image");
        // The limit and the kill happen in a forked child, so the test process keeps its own
        // limits and survives.
        const pid_t child = ::fork();
        if (child == 0) {
            // A core limit of 0 stops the killed child from writing a core dump.
            const rlimit noCore{0, 0};
            // A 4096-byte limit against a 1 << 20 = 1048576-byte image means the write passes the
            // limit, and the default action of SIGXFSZ ends the child.
            const rlimit small{4096, 4096};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setrlimit(RLIMIT_FSIZE, &small);
            const std::vector<uint8_t> image(1 << 20, 0x3F);
            (void)detail::WriteFileAtomically(target, image, kind);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child must die by a signal; reaching _exit(0) would mean the write never passed the
        // limit.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        // The file being replaced keeps its old content.
        EXPECT_EQ(ReadAll(target), Bytes("old image"));
        // With an unnamed temporary file only the target remains; with a named one there are two
        // entries, the target and the leftover.
        if (kind == detail::TemporaryFile::Unnamed) {
            EXPECT_THAT(Listing(directory.path()), ::testing::ElementsAre("DEMO.QVB"));
        } else {
            // Where the file system has no unnamed files, the named one stays.
            EXPECT_EQ(Listing(directory.path()).size(), 2u);
        }
    }
}

// Forcing a named temporary file must give the same result as the default: new content, the old
// 0640 mode, and no leftover.
TEST(WriteFileAtomically, ANamedTemporaryFileSavesTheSame) {
    TempDirectory directory;
    const auto target = directory.Write("LastSelChip.TXT", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string_view text = "Q3L88";
    // The text is viewed as a byte span so the detail overload that takes the kind can be called
    // directly.
    ASSERT_TRUE(detail::WriteFileAtomically(
        target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        detail::TemporaryFile::Named));
    EXPECT_EQ(ReadAll(target), Bytes("Q3L88"));
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_THAT(Listing(directory.path()), ::testing::ElementsAre("LastSelChip.TXT"));
}

// The reason of a failed read, or "read" when it succeeded.
template <class T>
std::string Outcome(const Result<T>& result) {
    // Result converts to true on success; otherwise the error message is the reason the expected
    // strings compare against.
    return result ? "read" : result.error().message;
}

TEST(ReadFileBytes, ReadsWholeFilesAndSaysWhyOthersCannotBeRead) {
    TempDirectory directory;
    // Seven bytes given explicitly so the leading zero byte and the CR LF stay in the file and
    // must come back as they are.
    const auto file = directory.Write("demo.hex", std::string("\x00\x01:10\r\n", 7));
    EXPECT_EQ(*ReadFileBytes(file, 100), Bytes(std::string("\x00\x01:10\r\n", 7)));
    // An empty file reads as an empty vector, not as an error.
    EXPECT_EQ(*ReadFileBytes(directory.Write("empty", ""), 100), std::vector<uint8_t>{});

    std::filesystem::create_symlink(directory / "nowhere", directory / "dangling.hex");
    std::filesystem::create_symlink(file, directory / "link.hex");
    std::filesystem::create_directories(directory / "folder.hex");
    // A FIFO with no writer, where opening it for reading would block; the readers must report it
    // as not a regular file.
    ASSERT_EQ(::mkfifo((directory / "pipe.hex").c_str(), 0600), 0);
    // Each path with the reason all three readers must give; "read" means the read must succeed,
    // as it does through a link to a real file.
    const struct {
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {directory / "absent.hex", "does not exist"},
        {directory / "dangling.hex", "is a symbolic link to nothing"},
        {directory / "folder.hex", "is a directory"},
        {directory / "pipe.hex", "is not a regular file (a FIFO)"},
        {"/dev/null", "is not a regular file (a device)"},
        {directory / "demo.hex" / "inside", "cannot be opened: Not a directory"},
        {directory / "link.hex", "read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // ReadFileBytes, ReadFilePrefix and ReadFirstLine must all give the same reason, each
        // guarded against blocking on the FIFO.
        EXPECT_EQ(Outcome(ReadWithoutWriter(c.path, [&] { return ReadFileBytes(c.path, 100); })), c.reason);
        EXPECT_EQ(Outcome(ReadWithoutWriter(c.path, [&] { return ReadFilePrefix(c.path, 100); })), c.reason);
        EXPECT_EQ(Outcome(ReadWithoutWriter(c.path, [&] { return ReadFirstLine(c.path, 100); })), c.reason);
    }
    // CannotReadText puts together "cannot read <path>: it <reason>".
    EXPECT_EQ(CannotReadText(directory / "absent.hex", Error{"does not exist"}),
              "cannot read " + (directory / "absent.hex").string() + ": it does not exist");
}

TEST(ReadFileBytes, SaysWhenPermissionIsDenied) {
    TempDirectory directory;
    // The directory is searchable by everyone, so only the file's mode 0, set next, can make the
    // read fail.
    ASSERT_EQ(::chmod(directory.path().c_str(), 0755), 0);
    const auto file = directory.Write("secret.hex", ":00000001FF");
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    // Run without root, since root could read a mode-0 file.
    EXPECT_TRUE(HoldsForAnUnprivilegedUser(
        [&] { return Outcome(ReadFileBytes(file, 100)) == "is not readable (permission denied)"; }));
}

// The limit is inclusive: a 32-byte file reads with a limit of 32 or 33 and fails with 31; a limit
// of 0 accepts only an empty file.
TEST(ReadFileBytes, RefusesAFileLongerThanTheLimit) {
    TempDirectory directory;
    const auto file = directory.Write("cipher.dev", std::string(32, 'A'));
    EXPECT_EQ(ReadFileBytes(file, 33)->size(), 32u);
    EXPECT_EQ(ReadFileBytes(file, 32)->size(), 32u);
    EXPECT_EQ(Outcome(ReadFileBytes(file, 31)), "is larger than 31 bytes");
    EXPECT_EQ(Outcome(ReadFileBytes(file, 0)), "is larger than 0 bytes");
    EXPECT_EQ(*ReadFileBytes(directory.Write("empty", ""), 0), std::vector<uint8_t>{});
}

// Returns at most count bytes from the start: 9 gives exactly "[General]", a count past the end
// gives the whole file, and 0 gives an empty vector, not an error.
TEST(ReadFilePrefix, ReadsAtMostTheGivenCount) {
    TempDirectory directory;
    const auto file = directory.Write("plain.dev", "[General]\nChipID=1\n");
    EXPECT_EQ(*ReadFilePrefix(file, 9), Bytes("[General]"));
    EXPECT_EQ(*ReadFilePrefix(file, 100), Bytes("[General]\nChipID=1\n"));
    EXPECT_EQ(*ReadFilePrefix(file, 0), std::vector<uint8_t>{});
}

// The readers look at no more than the cap. 70000 'x' read with a cap of 256 give 256 'x'. 255 'x'
// plus CR LF is 257 bytes: the first 256 are 255 'x' and the CR, the CR is stripped, and 255 'x'
// remain.
TEST(ReadFirstLine, StripsTheLineEndAndLooksOnlyAtTheCap) {
    struct Case {
        std::string content;
        std::string line;
    };
    // LF and CR LF both end the line, and a lone CR at the end is stripped; a leading newline
    // gives an empty line, and high bytes come back unchanged.
    const Case cases[] = {
        {"Q3L88\nsecond", "Q3L88"},
        {"Q3L88\r\nsecond\r\n", "Q3L88"},
        {"Q3L88", "Q3L88"},
        {"Q3L88\r", "Q3L88"},
        {"\nQ3L88", ""},
        {"", ""},
        {"\xD0\xA3\xD1\xE9\n", "\xD0\xA3\xD1\xE9"},
        {std::string(70000, 'x') + "\ny", std::string(256, 'x')},
        {std::string(255, 'x') + "\r\n", std::string(255, 'x')},
    };
    // One directory serves all cases; each case writes the same file name again with new content.
    TempDirectory directory;
    for (const Case& c : cases) {
        // Only the first 20 characters are traced, which keeps the 70000-character case readable.
        SCOPED_TRACE(::testing::PrintToString(c.content.substr(0, 20)));
        EXPECT_EQ(*ReadFirstLine(directory.Write("LastSelChip.TXT", c.content), 256), c.line);
    }
}

// F_GETFD fails with EBADF on a number that is not open, so this checks whether the descriptor is
// open without changing it.
bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesItsDescriptorExactlyOnce) {
    const int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        UniqueFd first(raw);
        // Moving out leaves the source empty, so only one object ever owns the descriptor.
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first.valid());
        {
            UniqueFd third;
            // Move assignment hands ownership on to third; when third goes out of scope, the
            // descriptor is closed.
            third = std::move(second);
            EXPECT_EQ(third.get(), raw);
        }
        EXPECT_FALSE(IsOpen(raw));  // closed when its last owner went
    }

    // The second part shows that Close empties the owner, so a later Close or the destructor
    // cannot close a number the system has given out again.
    UniqueFd owner(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int number = owner.get();
    EXPECT_EQ(owner.Close(), 0);
    EXPECT_FALSE(owner.valid());
    // The number is free again; a second Close, or the destructor, must not
    // close whatever gets it next.
    const int reused = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // open returns the lowest free number, so the new descriptor gets the number Close just freed.
    ASSERT_EQ(reused, number);
    // A second Close on an empty owner returns 0 and does nothing.
    EXPECT_EQ(owner.Close(), 0);
    owner.reset();
    EXPECT_TRUE(IsOpen(reused));

    UniqueFd released(reused);
    // release gives the number back without closing it, and the caller then closes it by hand.
    EXPECT_EQ(released.release(), reused);
    EXPECT_TRUE(IsOpen(reused));
    ::close(reused);
}

}  // namespace
}  // namespace tovrin
