/*
 * Keeps the selected chip's programming image and the header values the window's controls stand
 * for, and moves data between them. SelectPosition sizes the image; loading a source fills it from
 * HEX records or a project file, after which CompleteLoad copies the header into workingHeader_,
 * ShowHeader spreads it into controls_ and recomputes checksums, and BuildHeader writes controls_
 * back into the header and over the image's start. ControlStates derives what is offered from
 * download, operator-mode and rolling-code state, and the Set methods refuse a change to a control
 * it leaves disabled. DecideSave writes a changed image back to the project file.
 */
#include "image/Workbench.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "image/Checksums.h"
#include "image/ChipNames.h"
#include "image/HexRecords.h"
#include "image/PatternFiles.h"
#include "image/ProjectFile.h"
#include "platform/system/FileIo.h"
#include "platform/system/Prefault.h"
#include "platform/text/GbkText.h"
#include "platform/text/UserText.h"

namespace tovrin::image {
namespace {

// Name and flags a HEX load starts from; they remain only for a chip without a definition.
constexpr std::string_view kHeaderTemplateName = "Q3L88XX";
constexpr uint8_t kHeaderTemplateFlags = 0xFF;
// The template name takes bytes 0 to 6 and the flags byte 7, so the erased fill starts right after
// them.
constexpr std::size_t kFirstErasedByte = 8;

constexpr std::string_view kPatternExtension = ".pat";
constexpr std::string_view kPattern2Extension = ".pat2";
// Bits of TestPattern byte 7 that say the chip can be function-tested.
constexpr std::size_t kPatternTestByte = 7;
// Either of the two bits is enough to offer the function test.
constexpr uint8_t kPatternTestBits = 0x03;

constexpr std::string_view kZeroLengthText = "File length is zero.";
constexpr std::string_view kInvalidSourceText = "Invalid source file to program ";
constexpr std::string_view kLoadFailedStatus =
    TOVRIN_TEXT("Tovrin", "\r\n文件未打开！\r\n\r\n QVB文件格式错误！");
constexpr std::string_view kLoadFailedNotice =
    TOVRIN_TEXT("Tovrin", "\r\n  文件未打开！\r\n\r\n QVB文件格式错误！");
constexpr std::string_view kLoadedStatus =
    TOVRIN_TEXT("Tovrin", "\r\n文件打开成功!\r\n\r\n请选择芯片配置或直接下载");
constexpr std::string_view kHexLoadedNotice =
    TOVRIN_TEXT("Tovrin", "\r\n     文件打开成功!\r\n\r\n请确认芯片型号及选择芯片配置");
constexpr std::string_view kWarningLead = "\r\n\r\n";
constexpr const char* kBadChecksumWarning = TOVRIN_TEXT("Tovrin", "警告: 有 %zu 条记录校验和错误!");
constexpr const char* kBeyondCodeAreaWarning =
    TOVRIN_TEXT("Tovrin", "警告: 有 %zu 个字节超出芯片代码区，已丢弃!");
constexpr const char* kAddressRecordWarning =
    TOVRIN_TEXT("Tovrin", "警告: 有 %zu 个字节来自地址记录(类型02-05)，已写入代码区!");
constexpr const char* kExtendedAddressWarning =
    TOVRIN_TEXT("Tovrin", "警告: 有 %zu 个字节属于扩展地址(64K以上)，已按低16位地址写入代码区!");

// Starts from IncompleteFileWarnings and appends one line for each nonzero count, always in the
// order checksum, beyond code area, address records, extended address.
std::vector<std::string> HexWarnings(const HexParseSummary& summary) {
    std::vector<std::string> warnings = IncompleteFileWarnings(summary);
    auto add = [&warnings](const char* format, std::size_t count) {
        if (count == 0) return;
        // The catalogue's English may be longer than the Chinese.
        const std::string translated = text::UserFormat(format);
        // snprintf with a null buffer returns the length the text needs; the second call's size +
        // 1 lets it write its terminating zero into the slot std::string keeps after its last
        // character.
        std::string line(static_cast<std::size_t>(std::snprintf(nullptr, 0, translated.c_str(), count)),
                         '\0');
        std::snprintf(line.data(), line.size() + 1, translated.c_str(), count);
        warnings.push_back(std::move(line));
    };
    add(kBadChecksumWarning, summary.badChecksumRecords);
    add(kBeyondCodeAreaWarning, summary.bytesBeyondImage);
    add(kAddressRecordWarning, summary.addressRecordBytes);
    add(kExtendedAddressWarning, summary.extendedAddressBytes);
    return warnings;
}

constexpr std::size_t kHeaderBytes = catalogue::kImageHeaderByteCount;

// The refusals of the header operations name the setting, not a control:
// the window never shows them (its controls are disabled instead), and the
// command line puts its own option in front of them.
constexpr std::string_view kRollingCodeDisabledReason = "the rolling code is off";
constexpr std::string_view kDisabledDuringDownload = "a download is under way";
constexpr std::string_view kDownloadUnderWay = "a download is already under way";
// Read in the window beside its own lead, hence in the user's language.
constexpr std::string_view kNoChipSelected =
    TOVRIN_TEXT("Tovrin", "未选择芯片: Device 文件夹中没有可读的芯片定义");
// Any window that would change the image reads it, in the user's language.
constexpr std::string_view kImageFixedDuringDownload =
    TOVRIN_TEXT("Tovrin", "正在下载，下载结束前不能更改设置");
constexpr int kMaxAddressCount = 4;
constexpr int kAddressCountOfAnyChip = 2;  // three and four are the Q3L88's alone
constexpr std::string_view kTestCheckboxDisabled =
    "the function test cannot change: the chip's test pattern does not allow it";

// The setting a hexadecimal edit holds, as a refusal names it.
std::string HexFieldName(int controlId) {
    // Address edits are numbered from 1; any id that is neither an address edit nor kInitialValue
    // is named as the step, so callers pass only ids HexFieldFor accepts.
    for (std::size_t i = 0; i < control::kAddressEdits.size(); ++i)
        if (control::kAddressEdits[i] == controlId) return "rolling-code address " + std::to_string(i + 1);
    return controlId == control::kInitialValue ? "the rolling-code initial value" : "the rolling-code step";
}

// A definition can declare any size; an image below the header would leave
// the header unbacked, and one no source file could fill is not a chip.
uint32_t UsableImageByteCount(uint32_t declared) {
    // A declared 0 becomes kHeaderBytes, and anything above kMaxImageByteCount becomes that
    // maximum.
    return std::clamp<uint32_t>(declared, kHeaderBytes, catalogue::kMaxImageByteCount);
}
// A project file of the largest image, and a HEX text of it, must be readable.
static_assert(limits::kMaxSourceFileBytes >= 3 * std::size_t{catalogue::kMaxImageByteCount});

// Reads a pattern file over the start of pattern, grown to size; false (and
// pattern emptied) when the file cannot be opened.
bool ReadPattern(const std::filesystem::path& path, std::size_t size, std::vector<uint8_t>& pattern) {
    const auto bytes = ReadFilePrefix(path, size);
    if (!bytes) {
        pattern.clear();
        return false;
    }
    // The resize comes before the copy, which writes over the start only; bytes the read does not
    // reach keep what pattern held, or zero where the resize added them.
    pattern.resize(size);
    std::copy(bytes->begin(), bytes->end(), pattern.begin());
    return true;
}

}  // namespace

// The image starts as kInitialImageByteCount zero bytes with checksums_ sized to match; the
// refresh gives the address edits their cleared text from the start.
Workbench::Workbench(ProgramPaths paths, const catalogue::DeviceCatalogue& catalogue,
                     StatusReporter reportStatus)
    : paths_(std::move(paths)),
      catalogue_(catalogue),
      reportStatus_(std::move(reportStatus)),
      image_(kInitialImageByteCount, 0),
      checksums_(kInitialImageByteCount) {
    RefreshRollingCodeControls();
}

void Workbench::Report(std::string_view text) const {
    // Without a reporter, reports are dropped.
    if (reportStatus_) reportStatus_(text);
}

void Workbench::ResizeImage() {
    const std::size_t before = image_.size();
    // Growth beyond the capacity reserves once and prefaults the new tail, from the old size to
    // the new capacity, before resize zero-fills it.
    if (imageByteCount_ > image_.capacity()) {
        image_.reserve(imageByteCount_);
        PrefaultForWriting(image_.data() + before, image_.capacity() - before);
    }
    image_.resize(imageByteCount_, 0);
    // Called after every size change with the old and new sizes, so the checksum state follows the
    // image.
    checksums_.ImageResized(before, image_.size());
}

void Workbench::SelectPosition(std::size_t position) {
    // The position is not checked here: SelectChipByName and PositionOfExactName take it from the
    // catalogue, and the other callers check it against Size first.
    const catalogue::ChipListEntry& entry = catalogue_.Entries()[position];
    // Set before ResizeImage, which reads imageByteCount_.
    imageByteCount_ = UsableImageByteCount(entry.imageByteCount);
    bitWidth_ = entry.bitWidth;
    ResizeImage();
    selectedChipName_ = entry.name;
    selectedPosition_ = position;
}

void Workbench::WriteHeaderSections(const catalogue::ChipDefinition& definition) {
    // Sections describe the header; bytes a section declares past it would
    // land in the code area, so they are left out.
    const std::size_t end = std::min(image_.size(), kHeaderBytes);
    for (const catalogue::HeaderSection& section : definition.headerSections) {
        for (std::size_t i = 0; i < section.bytes.size(); ++i) {
            const std::size_t target = std::size_t{section.offset} + i;
            if (target >= end) break;
            image_[target] = section.bytes[i];
        }
    }
}

void Workbench::ApplyChipDefinition() {
    // A chip without a definition writes no sections; the header is then taken from the image and
    // shown.
    WriteHeaderSections(catalogue_.DefinitionOrEmpty(selectedChipName_));
    std::copy_n(image_.begin(), kHeaderBytes, workingHeader_.begin());
    ShowHeader();
}

void Workbench::ComputeChecksums() {
    // ROM first, then QVB, the same order ImageForBurner follows; both go into workingHeader_
    // only, and reach the image when BuildHeader copies the header over.
    const uint16_t rom = checksums_.Rom(workingHeader_, image_);
    WriteLe16(workingHeader_, header::kRomChecksum, rom);
    romChecksumText_ = ChecksumText(rom);
    const uint16_t qvb = checksums_.Qvb(workingHeader_, image_);
    WriteLe16(workingHeader_, header::kQvbChecksum, qvb);
    qvbChecksumText_ = ChecksumText(qvb);
}

void Workbench::ShowHeader() {
    // The controls take the header's values, and the checksum texts are recomputed, so what is
    // shown matches workingHeader_ with the current image.
    const DecodedHeader h = DecodeHeader(workingHeader_);
    controls_.addressCountIndex = h.addressCountIndex;
    for (std::size_t i = 0; i < controls_.addresses.size(); ++i)
        controls_.addresses[i].SetValue(h.addresses[i]);
    controls_.initialValue.SetValue(h.initialValue);
    controls_.step.SetValue(h.step);

    controls_.verify = h.verify;
    controls_.program = h.program;
    controls_.blankCheck = h.blankCheck;
    controls_.rollingCodeEnabled = h.rollingCode;
    controls_.carriedFlag = h.carried;
    controls_.test = h.test;

    ComputeChecksums();

    char display[16];
    const auto& o = h.optionBlock;
    // Shown high byte first in two groups: bytes 12 34 56 78 appear as 7856,3412; the 9 characters
    // and terminator fit in 16.
    std::snprintf(display, sizeof display, "%02X%02X,%02X%02X", o[3], o[2], o[1], o[0]);
    configurationDisplay_ = display;

    RefreshRollingCodeControls();
}

void Workbench::BuildHeader() {
    ImageHeader& h = workingHeader_;
    // Index 0 to 3 is stored as 1 to 4, which AddressCountIndexFromByte reads back as the same
    // index.
    h[header::kAddressCount] = static_cast<uint8_t>(controls_.addressCountIndex + 1);
    // The zero block is cleared on every build, whatever the loaded header held there.
    std::fill_n(h.begin() + header::kZeroBlock, header::kZeroBlockLength, 0);
    for (std::size_t i = 0; i < controls_.addresses.size(); ++i) {
        // Only the low 16 bits of each address field are stored.
        WriteLe16(h, header::kAddresses[i],
                  static_cast<uint16_t>(controls_.addresses[i].GetValue() & 0xFFFF));
    }
    WriteLe32(h, header::kStep, controls_.step.GetValue());
    WriteLe32(h, header::kInitialValue, controls_.initialValue.GetValue());

    // Bit 6 is the one flag no control drives; it survives from the header, the others come from
    // controls_, and bit 7 always ends up clear.
    uint8_t flags = h[header::kFlags] & flag::kKeptBit6;
    if (controls_.verify) flags |= flag::kVerify;
    if (controls_.program) flags |= flag::kProgram;
    if (controls_.blankCheck) flags |= flag::kBlankCheck;
    if (controls_.rollingCodeEnabled) flags |= flag::kRollingCode;
    if (controls_.carriedFlag) flags |= flag::kCarried;
    if (controls_.test) flags |= flag::kTest;
    h[header::kFlags] = flags;

    // Checksums come after every field is written; the header then overwrites the image's start,
    // and optionByteBuffer_ takes the header from the option block's start to its end.
    ComputeChecksums();
    std::copy(h.begin(), h.end(), image_.begin());
    optionByteBuffer_.assign(h.begin() + header::kOptionBlock, h.end());
}

void Workbench::ReceiveOptionBytes() {
    // Capped at the block's length; a shorter buffer overwrites only the block's start, and the
    // rest keeps the header's bytes.
    const std::size_t count = std::min(optionByteBuffer_.size(), header::kOptionBlockLength);
    std::copy_n(optionByteBuffer_.begin(), count, workingHeader_.begin() + header::kOptionBlock);
    ShowHeader();
}

bool Workbench::SelectChipByName(std::string_view name) {
    const std::optional<std::size_t> position = catalogue_.FindByPrefix(name);
    // No match leaves the selection and image as they were.
    if (!position) return false;
    SelectPosition(*position);
    ApplyChipDefinition();
    return true;
}

bool Workbench::SelectInitialChip(std::size_t position) {
    if (position >= catalogue_.Size()) return false;
    SelectPosition(position);
    ApplyChipDefinition();
    return true;
}

bool Workbench::ChangeChip(std::size_t position) {
    if (position >= catalogue_.Size()) return false;
    SelectPosition(position);
    ApplyChipDefinition();
    // A HEX source is reloaded so its records are laid out for the new chip's size and definition;
    // the load's result is dropped and ChangeChip still returns true.
    if (sourceIsHex_) (void)LoadSourceFile();
    return true;
}

bool Workbench::LoadSourceFile() {
    sourceIsHex_ = false;
    sourceReadFailure_.clear();
    const std::filesystem::path path(sourcePath_);
    // Read with limits::kMaxSourceFileBytes as the cap, which the static_assert keeps large enough
    // for the biggest image.
    const auto bytes = ReadFileBytes(path, limits::kMaxSourceFileBytes);
    if (!bytes) {
        sourceReadFailure_ = bytes.error().message;
        return false;
    }
    return LoadSourceBytes(*bytes);
}

bool Workbench::LoadSourceBytes(std::span<const uint8_t> fileBytes) {
    sourceIsHex_ = false;
    sourceFormatFailure_.clear();
    hexSummary_ = {};
    // image_ is brought to the selected chip's size before either loader writes into it.
    ResizeImage();
    // The extension alone picks the loader: any path not ending in .hex, in any case, is read as a
    // project file.
    return HasHexExtension(sourcePath_) ? LoadHex(fileBytes) : LoadProjectFile(fileBytes);
}

bool Workbench::LoadHex(std::span<const uint8_t> fileBytes) {
    sourceIsHex_ = true;
    if (fileBytes.empty()) {
        // An empty file returns true without CompleteLoad, so the header, controls and patterns
        // keep what they held.
        hexSummary_ = StoreHexRecords({}, image_);  // stores nothing; says what is missing
        Report(kZeroLengthText);
        return true;
    }
    // The order matters: template name and flags, erased fill, the definition's sections, then the
    // HEX records, so file data wins over everything before it.
    std::copy(kHeaderTemplateName.begin(), kHeaderTemplateName.end(), image_.begin());
    image_[header::kFlags] = kHeaderTemplateFlags;
    const uint8_t erasedHigh = catalogue::ErasedHighByte(bitWidth_);
    // Even offsets get kErasedLowByte and odd ones the high byte for the chip's bit width.
    for (std::size_t i = kFirstErasedByte; i < image_.size(); ++i) {
        image_[i] = (i % 2 == 0) ? kErasedLowByte : erasedHigh;
    }
    // Find rather than DefinitionOrEmpty: without a definition the template name and flags remain.
    if (const catalogue::ChipDefinition* definition = catalogue_.Find(selectedChipName_)) {
        WriteHeaderSections(*definition);
    }
    const std::string_view text(reinterpret_cast<const char*>(fileBytes.data()), fileBytes.size());
    hexSummary_ = StoreHexRecords(text, image_);
    // Told after the records are stored, so the checksums cover the new code area.
    checksums_.CodeAreaChanged();
    return CompleteLoad();
}

std::optional<std::size_t> Workbench::PositionOfExactName(std::string_view name) const {
    // A listed name without a readable definition gives nullopt; otherwise the first entry with
    // exactly that name is taken.
    if (!catalogue_.Find(name)) return std::nullopt;
    const auto& entries = catalogue_.Entries();
    for (std::size_t position = 0; position < entries.size(); ++position)
        if (entries[position].name == name) return position;
    return std::nullopt;
}

bool Workbench::LoadProjectFile(std::span<const uint8_t> fileBytes) {
    // The family rule would take a file saved for Q3L88A to Q3L88, whose
    // image has another size; a chip listed under the stored name is the
    // one the file was saved for.
    const std::string stored = HeaderChipName(fileBytes);
    // An exact name is tried first; only without one does the family rule pick a chip by prefix.
    if (const auto exact = PositionOfExactName(stored)) {
        SelectPosition(*exact);
        ApplyChipDefinition();
    } else if (!SelectChipByName(ApplyFamilyRule(stored))) {
        sourceFormatFailure_ =
            "it names the chip \"" + text::FileNameToUtf8(stored) + "\", which no chip definition matches";
        Report(kInvalidSourceText);
        return false;
    }
    // A larger file is accepted and only its first imageByteCount_ bytes are copied.
    if (fileBytes.size() < imageByteCount_) {
        sourceFormatFailure_ = "it holds " + std::to_string(fileBytes.size()) + " bytes, fewer than the " +
                               std::to_string(imageByteCount_) + "-byte image of " +
                               text::FileNameToUtf8(selectedChipName_);
        Report(kInvalidSourceText);
        return false;
    }
    std::copy_n(fileBytes.begin(), imageByteCount_, image_.begin());
    checksums_.CodeAreaChanged();
    return CompleteLoad();
}

bool Workbench::CompleteLoad() {
    // The header comes from the image and ShowHeader recomputes both checksums into
    // workingHeader_, so savedImageChecksum_ holds the computed QVB value.
    std::copy_n(image_.begin(), kHeaderBytes, workingHeader_.begin());
    ShowHeader();
    chipListEnabled_ = sourceIsHex_;
    RefreshRollingCodeControls();
    savedImageChecksum_ = ReadLe16(workingHeader_, header::kQvbChecksum);
    // For a project file the computed value is compared with the one stored in the file's own
    // bytes; on a mismatch the image is zeroed, while the chip selection and controls already
    // changed stay. HEX loads skip the check.
    if (!sourceIsHex_ && ReadLe16(image_, header::kQvbChecksum) != savedImageChecksum_) {
        sourceFormatFailure_ = "its checksum does not match its content";
        std::fill(image_.begin(), image_.end(), 0);
        checksums_.CodeAreaChanged();
        return false;
    }
    // Patterns first, then BuildHeader writes the controls back into the header and over the
    // image's start.
    LoadTestPatterns();
    BuildHeader();
    return true;
}

void Workbench::LoadTestPatterns() {
    // The name comes from the image header through the family rule; a '/' in it refuses both
    // lookups, and both patterns end empty.
    const std::string name = ApplyFamilyRule(HeaderChipName(image_));
    // The name comes from the file's own bytes; it must not lead out of Pats/.
    const bool usable = name.find('/') == std::string::npos;

    bool found = usable && ReadPattern(FindPatternFile(paths_, name, kPatternExtension), kTestPatternBytes,
                                       testPattern_);
    if (!found) testPattern_.clear();
    // The test is offered only when the first pattern was read and its byte 7 has bit 0 or 1 set.
    patternAllowsTest_ = found && (testPattern_[kPatternTestByte] & kPatternTestBits) != 0;

    found = usable &&
            ReadPattern(FindPatternFile(paths_, name, kPattern2Extension), kTestPattern2Bytes, testPattern2_);
    if (!found) testPattern2_.clear();
}

Status Workbench::UseTestPatterns(std::span<const uint8_t> pattern, std::span<const uint8_t> pattern2) {
    if (Status may = MayChangeImage(); !may) return may;
    // Both sizes are checked before either pattern is replaced; an empty span clears that pattern.
    if (!pattern.empty() && pattern.size() != kTestPatternBytes)
        return Error{"a test pattern holds " + std::to_string(kTestPatternBytes) + " bytes, not " +
                     std::to_string(pattern.size())};
    if (!pattern2.empty() && pattern2.size() != kTestPattern2Bytes)
        return Error{"a second test pattern holds " + std::to_string(kTestPattern2Bytes) + " bytes, not " +
                     std::to_string(pattern2.size())};
    testPattern_.assign(pattern.begin(), pattern.end());
    testPattern2_.assign(pattern2.begin(), pattern2.end());
    // Same rule as LoadTestPatterns: a pattern must be present and its byte 7 must allow the test.
    patternAllowsTest_ = !testPattern_.empty() && (testPattern_[kPatternTestByte] & kPatternTestBits) != 0;
    return Status::Ok();
}

SelectFileReport Workbench::SelectSourceFile(const std::filesystem::path& path) {
    sourcePath_ = path.string();
    return ReportSelection(LoadSourceFile());
}

SelectFileReport Workbench::SelectSourceFile(const std::filesystem::path& path,
                                             std::span<const uint8_t> fileBytes) {
    // The given bytes are loaded; the path only picks the loader by extension and names the save
    // target.
    sourcePath_ = path.string();
    return ReportSelection(LoadSourceBytes(fileBytes));
}

SelectFileReport Workbench::ReportSelection(bool loaded) {
    SelectFileReport report;
    report.success = loaded;
    // On failure the read reason and path are added to both texts only when the read itself
    // failed; a format reason goes into formatFailure alone.
    if (!report.success) {
        report.statusText = text::UserText(kLoadFailedStatus);
        report.messageBoxText = text::UserText(kLoadFailedNotice);
        if (!sourceReadFailure_.empty()) {
            report.readFailure = sourceReadFailure_;
            const std::string why = std::string(kWarningLead) + sourcePath_ + " " + sourceReadFailure_;
            report.statusText += why;
            *report.messageBoxText += why;
        }
        report.formatFailure = sourceFormatFailure_;
        return report;
    }
    report.badChecksumRecords = hexSummary_.badChecksumRecords;
    report.warnings = HexWarnings(hexSummary_);
    std::string warning;
    // Each warning follows its own blank-line lead, and the same block is appended to the status
    // and, for HEX, to the message box.
    for (const std::string& line : report.warnings) warning += std::string(kWarningLead) + line;
    report.statusText = text::UserText(kLoadedStatus) + warning;
    if (sourceIsHex_) report.messageBoxText = text::UserText(kHexLoadedNotice) + warning;
    // Only a successful load sets sourceLoaded_, which the download button and DecideSave rely on.
    sourceLoaded_ = true;
    return report;
}

bool Workbench::OffersAddressCount(int count) const {
    // Example: with the rolling code on and any chip other than exactly Q3L88, counts 1 and 2 are
    // offered and 3 and 4 are not.
    if (!controls_.rollingCodeEnabled || count < 1 || count > kMaxAddressCount) return false;
    return count <= kAddressCountOfAnyChip || IsExactQ3L88(selectedChipName_);
}

void Workbench::RefreshRollingCodeControls() {
    // Every address edit whose state IsCleared reports takes kClearedAddressText, so controls_
    // holds what the window shows and BuildHeader later writes it.
    for (std::size_t i = 0; i < control::kAddressEdits.size(); ++i)
        if (IsCleared(StateOf(control::kAddressEdits[i])))
            (void)controls_.addresses[i].SetText(kClearedAddressText);
}

ControlStateList Workbench::ControlStates() const {
    // A download takes the image as it was when it started; nothing that
    // would change it, or the chip, is offered until it ends.
    const bool idle = !downloadActive_;
    const bool rollingCode = controls_.rollingCodeEnabled;
    // The base list comes before the radios, labels and edits appended below, and
    // ApplyOperatorMode runs over the whole list.
    ControlStateList states = {
        {control::kDownloadButton, burnerPresent_ && sourceLoaded_ && idle},
        // Both stay enabled during a download and ignore clicks, as 5, 6 and 1055 do.
        {control::kChipChecksumButton, burnerPresent_},
        {control::kSelectFileButton, true},
        {control::kConfigurationButton, true},
        {control::kDataBufferButton, true},
        {control::kPinTestButton, true},
        {control::kFirmwareVersionList, false},  // display only
        {control::kChipList, chipListEnabled_ && idle},
        {control::kVerifyCheckbox, idle},
        {control::kBlankCheckCheckbox, idle},
        {control::kProgramCheckbox, idle},
        {control::kTestCheckbox, patternAllowsTest_ && idle},
        {control::kRollingCodeEnable, idle},
    };
    // Added in place: a moved temporary trips GCC's false warning about
    // the optional text.
    auto add = [&states](int id, bool enabled, bool readOnly = false) -> ControlState& {
        ControlState& state = states.emplace_back();
        state.id = id;
        state.enabled = enabled;
        state.readOnly = readOnly;
        return state;
    };
    // Radio i offers count i + 1.
    for (std::size_t i = 0; i < control::kAddressCountRadios.size(); ++i)
        add(control::kAddressCountRadios[i], OffersAddressCount(static_cast<int>(i) + 1) && idle);
    add(control::kInitialValueLabel, rollingCode);
    add(control::kStepLabel, rollingCode);

    // The clamp keeps the index 0 to 3, so 1 to 4 edits are writable; index 1 leaves the first two
    // edits writable and clears the others.
    const int writableAddresses = std::clamp(controls_.addressCountIndex, 0, kMaxAddressCount - 1) + 1;
    for (std::size_t i = 0; i < control::kAddressEdits.size(); ++i) {
        const int id = control::kAddressEdits[i];
        // Rolling code off disables every edit without touching its text; edits past the count are
        // cleared; the rest are editable when idle and read-only during a download.
        if (!rollingCode)  // disabled, but the texts stay as they are
            add(id, false, true);
        else if (static_cast<int>(i) >= writableAddresses)
            add(id, false, true).text = std::string(kClearedAddressText);
        else
            add(id, idle, !idle);
    }
    // Editable only with the rolling code on and no download; read-only otherwise.
    for (int id : {control::kInitialValue, control::kStep})
        add(id, rollingCode && idle, !rollingCode || !idle);
    // Applied last, so operator mode overrides every state above.
    if (operatorMode_) ApplyOperatorMode(states);
    return states;
}

void Workbench::ApplyOperatorMode(ControlStateList& states) {
    // The option dialogs stay to be read: their buttons keep their state,
    // and what they hand back is refused (TakeOptionBytes).
    for (ControlState& state : states) {
        const int id = state.id;
        const bool keeps = id == control::kDownloadButton || id == control::kChipChecksumButton ||
                           id == control::kConfigurationButton || id == control::kDataBufferButton ||
                           id == control::kPinTestButton || id == control::kFirmwareVersionList ||
                           id == control::kInitialValueLabel || id == control::kStepLabel;
        if (keeps) continue;
        // Every control not kept is disabled; the edits are also made read-only.
        state.enabled = false;
        const bool edit = id == control::kInitialValue || id == control::kStep ||
                          std::find(control::kAddressEdits.begin(), control::kAddressEdits.end(), id) !=
                              control::kAddressEdits.end();
        if (edit) state.readOnly = true;
    }
}

// ControlStates is rebuilt on each call, so each StateOf builds the whole list; an id it lacks
// comes back disabled.
ControlState Workbench::StateOf(int controlId) const {
    // A control the list does not name is not offered.
    return FindControlState(ControlStates(), controlId)
        .value_or(ControlState{.id = controlId, .enabled = false});
}

Status Workbench::MayDownload() const {
    // A running download is reported before a missing chip definition.
    if (downloadActive_) return Error{std::string(kDownloadUnderWay)};
    if (!catalogue_.Find(selectedChipName_)) return Error{text::UserText(kNoChipSelected)};
    return Status::Ok();
}

Status Workbench::MayChangeImage() const {
    if (downloadActive_) return Error{text::UserText(kImageFixedDuringDownload)};
    // Download takes precedence over operator mode when both apply.
    if (operatorMode_) return Error{text::UserText(kJobFixesSettings)};
    return Status::Ok();
}

// Maps ids the same way HexFieldName does; nullptr for any other id.
HexField* Workbench::HexFieldFor(int controlId) {
    for (std::size_t i = 0; i < control::kAddressEdits.size(); ++i)
        if (control::kAddressEdits[i] == controlId) return &controls_.addresses[i];
    if (controlId == control::kInitialValue) return &controls_.initialValue;
    if (controlId == control::kStep) return &controls_.step;
    return nullptr;
}

// A request is refused only when it would change the value and the check box is disabled; the
// reason is the download when one runs, otherwise the test-pattern text. Example: with
// patternAllowsTest_ false and no download, setting the test flag true is refused, while setting
// it false when already false succeeds.
Status Workbench::SetFlag(int controlId, bool on) {
    bool* member = nullptr;
    switch (controlId) {
        case control::kVerifyCheckbox:
            member = &controls_.verify;
            break;
        case control::kBlankCheckCheckbox:
            member = &controls_.blankCheck;
            break;
        case control::kProgramCheckbox:
            member = &controls_.program;
            break;
        case control::kTestCheckbox:
            member = &controls_.test;
            break;
        default:
            return Error{"control " + std::to_string(controlId) + " is no programming-flag check box"};
    }
    // A disabled check box cannot be clicked; asking for the value it already has changes nothing.
    if (*member != on && !StateOf(controlId).enabled)
        return Error{downloadActive_
                         ? "the programming flags cannot change: " + std::string(kDisabledDuringDownload)
                         : std::string(kTestCheckboxDisabled)};
    *member = on;
    return Status::Ok();
}

Status Workbench::SetRollingCodeEnabled(bool on) {
    // Same rule as SetFlag: refused only when the value would change and the check box is
    // disabled.
    if (on != controls_.rollingCodeEnabled && !StateOf(control::kRollingCodeEnable).enabled)
        return Error{"the rolling code cannot be switched on or off: " +
                     std::string(kDisabledDuringDownload)};
    controls_.rollingCodeEnabled = on;
    // The rolling code decides which address edits are cleared, so their texts are refreshed.
    RefreshRollingCodeControls();
    return Status::Ok();
}

Status Workbench::SetAddressCount(int count) {
    // The range is checked against the four radios before their state.
    if (count < 1 || count > static_cast<int>(control::kAddressCountRadios.size()))
        return Error{"the rolling code has 1 to 4 addresses, not " + std::to_string(count)};
    const std::size_t index = static_cast<std::size_t>(count - 1);
    if (!StateOf(control::kAddressCountRadios[index]).enabled) {
        std::string why = "the rolling code cannot have " + std::to_string(count) + " addresses: ";
        // The reason is chosen in order: download, rolling code off, then the chip's limit.
        if (downloadActive_)
            why += kDisabledDuringDownload;
        else if (!controls_.rollingCodeEnabled)
            why += kRollingCodeDisabledReason;
        else
            why += "only the chip " + std::string(kQ3L88ChipName) + " offers three or four addresses";
        return Error{why};
    }
    controls_.addressCountIndex = count - 1;
    RefreshRollingCodeControls();
    return Status::Ok();
}

Status Workbench::SetHexField(int controlId, std::string_view text) {
    HexField* field = HexFieldFor(controlId);
    if (!field) return Error{"control " + std::to_string(controlId) + " is no hexadecimal edit"};
    const std::string name = HexFieldName(controlId);
    // The format is checked before the state, so a malformed text is refused with the digit count
    // even when the field is locked.
    if (!field->Accepts(text))
        return Error{name + " needs exactly " + std::to_string(field->DigitCount()) +
                     " hexadecimal digits, not \"" + std::string(text) + "\""};
    const ControlState state = StateOf(controlId);
    if (!state.enabled || state.readOnly) {
        // The reason is chosen in order: rolling code off, a cleared edit past the count, then a
        // running download.
        std::string why = name + " cannot change: ";
        if (!controls_.rollingCodeEnabled)
            why += kRollingCodeDisabledReason;
        else if (IsCleared(state))
            why += "it lies beyond the chosen number of addresses";
        else
            why += kDisabledDuringDownload;
        return Error{why};
    }
    (void)field->SetText(text);
    // Entering a value may change which edits are cleared, so the texts are refreshed.
    RefreshRollingCodeControls();
    return Status::Ok();
}

Status Workbench::TakeOptionBytes(std::span<const uint8_t> bytes) {
    if (Status may = MayChangeImage(); !may) return may;
    // A shorter buffer fills the start of the block, as ReceiveOptionBytes takes it.
    if (bytes.size() > header::kOptionBlockLength)
        return Error{"the option block holds " + std::to_string(header::kOptionBlockLength) + " bytes, not " +
                     std::to_string(bytes.size())};
    // A buffer longer than the block is refused above; a shorter one is accepted.
    optionByteBuffer_.assign(bytes.begin(), bytes.end());
    // The bytes go into workingHeader_ and are shown; the image takes them on the next
    // BuildHeader.
    ReceiveOptionBytes();
    return Status::Ok();
}

// Continues without asking when nothing is loaded, in operator mode, or for a project file whose
// QVB value still equals savedImageChecksum_; a HEX source always asks.
SaveDecision Workbench::DecideSave(const YesNoQuestion& ask) {
    // Without a loaded source there is no file to write the image to; a
    // job's image is the job's, never written back.
    if (!sourceLoaded_ || operatorMode_) return SaveDecision::Continue;
    const uint16_t current = ReadLe16(workingHeader_, header::kQvbChecksum);
    if (!sourceIsHex_ && savedImageChecksum_ == current) return SaveDecision::Continue;
    // No question callback, or a No, continues without writing.
    if (!ask || !ask(Question::OverwriteSource, text::UserText(kOverwriteSourceQuestion)))
        return SaveDecision::Continue;
    lastSaveFailure_.clear();
    // The target follows ProjectFileTarget: demo.hex is saved as demo.qvb, and a project file is
    // overwritten in place.
    if (Status saved = WriteProjectFile(ProjectFileTarget(sourcePath_), image_); !saved) {
        lastSaveFailure_ = saved.error().message;
        return SaveDecision::Abort;
    }
    // Taking the current value means a second call on an unchanged project file does not ask
    // again.
    savedImageChecksum_ = current;
    return SaveDecision::Saved;
}

void Workbench::PrepareDataBufferView() {
    // BuildHeader writes the controls into the image; copying the header back and showing it makes
    // the controls, checksums and optionByteBuffer_ agree with the image.
    BuildHeader();
    std::copy_n(image_.begin(), kHeaderBytes, workingHeader_.begin());
    ShowHeader();
    optionByteBuffer_.assign(workingHeader_.begin() + header::kOptionBlock, workingHeader_.end());
    // Resetting the saved value means a later DecideSave treats a project file as unchanged.
    savedImageChecksum_ = ReadLe16(workingHeader_, header::kQvbChecksum);
}

Status Workbench::SaveImageAs(const std::filesystem::path& target) const {
    // The image is written as it stands, without a BuildHeader first.
    return WriteProjectFile(target, image_);
}

Status WriteLastSelectedChip(const ProgramPaths& paths, std::string_view chipName) {
    return paths.WriteLastSelection(chipName);
}

}  // namespace tovrin::image
