/*
 * Turns the header settings given on the command line into edits of a Workbench, as the window's
 * controls would make them. AddHeaderSettingOptions binds each option into a HeaderSettings, and
 * ApplyHeaderSettings later applies the ones given, in a fixed order: the option bytes, the dialog
 * settings, the four checkboxes, rolling code, the address count, then the hexadecimal fields. The
 * first step that fails stops the rest, and its error is prefixed with the option's name.
 */
#include "cli/HeaderSettings.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/ControlIds.h"
#include "image/ImageHeader.h"
#include "image/Workbench.h"
#include "platform/text/HexDigits.h"

namespace tovrin::cli {
namespace {

// Two hexadecimal digits for each byte of the option block.
constexpr std::size_t kOptionByteDigits = image::header::kOptionBlockLength * 2;

// A successful status passes through unchanged; only an error gains the option name in front.
Status Prefixed(const std::string& option, Status status) {
    if (status) return status;
    return Error{option + ": " + status.error().message};
}

// Reads pairs of digits, high digit first: "A1" gives 0xA1. An odd length or any digit
// StrictHexDigit rejects gives no bytes at all, and an empty text gives an empty vector.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto high = text::StrictHexDigit(text[i]), low = text::StrictHexDigit(text[i + 1]);
        if (!high || !low) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(*high << 4 | *low));
    }
    return bytes;
}

}  // namespace

void AddHeaderSettingOptions(CLI::App& command, HeaderSettings& s) {
    // The flags are ints limited to 0 or 1, so an option left out keeps its unset value and leaves
    // its control as it is.
    auto flag = [&](const char* name, int& target, const char* help) {
        command.add_option(name, target, help)->check(CLI::Range(0, 1))->group("Settings");
    };
    flag("--verify", s.verify, "校验 (header byte 7 bit 0)");
    flag("--program", s.program, "烧录 (bit 1)");
    flag("--blank-check", s.blankCheck, "查空 (bit 2)");
    flag("--test", s.test, "测试 (bit 5); only when the chip's test pattern allows it");
    flag("--rolling-code", s.rollingCode, "滚码使能 (bit 3)");
    command.add_option("--addresses", s.addresses, "Number of rolling-code addresses")
        ->check(CLI::Range(1, 4))
        ->group("Settings");
    // The addresses are stored as text and checked only when applied, by SetHexField.
    for (int i = 0; i < 4; ++i)
        command
            .add_option("--address" + std::to_string(i + 1), s.address[static_cast<std::size_t>(i)],
                        "Rolling-code address " + std::to_string(i + 1) + ", 4 hexadecimal digits")
            ->group("Settings");
    command.add_option("--initial", s.initialValue, "Rolling-code initial value, 8 hexadecimal digits")
        ->group("Settings");
    command.add_option("--step", s.step, "Rolling-code step, 8 hexadecimal digits")->group("Settings");
    command
        .add_option("--option-bytes", s.optionBytes,
                    "Header bytes " + std::to_string(image::header::kOptionBlock) + " to " +
                        std::to_string(image::kImageHeaderByteCount - 1) + " as " +
                        std::to_string(kOptionByteDigits) +
                        " hexadecimal digits, taken in as the option dialogs do")
        ->group("Settings");
    AddDialogSettingOptions(command, s.dialogs);
}

Status ApplyHeaderSettings(image::Workbench& workbench, const HeaderSettings& s) {
    if (!s.optionBytes.empty()) {
        auto bytes = ParseHexBytes(s.optionBytes);
        // Valid hexadecimal of the wrong length is rejected as well, with the same message.
        if (!bytes || s.optionBytes.size() != kOptionByteDigits)
            return Error{"--option-bytes: needs exactly " + std::to_string(kOptionByteDigits) +
                         " hexadecimal digits"};
        // The option dialogs open on a freshly built header and hand their bytes back.
        workbench.BuildHeader();
        if (Status taken = Prefixed("--option-bytes", workbench.TakeOptionBytes(*bytes)); !taken)
            return taken;
    }
    // Dialog settings come after the option bytes, and the single flags and fields after both, so
    // each later step works on the header the earlier ones left.
    if (Status dialogs = ApplyDialogSettings(workbench, s.dialogs); !dialogs) return dialogs;

    struct Flag {
        const char* option;
        int wanted;
        int controlId;
    };
    for (const Flag& f : {Flag{"--verify", s.verify, control::kVerifyCheckbox},
                          Flag{"--program", s.program, control::kProgramCheckbox},
                          Flag{"--blank-check", s.blankCheck, control::kBlankCheckCheckbox},
                          Flag{"--test", s.test, control::kTestCheckbox}}) {
        // kUnset means the option was not given; the checkbox keeps its state.
        if (f.wanted == HeaderSettings::kUnset) continue;
        if (Status set = Prefixed(f.option, workbench.SetFlag(f.controlId, f.wanted == 1)); !set) return set;
    }
    if (s.rollingCode != HeaderSettings::kUnset) {
        if (Status set = Prefixed("--rolling-code", workbench.SetRollingCodeEnabled(s.rollingCode == 1));
            !set)
            return set;
    }
    if (s.addresses != HeaderSettings::kUnset) {
        if (Status set = Prefixed("--addresses", workbench.SetAddressCount(s.addresses)); !set) return set;
    }

    struct Field {
        std::string option;
        // The reference points into s, which outlives the loop.
        const std::string& text;
        int controlId;
    };
    const Field fields[] = {{"--address1", s.address[0], control::kAddress1},
                            {"--address2", s.address[1], control::kAddress2},
                            {"--address3", s.address[2], control::kAddress3},
                            {"--address4", s.address[3], control::kAddress4},
                            {"--initial", s.initialValue, control::kInitialValue},
                            {"--step", s.step, control::kStep}};
    for (const Field& f : fields) {
        // An empty text means the field was not given.
        if (f.text.empty()) continue;
        if (Status set = Prefixed(f.option, workbench.SetHexField(f.controlId, f.text)); !set) return set;
    }
    return Status::Ok();
}

}  // namespace tovrin::cli
