// The job document: one canonical form, every bad input named, and any
// change to a signed job refused before a station sends anything.
#include "production/job/JobDocument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <random>

#include "production/job/JobVerification.h"
#include "tests/job/JobTestKit.h"

namespace tovrin::production::job {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using testing::SampleJob;

std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string Canonical() {
    return SerializeJob(SampleJob());
}

// The sample's JSON with one change, written compactly with sorted keys as
// the canonical form is, so only the change itself is at fault.
std::string Changed(const std::function<void(json&)>& change) {
    json document = json::parse(Canonical());
    change(document);
    return document.dump();
}

// Loads the canonical bytes, compares each field with the sample, then serializes the loaded
// document again, so reading and writing must be exact inverses for this job.
TEST(JobDocumentTest, AJobReadsBackAsWrittenAndItsIdentityIsTheDigestOfItsBytes) {
    const std::string bytes = Canonical();
    auto loaded = LoadJobBytes(Bytes(bytes));
    ASSERT_TRUE(loaded) << loaded.error().message;
    const JobDocument& d = loaded->document;
    const JobDocument s = SampleJob();
    EXPECT_EQ(d.name, s.name);
    EXPECT_EQ(d.projectFile, s.projectFile);
    EXPECT_EQ(d.testPattern, s.testPattern);
    EXPECT_EQ(d.testPattern2, s.testPattern2);
    EXPECT_EQ(d.quantity, s.quantity);
    EXPECT_EQ(d.validUntil, s.validUntil);
    EXPECT_EQ(d.createdAt, s.createdAt);
    EXPECT_EQ(d.verifyDownload, s.verifyDownload);
    // Re-serializing must reproduce the input byte for byte, or two copies of one job could hash
    // differently.
    EXPECT_EQ(SerializeJob(d), bytes);
    // 64 characters is a SHA-256 digest of 32 bytes written as hex.
    EXPECT_EQ(loaded->sha256.size(), 64u);
    // No whitespace, keys in order: what git diff and sha256sum see is the job.
    EXPECT_EQ(bytes.find_first_of(" \n\t"), bytes.find("blue housing") + 4);
    // An rfind from position 0 can match only at the start, so the document must open with "chip",
    // the first of its keys in sorted order.
    EXPECT_EQ(bytes.rfind("{\"chip\":", 0), 0u);
}

// Each case names one fault and a fragment its refusal message must hold; most are a single edit
// of the canonical JSON, so that edit is the only fault.
TEST(JobDocumentTest, EveryBadInputIsRefusedWithItsReason) {
    const std::string canonical = Canonical();
    // Worked cases: 1ull << 32 is 4294967296, one past the largest 32-bit value; "AB==" decodes to
    // one zero byte and drops the low bits of B, so it re-encodes as "AA==" and fails the
    // canonical comparison; "a key twice" prepends a second "chip" and reaches that comparison
    // too; dump(1) indents by one space and adds line ends.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "the job is empty"},
        {"truncated", canonical.substr(0, canonical.size() / 2), "not complete JSON"},
        {"cut before its last brace", canonical.substr(0, canonical.size() - 1), "not complete JSON"},
        {"not JSON", "PK\x03\x04 a zip file", "not complete JSON"},
        {"an array", "[1,2]", "not a JSON object"},
        {"another kind of document", Changed([](json& j) { j["format"] = "invoice"; }), "no Tovrin job"},
        {"no format", Changed([](json& j) { j.erase("format"); }), "no valid \"format\""},
        {"a later version", Changed([](json& j) { j["version"] = 2; }), "format version 2 is not one"},
        {"an unknown field", Changed([](json& j) { j["operator"] = "x"; }), "\"operator\" is not a field"},
        {"a missing field", Changed([](json& j) { j.erase("lot"); }), "\"lot\" is missing"},
        {"quantity as text", Changed([](json& j) { j["quantity"] = "100"; }), "\"quantity\" must be a whole"},
        {"a negative quantity", Changed([](json& j) { j["quantity"] = -1; }), "\"quantity\" must be a whole"},
        {"a zero quantity", Changed([](json& j) { j["quantity"] = 0; }), "\"quantity\" must be 1 to"},
        {"a fractional block", Changed([](json& j) { j["serialBlock"] = 1.5; }), "\"serialBlock\" must be"},
        {"a block past 32 bits", Changed([](json& j) { j["serialBlock"] = 1ull << 32; }), "too large"},
        {"chip as a number", Changed([](json& j) { j["chip"] = 7; }), "\"chip\" must be a string"},
        {"verify as text", Changed([](json& j) { j["verifyDownload"] = "yes"; }), "must be true or false"},
        {"image not base64", Changed([](json& j) { j["projectFile"] = "A*=="; }),
         "\"projectFile\" is not base64"},
        {"padding inside", Changed([](json& j) { j["testPattern"] = "AA==AAAA"; }), "\"testPattern\" is not"},
        {"an empty image", Changed([](json& j) { j["projectFile"] = ""; }), "\"projectFile\" is empty"},
        {"a loose time", Changed([](json& j) { j["createdAt"] = "yesterday"; }),
         "\"createdAt\" is not a UTC"},
        {"31 February", Changed([](json& j) { j["validUntil"] = "2027-02-31T00:00:00Z"; }), "\"validUntil\""},
        {"end before start", Changed([](json& j) { j["validUntil"] = "2001-01-01T00:00:00Z"; }),
         "lies before"},
        {"a name with a space", Changed([](json& j) { j["name"] = "remote 7"; }), "\"name\" may hold only"},
        {"a note too long", Changed([](json& j) { j["note"] = std::string(5000, 'x'); }),
         "\"note\" is longer"},
        {"pretty printed", json::parse(canonical).dump(1), "canonical form"},
        {"a trailing line end", canonical + "\n", "canonical form"},
        {"a key twice", "{\"chip\":\"X\"," + canonical.substr(1), "canonical form"},
        {"base64 with a stray bit", Changed([](json& j) { j["testPattern2"] = "AB=="; }), "canonical form"},
    };
    // ASSERT_FALSE ends the loop at the first input that parses, and the streamed what names that
    // case; the reason is matched only as a fragment, so the wording around it may change.
    for (const auto& c : cases) {
        auto parsed = ParseJob(Bytes(c.bytes));
        ASSERT_FALSE(parsed) << c.what;
        EXPECT_THAT(parsed.error().message, HasSubstr(c.reason)) << c.what;
    }
}

