#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system/Result.h"
#include "production/job/JobDocument.h"

namespace tovrin::image {
class Workbench;
}

namespace tovrin::production::job {

// What the engineer adds to the download's own settings.
struct JobTerms {
    std::string name;
    uint64_t quantity = 0;
    std::string workOrder;
    std::string lot;
    std::string note;
    std::optional<int64_t> validUntil;
    std::string serialSeries;
    uint32_t serialBlock = 0;
    bool verifyDownload = false;
    int64_t createdAt = 0;
};

// The job of the image the Workbench holds: its header built as a download
// builds it, the project file and the test patterns taken as they stand.
Result<JobDocument> MakeJob(image::Workbench& workbench, const JobTerms& terms);

// The job of the Workbench's image written to path, a temporary file beside
// it renamed into place, so no half-written job is ever left; its digest.
struct WrittenJob {
    JobDocument job;
    std::string sha256;
};
Result<WrittenJob> CreateJobFile(image::Workbench& workbench, const JobTerms& terms,
                                 const std::filesystem::path& path);

// Loads the job's image and patterns into the Workbench, as if its project
// file had been chosen; refused when the station has no such chip.
// sourceName is the path the Workbench shows for the image.
Status ApplyJob(image::Workbench& workbench, const JobDocument& job, const std::string& sourceName);

// What the window's caption and report add for a job: its name, work order
// and quantity, in the user's language.
std::string JobCaption(const JobDocument& job);
// "  left: N", what follows the caption once the store has counted the job.
std::string QuotaLeftText(int64_t left);

}  // namespace tovrin::production::job
