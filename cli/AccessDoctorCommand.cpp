#include "cli/AccessDoctorCommand.h"

#include <memory>
#include <ostream>
#include <string>

#include "platform/easypod/AccessDoctor.h"

namespace tovrin::cli {

void AddAccessDoctorCommand(CLI::App& app, CliContext& context) {
    auto root = std::make_shared<std::string>("/");
    CLI::App* doctor = app.add_subcommand(
        "doctor",
        "Say what stands between this user and the burner, and how to mend it (exit 1: attached but "
        "unusable)");
    // Lets tests point the rule folders at a made-up tree.
    doctor->add_option("--root", *root, "Look for udev rules under this folder")->group("");
    context.OnCommand(doctor, [&context, root] {
        std::vector<easypod::AttachedBurner> burners;
        if (context.usbBackend && context.usbBackend->enumerate) burners = context.usbBackend->enumerate();
        const easypod::AccessDiagnosis diagnosis =
            easypod::DiagnoseAccess(easypod::GatherAccessFacts(std::move(burners), *root));
        for (const easypod::AccessFinding& finding : diagnosis.findings) {
            static constexpr const char* kLabels[] = {"ok:      ", "note:    ", "problem: "};
            context.out << kLabels[static_cast<int>(finding.kind)] << finding.text << "\n";
            if (!finding.fix.empty()) context.out << "  fix:   " << finding.fix << "\n";
        }
        if (diagnosis.attachedButUnusable) context.exitCode = kExitFailed;
    });
}

}  // namespace tovrin::cli