// One byte past kMaxJobBytes, all spaces: the refusal expected is for the size, with the message
// naming 64 MiB, not one from the JSON reader.
TEST(JobDocumentTest, AJobPastTheSizeCapIsRefusedUnread) {
    std::vector<uint8_t> huge(kMaxJobBytes + 1, ' ');
    auto parsed = ParseJob(huge);
    ASSERT_FALSE(parsed);
    EXPECT_THAT(parsed.error().message, HasSubstr("larger than 64 MiB"));
}

TEST(JobDocumentTest, TimesAreUtcOrADateToItsEnd) {
    // A bare date is read as the last second of that day, so it equals 23:59:59Z on the same day.
    EXPECT_EQ(*ParseJobEndTime("2026-12-31"), *ParseJobEndTime("2026-12-31T23:59:59Z"));
    // JobTimeText writes a parsed time back in the same form, seconds and Z included.
    EXPECT_EQ(JobTimeText(*ParseJobEndTime("2026-12-13T08:00:00Z")), "2026-12-13T08:00:00Z");
    // Each is refused: month 13, hour 24, a space instead of T with no seconds or Z, a word, and a
    // one-digit month and day.
    for (const char* bad : {"2026-13-01", "2026-12-31T24:00:00Z", "2026-12-31 10:00", "tomorrow", "2026-1-1"})
        EXPECT_FALSE(ParseJobEndTime(bad)) << bad;
}

// Both ends lie inside the window: the creation time and the end itself pass, and one second
// outside either end fails with its own message.
TEST(JobDocumentTest, TheValidityWindowRunsFromCreationToItsEnd) {
    const JobDocument job = SampleJob();
    EXPECT_TRUE(CheckValidity(job, job.createdAt));
    EXPECT_TRUE(CheckValidity(job, *job.validUntil));
    EXPECT_THAT(CheckValidity(job, *job.validUntil + 1).error().message, HasSubstr("expired"));
    EXPECT_THAT(CheckValidity(job, job.createdAt - 1).error().message, HasSubstr("not valid yet"));
}

// A change to any one field keeps a well-formed job, but another one: its
// digest differs, so no signature over the original covers it.
TEST(JobDocumentTest, AChangeToAnyFieldMakesAnotherJob) {
    const std::string original = Canonical();
    const auto digest = LoadJobBytes(Bytes(original))->sha256;
    const json sample = json::parse(original);
    for (const auto& [key, value] : sample.items()) {
        // Changing format or version makes the document no job at all, as the bad-input cases
        // show, so only the other fields are changed here.
        if (key == "format" || key == "version") continue;
        const std::string changed = Changed([&, k = key, v = value](json& j) {
            // Each change keeps the job valid: the end becomes 2099 and creation 2013, so the end
            // still follows the creation; images become "AAAA", base64 for three zero bytes; other
            // text gains an "x", booleans flip and numbers grow by one.
            if (v.is_string() && k == "validUntil")
                j[k] = "2099-01-01T00:00:00Z";
            else if (v.is_string() && k == "createdAt")
                j[k] = "2013-01-01T00:00:00Z";
            else if (v.is_string())
                j[k] = k.find("Pattern") != std::string::npos || k == "projectFile"
                           ? std::string("AAAA")
                           : v.get<std::string>() + "x";
            else if (v.is_boolean())
                j[k] = !v.get<bool>();
            else
                j[k] = v.get<uint64_t>() + 1;
        });
        auto loaded = LoadJobBytes(Bytes(changed));
        // Loading must succeed, or a field that failed would test its parse instead of its digest.
        ASSERT_TRUE(loaded) << key << ": " << loaded.error().message;
        // A different digest means that no signature over the original bytes covers this job.
        EXPECT_NE(loaded->sha256, digest) << key;
    }
}

