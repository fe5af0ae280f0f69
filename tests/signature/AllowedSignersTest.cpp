/*
 * Tests ParseAllowedSigners, MatchesPatternList and LoadAllowedSigners. Key text is built in
 * memory from a wire-encoded blob of the key type string followed by the key bytes, then base64,
 * so no key file is needed. Parsing returns the signers of accepted lines plus a skipped list of
 * "line N: reason" messages. Each good-line case must give one signer and no skip, and each
 * bad-line case exactly one skip and no signer. Further tests cover comments and line numbering,
 * zoneless local times, OpenSSH-style pattern lists and load errors for missing or oversized
 * files.
 */
#include "platform/signature/AllowedSigners.h"

#include "platform/signature/Base64.h"
#include "platform/signature/SshWire.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace tovrin::signature {
namespace {

// An Ed25519 public key line's base64: any 32 bytes are a key to parse.
std::string Ed25519Key(std::uint8_t fill = 7, std::size_t keyBytes = 32) {
    std::vector<std::uint8_t> blob;
    wire::AppendString(blob, "ssh-ed25519");
    // keyBytes lets a case build a damaged key: 31 bytes is refused while 32 parses, whatever the
    // fill byte.
    wire::AppendString(blob, std::vector<std::uint8_t>(keyBytes, fill));
    return base64::Encode(blob);
}

// A P-256 point that is not on the curve.
std::string OffCurveEcdsaKey() {
    // 65 bytes starting with 4 is the uncompressed point form, a prefix plus 32-byte X and Y.
    // Filling the coordinates with 1 gives a well-formed blob that the parser must still refuse.
    std::vector<std::uint8_t> point(65, 1);
    point[0] = 4;
    std::vector<std::uint8_t> blob;
    wire::AppendString(blob, "ecdsa-sha2-nistp256");
    wire::AppendString(blob, "nistp256");
    wire::AppendString(blob, point);
    return base64::Encode(blob);
}

// Expected results of one good line. An empty optional means the line sets no bound of that kind.
struct ReadCase {
    std::string line;
    std::vector<std::string> principals;
    std::vector<std::string> namespaces;
    std::optional<std::int64_t> validAfter, validBefore;
};

struct SkipCase {
    std::string line;
    std::string reason;  // a part of it
};

TEST(AllowedSigners, EachGoodLineIsReadInFull) {
    // The leading blank lets a case append the key straight after its principals or options.
    const std::string key = " ssh-ed25519 " + Ed25519Key();
    // The expected times are UTC seconds: 20250101Z is 1735689600, and 20260102123045Z adds 1 day
    // and 12:30:45 to 1767225600, giving 1767357045. Seconds may be left out (…1230Z gives …000).
    // Option names ignore case, a quoted principals field may hold commas, text after the key is a
    // comment, and a trailing CR is dropped.
    const ReadCase cases[] = {
        {"alice@example.com" + key, {"alice@example.com"}, {}, {}, {}},
        {"alice@example.com,*@corp.example" + key + " alice's laptop",
         {"alice@example.com", "*@corp.example"},
         {},
         {},
         {}},
        {"  \"alice@example.com,b?b@example.com\"" + key,
         {"alice@example.com", "b?b@example.com"},
         {},
         {},
         {}},
        {"alice namespaces=\"tovrin-job,file\"" + key, {"alice"}, {"tovrin-job", "file"}, {}, {}},
        {"alice NAMESPACES=\"x\",Valid-After=\"20250101Z\",valid-before=\"20260102123045Z\"" + key,
         {"alice"},
         {"x"},
         1735689600,
         1767357045},
        {"alice valid-before=\"202601021230Z\"" + key, {"alice"}, {}, {}, 1767357000},
        {"alice valid-after=\"20240229Z\"" + key + "\r", {"alice"}, {}, 1709164800, {}},
    };
    for (const ReadCase& test : cases) {
        SCOPED_TRACE(test.line);
        const AllowedSigners parsed = ParseAllowedSigners(test.line);
        // The first skip reason is printed only if the assertion fails.
        ASSERT_TRUE(parsed.skipped.empty()) << parsed.skipped[0];
        ASSERT_EQ(parsed.signers.size(), 1u);
        const AllowedSigner& signer = parsed.signers[0];
        EXPECT_EQ(signer.principals, test.principals);
        EXPECT_EQ(signer.namespaces, test.namespaces);
        EXPECT_EQ(signer.validAfter, test.validAfter);
        EXPECT_EQ(signer.validBefore, test.validBefore);
        EXPECT_EQ(signer.keyType, "ssh-ed25519");
        // Re-encoding the stored blob must give back the same base64 text.
        EXPECT_EQ(base64::Encode(signer.keyBlob), Ed25519Key());
        EXPECT_EQ(signer.line, 1);
    }
}

TEST(AllowedSigners, EachBadLineIsSkippedAndNamedWithItsReason) {
    const std::string key = " ssh-ed25519 " + Ed25519Key();
    // Options are refused when unknown, unquoted, holding an empty entry, given twice or holding
    // an impossible time such as February 30 or month 13. Keys are refused by type, by bad base64
    // (including text with its first character dropped), by a stated type that differs from the
    // blob's, and by damaged key data.
    const SkipCase cases[] = {
        {"alice cert-authority" + key, "line 1: cert-authority is not supported"},
        {"alice foo=\"bar\"" + key, "unknown option foo"},
        {"alice namespaces=tovrin-job" + key, "option namespaces needs a value in double quotes"},
        {"alice namespaces=\"a,,b\"" + key, "has an empty entry"},
        {"alice namespaces=\"a\",namespaces=\"b\"" + key, "option namespaces is given twice"},
        {"alice valid-after=\"2025\"" + key, "valid-after=\"2025\" is not a time"},
        {"alice valid-after=\"20250230Z\"" + key, "is not a time"},
        {"alice valid-before=\"20251301\"" + key, "is not a time"},
        {"alice ssh-dss AAAAB3NzaC1kc3M=", "unsupported key type ssh-dss (DSA)"},
        {"alice ecdsa-sha2-nistp384 AAAA", "unsupported key type ecdsa-sha2-nistp384"},
        {"alice ssh-ed25519-cert-v01@openssh.com AAAA", "certificates are not supported"},
        {"alice sk-ssh-ed25519@openssh.com AAAA", "security keys are not supported"},
        {"alice ssh-ed25519 AAAA!!!!", "the ssh-ed25519 key is not valid base64"},
        {"alice ssh-ed25519 " + Ed25519Key().substr(1), "not valid base64"},
        {"alice ssh-ed25519", "no key after the key type ssh-ed25519"},
        {"alice", "no key type and key"},
        {"alice ssh-rsa " + Ed25519Key(), "the key is of type ssh-ed25519, not ssh-rsa"},
        {"alice ssh-ed25519 " + Ed25519Key(7, 31), "the ssh-ed25519 public key is damaged"},
        {"alice ecdsa-sha2-nistp256 " + OffCurveEcdsaKey(), "is not a valid key"},
        {"\"alice" + key, "a double quote is not closed"},
        {"alice,,bob" + key, "the principals field \"alice,,bob\" has an empty entry"},
    };
    for (const SkipCase& test : cases) {
        SCOPED_TRACE(test.line);
        const AllowedSigners parsed = ParseAllowedSigners(test.line);
        EXPECT_TRUE(parsed.signers.empty());
        ASSERT_EQ(parsed.skipped.size(), 1u);
        EXPECT_TRUE(parsed.skipped[0].starts_with("line 1: ")) << parsed.skipped[0];
        EXPECT_NE(parsed.skipped[0].find(test.reason), std::string::npos) << parsed.skipped[0];
    }
}

TEST(AllowedSigners, CommentsAndBlankLinesAreNotSignersAndLineNumbersCount) {
    // Lines count from 1 and a CR LF counts as one line end: the comment, empty, blank and
    // indented comment lines are 1 to 4, so alice is 5, bob 6 and carol 7.
    const std::string text = "# engineers\n\n   \n\t# indented comment\r\nalice ssh-ed25519 " +
                             Ed25519Key(1) + "\nbob ssh-dss AAAA\r\ncarol ssh-ed25519 " +
                             Ed25519Key(2);  // no final line end
    const AllowedSigners parsed = ParseAllowedSigners(text);
    ASSERT_EQ(parsed.signers.size(), 2u);
    EXPECT_EQ(parsed.signers[0].line, 5);
    EXPECT_EQ(parsed.signers[1].line, 7);
    EXPECT_EQ(parsed.signers[1].principals, std::vector<std::string>{"carol"});
    ASSERT_EQ(parsed.skipped.size(), 1u);
    EXPECT_TRUE(parsed.skipped[0].starts_with("line 6: unsupported key type ssh-dss")) << parsed.skipped[0];
}

TEST(AllowedSigners, TimesWithoutZoneAreLocalTime) {
    // A time without a trailing Z is local, so the expected value comes from mktime on the same
    // fields. tm_mon 6 is July because months count from 0, and tm_isdst -1 lets mktime decide on
    // daylight saving.
    std::tm parts{};
    parts.tm_year = 2025 - 1900;
    parts.tm_mon = 6;
    parts.tm_mday = 15;
    parts.tm_hour = 8;
    parts.tm_min = 30;
    parts.tm_isdst = -1;
    const std::int64_t local = std::mktime(&parts);
    const AllowedSigners parsed =
        ParseAllowedSigners("alice valid-after=\"202507150830\" ssh-ed25519 " + Ed25519Key());
    ASSERT_EQ(parsed.signers.size(), 1u);
    EXPECT_EQ(parsed.signers[0].validAfter, local);
}

TEST(AllowedSigners, PatternListsMatchAsOpenSshDoes) {
    struct Case {
        std::string value;
        std::vector<std::string> patterns;
        bool matches;
    } cases[] = {
        {"tovrin-job", {"tovrin-job"}, true},
        {"tovrin-job", {"git", "file"}, false},
        {"tovrin-job", {"tovrin-*"}, true},
        {"tovrin-job", {"tovrin-jo?"}, true},
        {"tovrin-job", {"tovrin-j?"}, false},
        {"tovrin-job", {"*", "!tovrin-job"}, false},
        {"tovrin-job", {"!git", "*"}, true},
        {"tovrin-job", {"!git"}, false},
        {"a*b*c", {"*b*c"}, true},
        {"", {"*"}, true},
        {"", {}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.value);
        EXPECT_EQ(MatchesPatternList(test.value, test.patterns), test.matches);
    }
}

TEST(AllowedSigners, LoadNamesAMissingOrOversizedFile) {
    testing::TempDirectory directory;
    // A missing file is an error naming the path, not an empty signer list.
    Result<AllowedSigners> missing = LoadAllowedSigners((directory / "allowed_signers").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message,
              "cannot read " + (directory / "allowed_signers").string() + ": it does not exist");

    // One byte over the limit, and all '#' so the size is the only fault.
    const auto huge = directory.Write("huge", std::string(kMaxAllowedSignersBytes + 1, '#'));
    Result<AllowedSigners> oversized = LoadAllowedSigners(huge.string());
    ASSERT_FALSE(oversized);
    EXPECT_NE(oversized.error().message.find("is larger than"), std::string::npos)
        << oversized.error().message;

    // A valid file loads with its one signer.
    const auto good = directory.Write("good", "alice ssh-ed25519 " + Ed25519Key() + "\n");
    Result<AllowedSigners> loaded = LoadAllowedSigners(good.string());
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->signers.size(), 1u);
}

}  // namespace
}  // namespace tovrin::signature
