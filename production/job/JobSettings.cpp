/*
 * Turns the image a Workbench holds plus an engineer's terms into a checked job, writes it and
 * returns its digest, and loads a job back into a Workbench. CreateJobFile calls MakeJob, which
 * refuses unless a download would be allowed and a source is loaded, builds the header, copies the
 * image and both test patterns, and runs CheckJob. Only then are the canonical bytes written and
 * hashed. ApplyJob goes the other way: it checks the chip is known, loads the project file,
 * confirms the chip it names and installs the patterns.
 */
#include "production/job/JobSettings.h"

#include "image/ProjectFile.h"
#include "image/Workbench.h"
#include "platform/signature/Sha256.h"
#include "platform/system/FileIo.h"
#include "platform/text/UserText.h"

namespace tovrin::production::job {
namespace {

constexpr std::string_view kJobLabel = TOVRIN_TEXT("Tovrin", "生产任务: ");
constexpr std::string_view kWorkOrderLabel = TOVRIN_TEXT("Tovrin", "  工单: ");
constexpr std::string_view kQuantityLabel = TOVRIN_TEXT("Tovrin", "  数量: ");
constexpr std::string_view kQuotaLeftLabel = TOVRIN_TEXT("Tovrin", "  剩余: ");

}  // namespace

// Label, name, work-order label, work order, quantity label, quantity; a quantity of 500 ends the
// caption with "500".
std::string JobCaption(const JobDocument& job) {
    return text::UserText(kJobLabel) + job.name + text::UserText(kWorkOrderLabel) + job.workOrder +
           text::UserText(kQuantityLabel) + std::to_string(job.quantity);
}

// The count is signed, so a negative count prints with its minus sign, as in "-3".
std::string QuotaLeftText(int64_t left) {
    return text::UserText(kQuotaLeftLabel) + std::to_string(left);
}

Result<WrittenJob> CreateJobFile(image::Workbench& workbench, const JobTerms& terms,
                                 const std::filesystem::path& path) {
    auto made = MakeJob(workbench, terms);
    // MakeJob fails before any file is touched, so the suffix is always true.
    if (!made) return Error{made.error().message + "; no job was written"};
    const std::string bytes = SerializeJob(*made);
    if (Status written = WriteFileAtomically(path, bytes); !written) return written.error();
    const std::vector<uint8_t> raw(bytes.begin(), bytes.end());
    // The digest is over the same bytes that were written, so it matches the SHA-256 of the file,
    // which is the job's identity.
    return WrittenJob{std::move(*made), signature::Sha256Hex(raw)};
}

Result<JobDocument> MakeJob(image::Workbench& workbench, const JobTerms& terms) {
    if (Status may = workbench.MayDownload(); !may) return may.error();
    if (!workbench.SourceLoaded()) return Error{"no source is loaded; a job needs the image it burns"};
    // Runs before ProgrammingImage is taken, so the project file carries the header as a download
    // would build it.
    workbench.BuildHeader();
    JobDocument job;
    job.name = terms.name;
    job.chip = workbench.SelectedChipName();
    job.projectFile = workbench.ProgrammingImage();
    job.testPattern = workbench.TestPattern();
    job.testPattern2 = workbench.TestPattern2();
    job.serialSeries = terms.serialSeries;
    job.serialBlock = terms.serialBlock;
    job.verifyDownload = terms.verifyDownload;
    job.quantity = terms.quantity;
    job.workOrder = terms.workOrder;
    job.lot = terms.lot;
    job.note = terms.note;
    job.createdAt = terms.createdAt;
    job.validUntil = terms.validUntil;
    // Checked only after every field is filled, which gives SerializeJob the checked document it
    // requires.
    if (Status checked = CheckJob(job); !checked) return checked.error();
    return job;
}

Status ApplyJob(image::Workbench& workbench, const JobDocument& job, const std::string& sourceName) {
    // Looked up before anything changes, so a job for an unknown chip leaves the Workbench as it
    // was.
    if (!workbench.Catalogue().Find(job.chip))
        return Error{"the job is for the chip " + job.chip +
                     ", which this station's chip definitions do not hold"};
    if (Status may = workbench.MayChangeImage(); !may) return may;
    // A project file, never HEX text: the name keeps the load on that path.
    const std::string path = image::HasHexExtension(sourceName) ? sourceName + ".qvb" : sourceName;
    if (!workbench.SelectSourceFile(path, job.projectFile).success)
        return Error{"the job's image does not load as a project file for " + job.chip};
    // From here on the image is already selected, so a refusal leaves the Workbench holding the
    // job's image.
    if (workbench.SelectedChipName() != job.chip)
        return Error{"the job's image names the chip " + workbench.SelectedChipName() + ", not its chip " +
                     job.chip};
    if (Status patterns = workbench.UseTestPatterns(job.testPattern, job.testPattern2); !patterns)
        return Error{"the job's " + patterns.error().message};
    return Status::Ok();
}

}  // namespace tovrin::production::job