// The signed path, with keys ssh-keygen makes here.
class SignedJobTest : public ::testing::Test {
protected:
    // Skips rather than fails when MakeEngineer cannot make a key here; otherwise it signs the
    // canonical job in the job namespace and verifies it once, so every test starts from a file
    // that passes.
    void SetUp() override {
        std::string why;
        auto engineer = testing::MakeEngineer(dir_, "engineer", why);
        if (!engineer) GTEST_SKIP() << why;
        engineer_ = *engineer;
        file_ = dir_.Write("remote-7.tovjob", Canonical());
        ASSERT_TRUE(testing::SignByHand(engineer_, file_, std::string(kJobSignatureNamespace), why)) << why;
        auto signers = signature::LoadAllowedSigners(engineer_.allowedSigners.string());
        ASSERT_TRUE(signers) << signers.error().message;
        signers_ = *signers;
        auto verified = VerifyJobFile(file_.string(), signers_, Now());
        ASSERT_TRUE(verified) << verified.error().message;
    }

    // Seconds since the epoch, the clock VerifyJobFile is given.
    static int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

    // Reads the signature SignByHand left beside the job, at the job's path plus ".sig".
    std::string Signature() const {
        const auto bytes = testing::ReadAll(file_.string() + ".sig");
        return {bytes.begin(), bytes.end()};
    }

    testing::TempDirectory dir_;
    testing::Engineer engineer_;
    std::filesystem::path file_;
    signature::AllowedSigners signers_;
};

TEST_F(SignedJobTest, TheSignerIsNamedWithTheKeysFingerprint) {
    auto verified = VerifyJobFile(file_.string(), signers_, Now());
    ASSERT_TRUE(verified) << verified.error().message;
    EXPECT_EQ(verified->signer.principal, engineer_.principal);
    EXPECT_THAT(verified->signer.fingerprint, HasSubstr("SHA256:"));
    EXPECT_EQ(verified->job.document.workOrder, "WO-2026-117");
}

// Each SignByHand replaces the signature beside the job, so the three checks run in order on one
// file.
TEST_F(SignedJobTest, AnUnknownSignerAnotherNamespaceAndAnExpiredJobAreRefused) {
    std::string why;
    auto stranger = testing::MakeEngineer(dir_, "stranger", why);
    ASSERT_TRUE(stranger) << why;
    ASSERT_TRUE(testing::SignByHand(*stranger, file_, std::string(kJobSignatureNamespace), why)) << why;
    EXPECT_FALSE(VerifyJobFile(file_.string(), signers_, Now()));

    // The engineer's own key, but in the "git" namespace, which must not count for a job.
    ASSERT_TRUE(testing::SignByHand(engineer_, file_, "git", why)) << why;
    EXPECT_FALSE(VerifyJobFile(file_.string(), signers_, Now()));

    // Re-signing correctly first leaves the time as the only reason the next check can refuse.
    ASSERT_TRUE(testing::SignByHand(engineer_, file_, std::string(kJobSignatureNamespace), why)) << why;
    // One second after the sample's end.
    auto expired = VerifyJobFile(file_.string(), signers_, *SampleJob().validUntil + 1);
    ASSERT_FALSE(expired);
    EXPECT_THAT(expired.error().message, HasSubstr("expired"));
}

// Any one byte changed, anywhere, and the job is refused in-process: by
// its parse or by its signature, before a station could send anything.
TEST_F(SignedJobTest, AThousandRandomByteFlipsAreEachRefused) {
    // Only the job bytes change below; the signature stays the one made over the original bytes.
    const std::string signatureText = Signature();
    const std::string original = Canonical();
    // A fixed seed gives the same thousand flips on each run, so a failing byte can be found
    // again.
    std::mt19937 random(27);
    std::uniform_int_distribution<std::size_t> at(0, original.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    for (int flip = 0; flip < 1000; ++flip) {
        std::vector<uint8_t> bytes = Bytes(original);
        const std::size_t where = at(random);
        // Flips one bit, chosen from 0 to 7, of one byte.
        bytes[where] ^= static_cast<uint8_t>(1u << bit(random));
        auto loaded = LoadJobBytes(bytes);
        // A flip the parse refuses is already caught; only jobs that still load go on to the
        // signature check.
        if (!loaded) continue;
        // VerifyJob must refuse every job that loads, since its bytes differ from the signed ones.
        EXPECT_FALSE(VerifyJob(std::move(*loaded), signatureText, signers_, Now())) << "byte " << where;
    }
}

}  // namespace
}  // namespace tovrin::production::job
