/*
 * Builds the in-process burner as a chain: firmware model, then transport, then fault injector,
 * with an optional request log fed by the firmware. It also builds the "sim" backend entry. Its
 * resolve step turns a parameter into one target, and its open step turns that target either into
 * a fresh in-process burner (empty parameter) or into a socket connection to a running daemon.
 */
#include "burnersim/SimulatorBackend.h"

#include <system_error>

#include "platform/easypod/SocketTransport.h"

namespace tovrin::burnersim {

namespace {

constexpr std::string_view kSimName = "sim";
// Identity of the in-process model: one per program.
constexpr std::string_view kInProcessIdentity = "(in-process)";

// A burner served by another process; every report goes over the socket at the target's parameter.
class DaemonConnection final : public easypod::BurnerConnection {
public:
    explicit DaemonConnection(std::filesystem::path socket) : transport_(std::move(socket)) {}
    easypod::HidTransport& Transport() override { return transport_; }

private:
    easypod::SocketTransport transport_;
};

// The target's identity for a socket, so that two spellings of one path, e.g. "./b.sock" and
// "b.sock" from the same folder, name one burner. If resolving fails, the text as given is used.
std::string CanonicalSocket(std::string_view path) {
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    return error ? std::string(path) : canonical.string();
}

}  // namespace

// The members are built in declaration order: simulator_ wraps firmware_ and faults_ wraps
// simulator_, so each must stay declared after what it wraps. log_ is declared first, so it is
// destroyed after the firmware that writes to it.
SimulatedBurner::SimulatedBurner(const SimulatorSettings& settings, std::unique_ptr<RequestLogFile> log)
    : log_(std::move(log)),
      firmware_(settings.firmware),
      simulator_(firmware_),
      faults_(simulator_, settings.faults) {
    if (log_) firmware_.SetRequestLog(log_->Sink());
}

// An empty logPath means no log. A log that will not open fails the whole make. new is used
// because the constructor is private.
Result<std::unique_ptr<SimulatedBurner>> SimulatedBurner::Make(const SimulatorSettings& settings) {
    std::unique_ptr<RequestLogFile> log;
    if (!settings.logPath.empty()) {
        auto opened = RequestLogFile::Open(settings.logPath);
        if (!opened) return opened.error();
        log = std::move(*opened);
    }
    return std::unique_ptr<SimulatedBurner>(new SimulatedBurner(settings, std::move(log)));
}

easypod::BurnerBackendEntry SimulatorBackend(SimulatorSettings settings) {
    const std::string sim(kSimName);
    // "sim" resolves to one target with an empty parameter and the in-process identity.
    // "sim:/tmp/b" resolves to one with parameter "/tmp/b", the canonical path as its identity,
    // and the name "sim:/tmp/b".
    auto resolve = [sim](std::string_view parameter) -> Result<std::vector<easypod::BurnerTarget>> {
        if (parameter.empty())
            return std::vector<easypod::BurnerTarget>{{sim, "", std::string(kInProcessIdentity), sim}};
        const std::string socket(parameter);
        return std::vector<easypod::BurnerTarget>{{sim, socket, CanonicalSocket(socket), sim + ":" + socket}};
    };
    // The settings are moved into the lambda, and each in-process open makes a new burner from
    // them, so no model state carries from one open to the next.
    auto open =
        [settings = std::move(settings)](
            const easypod::BurnerTarget& target) -> Result<std::unique_ptr<easypod::BurnerConnection>> {
        if (!target.parameter.empty())
            return std::unique_ptr<easypod::BurnerConnection>(
                std::make_unique<DaemonConnection>(target.parameter));
        auto burner = SimulatedBurner::Make(settings);
        if (!burner) return burner.error();
        return std::unique_ptr<easypod::BurnerConnection>(std::move(*burner));
    };
    return {kSimName, "sim, sim:SOCKET", std::move(resolve), std::move(open), {}};
}

}  // namespace tovrin::burnersim
