#include "ui/CDlgBuf.h"

#include "image/DataBufferDump.h"
#include "platform/dialog/TextConversion.h"

namespace tovrin::ui {

CDlgBuf::CDlgBuf(const image::Workbench& workbench, dialog::PromptService& prompts, QWidget* parent)
    : dialog::Dialog(kDataBufferTemplate, parent), workbench_(workbench), prompts_(prompts) {}

void CDlgBuf::OnInitDialog() {
    using namespace buffer_template;
    SetControlText(kImageDump, dialog::FromUtf8(image::ImageDumpText(workbench_.ProgrammingImage())));
    SetControlText(kOptionDump, dialog::FromUtf8(image::OptionDumpText(workbench_.OptionByteBuffer())));
    SetControlText(kQvbChecksum, dialog::FromUtf8(workbench_.QvbChecksumText()));
    SetControlText(kRomChecksum, dialog::FromUtf8(workbench_.RomChecksumText()));
}

void CDlgBuf::reject() {
    OnSaveAs();
}

void CDlgBuf::OnSaveAs() {
    dialog::FileDialogRequest request;
    request.filter = kProjectFileFilter;
    request.defaultExtension = kProjectFilePattern;
    request.initialFileName = kProjectFilePattern;
    const std::optional<std::filesystem::path> chosen = prompts_.ChooseFileToSave(request);
    if (!chosen) return;
    // The image goes whole into a file beside the target, which then takes
    // the target's name: an old file is never left half overwritten.
    if (Status saved = workbench_.SaveImageAs(*chosen); !saved)
        prompts_.Notify(saved.error().message, dialog::PromptIcon::Warning);
}

}  // namespace tovrin::ui
