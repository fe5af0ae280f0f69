/*
 * Runs a program to completion with its standard input fed from a string and both outputs
 * captured, through three pipes and one poll loop. Pipes are made close-on-exec, so only the
 * copies duplicated onto descriptors 0–2 reach the child. HoldsForAnUnprivilegedUser forks
 * instead, runs a callback in the child after dropping root, and reports only whether the child
 * exited with 0.
 */
#include "tests/support/RunProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tovrin::testing {

ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::string& standardInput, const std::vector<std::string>& extraEnvironment) {
    ProcessResult result;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A descriptor made by dup2 does not keep close-on-exec, so the child keeps these three while
    // every other pipe end closes at exec.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<std::string> argvStorage;
    argvStorage.push_back(program.string());
    argvStorage.insert(argvStorage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argvStorage) argv.push_back(a.data());
    argv.push_back(nullptr);

    // An extra variable replaces one of its name (getenv takes the first).
    std::vector<std::string> envStorage;
    for (char** e = environ; *e != nullptr; ++e) envStorage.emplace_back(*e);
    for (const std::string& extra : extraEnvironment) {
        // For "LANG=C" the prefix is "LANG=", so any inherited LANG entry is removed before the
        // new one is added. A text with no '=' becomes the whole name.
        const std::string name = extra.substr(0, extra.find('=')) + "=";
        std::erase_if(envStorage, [&](const std::string& e) { return e.starts_with(name); });
        envStorage.push_back(extra);
    }
    std::vector<char*> envp;
    for (auto& e : envStorage) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The child's ends close below; while the parent still held out[1] or err[1], those pipes
    // would never report end of file after the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }

    std::size_t written = 0;
    if (standardInput.empty()) {
        ::close(in[1]);
        in[1] = -1;
    }
    // Reading and writing in one loop keeps a child that fills an output pipe before it drains its
    // input from blocking both sides. poll skips a negative fd, as in[1] is when no input is
    // given.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0 || fds[2].fd >= 0) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP with no data left makes read return 0, which closes that pipe and lowers
            // open.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.standardOutput : result.standardError)
                    .append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = ::write(fds[2].fd, standardInput.data() + written, standardInput.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // Partial writes resume from written. A failed write or the last byte closes the pipe,
            // so the child sees end of input.
            if (n <= 0 || written == standardInput.size()) {
                ::close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool HoldsForAnUnprivilegedUser(const std::function<bool()>& check) {
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // The group is set first because setgid is no longer permitted once the user id is
        // dropped. Exit 3 marks a failed drop, which the caller sees as false.
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tovrin::testing
