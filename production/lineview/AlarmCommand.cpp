/*
 * Feeds each raised alarm's JSON to a shell command on one worker thread, one command at a time.
 * Raise queues the text under the mutex and wakes the worker, and Work takes alarms in order and
 * runs each through RunOne with the lock released, so raising never waits on a command. RunOne
 * spawns /bin/sh -c in a new process group, writes the alarm and a newline to its stdin, and polls
 * for its exit until the time-out, after which the whole group is killed. running_ and the idle_
 * condition let Drain wait until the queue is empty and no command is running.
 */
#include "production/lineview/AlarmCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tovrin::production::lineview {
namespace {

// How often RunOne checks whether the command has ended, so a kill comes within about one poll
// after the time-out.
constexpr auto kPoll = std::chrono::milliseconds(20);

// Turns a waitpid status into the tail of a log line: exit code 3 gives "exited with status 3".
std::string Why(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "ended oddly";
}

// The command in a process group of its own, stdin from the pipe's read end.
pid_t Spawn(const std::string& command, int input, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    sigset_t defaults;
    sigemptyset(&defaults);
    // The server ignores SIGPIPE, and an ignored signal stays ignored across exec; resetting it to
    // default gives the command the usual behaviour, and the empty mask undoes any signals the
    // calling thread blocks.
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 makes the child the leader of a new group whose id is its pid, which is what lets
    // RunOne's kill(-pid) reach everything the shell started.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number rather than setting errno.
    if (failed != 0) {
        error = std::strerror(failed);
        return -1;
    }
    return pid;
}

}  // namespace

AlarmCommand::AlarmCommand(std::string command, std::chrono::milliseconds timeout, Log log)
    : command_(std::move(command)), timeout_(timeout), log_(std::move(log)) {
    // A command that exits without reading its stdin must not take the server with it.
    signal(SIGPIPE, SIG_IGN);
    // Started last, after every member the worker reads is set.
    worker_ = std::thread([this] { Work(); });
}

AlarmCommand::~AlarmCommand() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot miss it between testing its predicate and
        // sleeping.
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void AlarmCommand::Raise(std::string alarmJson) {
    {
        std::lock_guard lock(mutex_);
        // Dropping before pushing keeps the queue at kMaxWaiting: the 65th alarm pushes out the
        // first.
        if (waiting_.size() >= kMaxWaiting) {
            waiting_.pop_front();
            log_("alarm command: more than " + std::to_string(kMaxWaiting) +
                 " alarms waiting; the oldest was dropped");
        }
        waiting_.push_back(std::move(alarmJson));
    }
    wake_.notify_one();
}

void AlarmCommand::Drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !running_; });
}

void AlarmCommand::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // Alarms raised before the server stopped still go out: none is lost.
        if (waiting_.empty()) return;
        std::string json = std::move(waiting_.front());
        waiting_.pop_front();
        running_ = true;
        // Unlocked while the command runs, so Raise and Drain are not held for up to the time-out.
        lock.unlock();
        RunOne(json);
        lock.lock();
        running_ = false;
        idle_.notify_all();
    }
}

void AlarmCommand::RunOne(const std::string& json) {
    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of the child except the read end that dup2 makes its stdin, so
    // the command sees end of input once the write end here is closed.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return log_("alarm command: no pipe: " + std::string(std::strerror(errno)));
    std::string error;
    const pid_t pid = Spawn(command_, pipeEnds[0], error);
    close(pipeEnds[0]);
    if (pid < 0) {
        close(pipeEnds[1]);
        return log_("alarm command: cannot start /bin/sh: " + error);
    }
    // An alarm is far smaller than a pipe's buffer: this write does not wait on the reader.
    const std::string text = json + "\n";
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], text.data(), text.size());
    close(pipeEnds[1]);
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        // EINTR just retries; any other failure gives up on the child.
        if (done < 0 && errno != EINTR)
            return log_("alarm command: lost track of it: " + std::string(std::strerror(errno)));
        if (std::chrono::steady_clock::now() >= deadline) {
            // A negative pid signals the whole process group; the blocking waitpid then reaps the
            // shell.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return log_("alarm command: still running after " + std::to_string(timeout_.count()) +
                        " ms; killed it: " + command_);
        }
        std::this_thread::sleep_for(kPoll);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        log_("alarm command: " + command_ + " " + Why(status));
}

}  // namespace tovrin::production::lineview
