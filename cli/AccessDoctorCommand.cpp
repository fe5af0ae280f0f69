/*
 * Registers a "doctor" subcommand that lists attached burners through the context's USB backend
 * and gathers access facts under a root folder (the hidden --root option). It diagnoses those
 * facts and prints each finding with any fix, as aligned text or as JSON. Any finding of kind
 * Problem sets the failure exit code; otherwise the code is left as it was.
 */
#include "cli/AccessDoctorCommand.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "platform/easypod/AccessDoctor.h"

namespace tovrin::cli {
namespace {

using Kind = easypod::AccessFinding::Kind;

struct KindNames {
    const char* label;  // the text output's column
    const char* json;
};
// NamesOf indexes this array by Kind's numeric value, so the entries must follow the enumeration's
// order and count.
constexpr KindNames kKindNames[] = {{"ok:      ", "ok"}, {"note:    ", "note"}, {"problem: ", "problem"}};

const KindNames& NamesOf(Kind kind) {
    return kKindNames[static_cast<int>(kind)];
}

}  // namespace

void AddAccessDoctorCommand(CLI::App& app, CliContext& context) {
    // The option values live in shared storage because CLI11 writes to them during parsing, after
    // this function returns, and the callback reads them through its own copies of the pointers.
    auto root = std::make_shared<std::string>("/");
    auto json = std::make_shared<bool>(false);
    CLI::App* doctor = app.add_subcommand(
        "doctor",
        "Say what stands between this user and the burner, and how to mend it (exit 0: no problem found, "
        "1: a problem was found, 2: usage error)");
    doctor->add_flag("--json", *json, "Print JSON");
    // Lets tests point the rule folders at a made-up tree.
    doctor->add_option("--root", *root, "Look for udev rules under this folder")->group("");
    // context is captured by reference and must outlive the parse and the callback run.
    context.OnCommand(doctor, [&context, root, json] {
        std::vector<easypod::AttachedBurner> burners;
        // With no backend, or no enumerate function, the burner list stays empty and is diagnosed
        // as such.
        if (context.usbBackend && context.usbBackend->enumerate) burners = context.usbBackend->enumerate();
        const easypod::AccessDiagnosis diagnosis =
            easypod::DiagnoseAccess(easypod::GatherAccessFacts(std::move(burners), *root));
        // No burner on the bus is a problem too: a first download cannot start.
        const bool problem =
            std::any_of(diagnosis.findings.begin(), diagnosis.findings.end(),
                        [](const easypod::AccessFinding& finding) { return finding.kind == Kind::Problem; });
        if (*json) {
            // An ordered_json keeps the keys in insertion order in the printed output; an empty
            // fix is written as null.
            nlohmann::ordered_json findings = nlohmann::ordered_json::array();
            for (const easypod::AccessFinding& finding : diagnosis.findings)
                findings.push_back({{"kind", NamesOf(finding.kind).json},
                                    {"text", finding.text},
                                    {"fix", finding.fix.empty() ? nlohmann::ordered_json()
                                                                : nlohmann::ordered_json(finding.fix)}});
            context.out << nlohmann::ordered_json{{"problemFound", problem},
                                                  {"attachedButUnusable", diagnosis.attachedButUnusable},
                                                  {"findings", findings}}
                               .dump(2)
                        << "\n";
        } else {
            for (const easypod::AccessFinding& finding : diagnosis.findings) {
                context.out << NamesOf(finding.kind).label << finding.text << "\n";
                if (!finding.fix.empty()) context.out << "  fix:   " << finding.fix << "\n";
            }
        }
        // Only a problem changes the exit code; notes alone leave it as set before.
        if (problem) context.exitCode = kExitFailed;
    });
}

}  // namespace tovrin::cli
