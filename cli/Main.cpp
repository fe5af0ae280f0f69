#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "platform/easypod/hidapi/UsbBackend.h"
#include "production/store/StoreLocation.h"

int main(int argc, char** argv) {
    // A reader that stops early (`| head -1`) ends the output, not the
    // command: what is left to print is dropped without a word, and the exit
    // status stays the command's own.
    std::signal(SIGPIPE, SIG_IGN);
    // Parse a copy, so that a store's password can leave the process's own
    // command line, which every user may read.
    std::vector<std::string> copies(argv, argv + argc);
    std::vector<const char*> arguments;
    for (const std::string& copy : copies) arguments.push_back(copy.c_str());
    tovrin::production::store::HidePasswordsInArguments(argc, argv);
    return tovrin::cli::RunCli(argc, arguments.data(), std::cout, std::cerr,
                               tovrin::easypod::UsbBurnerBackend());
}
