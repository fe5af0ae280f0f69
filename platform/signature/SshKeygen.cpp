// Signing goes through ssh-keygen itself, so every key it can use (files with
// a passphrase, agent keys, security keys) works without Tovrin holding one.
#include "platform/signature/SshSignature.h"

#include "platform/signature/SshSignatureFormat.h"
#include "platform/system/FileIo.h"
#include "platform/system/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// The process environment, passed unchanged so ssh-keygen sees the same variables, such as the
// agent socket.
extern char** environ;

namespace tovrin::signature {
namespace {

// Looked up on PATH by posix_spawnp and also passed as argv[0].
constexpr const char* kSshKeygen = "ssh-keygen";
// ssh-keygen's messages are a few lines; more is not worth keeping.
constexpr std::size_t kMaxMessageBytes = 16u << 10;

struct Pipe {
    UniqueFd read, write;
};

// O_CLOEXEC keeps both pipe ends out of ssh-keygen except where dup2 places them on its output and
// error, so the pipes reach end of file once it exits.
bool MakePipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    return true;
}

struct Outputs {
    std::string standardOutput, standardError;
};

// Reads both pipes to their ends, keeping at most the given bytes of each.
void Collect(UniqueFd& out, UniqueFd& err, Outputs& outputs) {
    // Both pipes are read in one loop so ssh-keygen cannot block writing one while the other is
    // being waited on.
    while (out || err) {
        pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
        // A poll failure other than an interrupt ends collection with whatever was gathered so
        // far.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            UniqueFd& fd = i == 0 ? out : err;
            // A zero-byte read is end of file and a read error is treated the same: that side is
            // closed and no longer polled.
            if (got <= 0) {
                fd.reset();
                continue;
            }
            std::string& kept = i == 0 ? outputs.standardOutput : outputs.standardError;
            // Standard output keeps one byte past the largest accepted armored signature, so
            // oversize output still fails DearmorSshSignature's size check instead of being cut to
            // fit; bytes past a limit are read and dropped so the child never blocks.
            const std::size_t limit = i == 0 ? kMaxArmoredSignatureBytes + 1 : kMaxMessageBytes;
            kept.append(buffer,
                        std::min(static_cast<std::size_t>(got), limit - std::min(limit, kept.size())));
        }
    }
}

// Drops trailing newlines, carriage returns and spaces so ssh-keygen's message reads inline in the
// error.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Runs ssh-keygen with the file as its standard input; its signature comes
// back on standard output. The exit status, or -1 when it did not exit.
Result<int> RunSshKeygen(std::vector<std::string> arguments, int input, Outputs& outputs) {
    Pipe out, err;
    if (!MakePipe(out) || !MakePipe(err))
        return Error{std::string("cannot make a pipe: ") + std::strerror(errno)};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions apply only in the child: the input file becomes descriptor 0 and the pipes'
    // write ends become 1 and 2.
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, kSshKeygen, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == ENOENT) return Error{"ssh-keygen is not installed (Debian package openssh-client)"};
    if (spawned != 0) return Error{std::string("cannot run ssh-keygen: ") + std::strerror(spawned)};
    // The parent closes its write ends right after spawning; while it holds them, Collect would
    // never see end of file.
    out.write.reset();
    err.write.reset();
    // Output is drained before waiting, since waiting first could deadlock once ssh-keygen fills a
    // pipe.
    Collect(out.read, err.read, outputs);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return Error{std::string("cannot wait for ssh-keygen: ") + std::strerror(errno)};
    }
    // An ssh-keygen killed by a signal gives -1, which the caller reports like any nonzero exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Status SignWithSshKeygen(const std::string& keyPath, const std::string& filePath,
                         std::string_view nameSpace) {
    const std::string failure = "cannot sign " + filePath + ": ";
    // O_NONBLOCK keeps open from hanging on a FIFO before fstat can refuse anything that is not a
    // regular file; it is then cleared so ssh-keygen reads the file normally.
    UniqueFd input(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!input) return Error{failure + std::strerror(errno)};
    if (::fstat(input.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Error{failure + "it is not a regular file"};
    ::fcntl(input.get(), F_SETFL, ::fcntl(input.get(), F_GETFL) & ~O_NONBLOCK);
    Outputs outputs;
    // With no file arguments, ssh-keygen -Y sign signs its standard input and prints the armored
    // signature on standard output.
    Result<int> exit = RunSshKeygen({kSshKeygen, "-Y", "sign", "-f", keyPath, "-n", std::string(nameSpace)},
                                    input.get(), outputs);
    if (!exit) return Error{failure + exit.error().message};
    if (*exit != 0) {
        const std::string message = Trimmed(outputs.standardError);
        return Error{failure +
                     "ssh-keygen says: " + (message.empty() ? "it failed without a message" : message)};
    }
    // The output is dearmored and parsed only as a check; a parse failure is stored in blob so one
    // error path reports either problem, and the text written is ssh-keygen's output unchanged.
    Result<std::vector<std::uint8_t>> blob = DearmorSshSignature(outputs.standardOutput);
    if (blob) {
        if (Result<SshSignatureBlob> parsed = ParseSshSignatureBlob(*blob); !parsed) blob = parsed.error();
    }
    if (!blob) return Error{failure + "ssh-keygen gave no usable signature: " + blob.error().message};
    // The signature goes next to the file with the suffix appended, e.g. a.tar gives a.tar.sig.
    return WriteFileAtomically(filePath + std::string(kSignatureSuffix), outputs.standardOutput);
}

}  // namespace tovrin::signature
