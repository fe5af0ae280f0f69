/*
 * Starts a program whose standard output and error go to /dev/null, and owns its pid until Stop or
 * Wait reaps it. The destructor calls Stop, so a test that forgets still sends SIGTERM and waits
 * for the child. WaitForSocket polls for a socket file at a path, for a process expected to create
 * one.
 */
#include "tests/support/BackgroundProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace tovrin::testing {

BackgroundProcess::BackgroundProcess(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments) {
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Not on the test's own output: a test that dies without stopping it
    // would leave CTest waiting on the pipe for as long as it runs.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawn reports failure in its return value, not in the pid. Setting pid_ to -1 then
    // makes Stop and Wait return -1 at once.
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

BackgroundProcess::~BackgroundProcess() {
    Stop();
}

int BackgroundProcess::Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    return Wait();
}

int BackgroundProcess::Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    const pid_t pid = pid_;
    // Cleared before waiting, so a second Stop, a Wait or the destructor never signals or waits on
    // a pid that may since belong to another process.
    pid_ = -1;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForSocket(const std::filesystem::path& path) {
    // 100 tries 50 ms apart gives about five seconds; an error reading the path counts as not
    // there yet.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::error_code ignored;
        if (std::filesystem::is_socket(path, ignored)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace tovrin::testing
