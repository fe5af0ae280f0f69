/*
 * Gives the process one scratch folder under the temporary folder, named by the first caller and
 * the process id, and on request starts one PostgreSQL server inside it through the configured
 * script. Each is made at most once, and one exit hook stops the server and removes the folder.
 */
#include "bench/production/BenchScratch.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace tovrin::bench {
namespace {

std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

void StopServerAndClean() {
    const std::string command = std::string("'") + TOVRIN_POSTGRES_SERVER_SCRIPT + "' stop '" +
                                (Folder() / "postgres").string() + "' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}

}  // namespace

const std::filesystem::path& Scratch(std::string_view name) {
    static std::once_flag made;
    // Only the first caller's name is used; later names are ignored.
    std::call_once(made, [name] {
        Folder() = std::filesystem::temp_directory_path() /
                   ("tovrin-" + std::string(name) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Folder());
        std::atexit(StopServerAndClean);
    });
    return Folder();
}

std::optional<std::string> ScratchPostgresUri(std::string_view name) {
    static std::optional<std::string> uri;
    static std::once_flag started;
    std::call_once(started, [name] {
        const std::filesystem::path state = Scratch(name) / "postgres";
        const std::string command = std::string("'") + TOVRIN_POSTGRES_SERVER_SCRIPT + "' start '" +
                                    state.string() + "' >/dev/null 2>&1";
        // A failed start leaves uri empty, and that nullopt is returned to every later caller.
        if (std::system(command.c_str()) != 0) return;
        std::ifstream in(state / "uri");
        std::string line;
        if (std::getline(in, line)) uri = line;
    });
    return uri;
}

}  // namespace tovrin::bench
