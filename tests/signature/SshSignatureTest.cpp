/*
 * Checks SSH signature verification and signing against the real ssh-keygen. The fixture finds
 * ssh-keygen on PATH and makes keys of several types once into a temporary directory. Tests sign a
 * message with ssh-keygen -Y sign and pass the result to VerifySshSignature along with
 * allowed_signers text parsed by ParseAllowedSigners. Changed dearmors and parses a signature,
 * edits one field, then re-encodes and re-armours it, so checks behind the armour are reached
 * without a private key. Refusal tests look for a fragment of the error message. Later tests cover
 * SignWithSshKeygen, including a key held by an agent, and Sha256 against known digests and
 * OpenSSL. Fixture tests skip when ssh-keygen is absent.
 */
#include "platform/signature/SshSignature.h"

#include "platform/signature/Sha256.h"
#include "platform/signature/SshSignatureFormat.h"
#include "platform/signature/SshWire.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tovrin::signature {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kNamespace = "tovrin-job";
// The signed job text. The changed-byte case flips the low bit of its byte at index 5.
constexpr std::string_view kMessage = "chip=TV8P21\nquantity=100\n";

// Walks the PATH entries in order and returns the first executable ssh-keygen, using /usr/bin:/bin
// when PATH is unset. An empty path means none was found, which SetUpTestSuite checks.
fs::path FindSshKeygen() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / "ssh-keygen";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string ReadText(const fs::path& path) {
    // Binary mode keeps every byte, CR included, so the text reaches the parser unchanged.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return wire::AsBytes(text);
}

// Keys made once for the whole suite: making RSA keys is slow on a busy machine.
struct Keys {
    explicit Keys(fs::path tool) : sshKeygen(std::move(tool)) {}

    fs::path sshKeygen;
    testing::TempDirectory directory;
    // Only keys that ssh-keygen made are entered here, so Have reports whether a type could be
    // made.
    std::map<std::string, fs::path> paths;  // name -> private key file; NAME.pub beside it

    // Adds -q for quiet, -N "" for an empty passphrase so signing never prompts, -C to set the
    // comment to the principal used by SignerLine, and -f for the output file. A failed run leaves
    // the name out of paths.
    bool Make(const std::string& name, std::vector<std::string> arguments) {
        const fs::path key = directory / name;
        arguments.insert(arguments.end(), {"-q", "-N", "", "-C", name + "@example.com", "-f", key.string()});
        if (testing::RunProcess(sshKeygen, arguments).exitCode != 0) return false;
        paths[name] = key;
        return true;
    }
};
// Shared by all fixture tests. It stays null when ssh-keygen is missing, which SetUp turns into a
// skip.
Keys* keys = nullptr;

class SshSignature : public ::testing::Test {
protected:
    // Runs once per suite. A key type that fails to be made is not an error here; each test finds
    // out through Have, or through paths.at throwing.
    static void SetUpTestSuite() {
        if (keys != nullptr || FindSshKeygen().empty()) return;
        keys = new Keys(FindSshKeygen());
        keys->Make("ed25519", {"-t", "ed25519"});
        keys->Make("rsa", {"-t", "rsa", "-b", "2048"});
        keys->Make("ecdsa", {"-t", "ecdsa", "-b", "256"});
        keys->Make("ecdsa384", {"-t", "ecdsa", "-b", "384"});
        keys->Make("rsa1024", {"-t", "rsa", "-b", "1024"});
        keys->Make("dsa", {"-t", "dsa"});  // newer OpenSSH makes none: those cases then skip
        keys->Make("ca", {"-t", "ed25519"});
        // ssh-keygen -s signs ed25519.pub with the ca key for identity and principal alice,
        // writing ed25519-cert.pub beside it. The path is recorded as "cert" only if that run
        // succeeded.
        if (keys->paths.contains("ca") && keys->paths.contains("ed25519")) {
            const auto certified = testing::RunProcess(
                keys->sshKeygen,
                {"-q", "-s", Key("ca").string(), "-I", "alice", "-n", "alice", Pub("ed25519")});
            if (certified.exitCode == 0) keys->paths["cert"] = keys->directory / "ed25519-cert.pub";
        }
    }
    static void TearDownTestSuite() {
        // Resetting to null lets a later SetUpTestSuite make the keys afresh instead of returning
        // early.
        delete keys;
        keys = nullptr;
    }
    void SetUp() override {
        if (keys == nullptr)
            GTEST_SKIP() << "NOT TESTED: ssh-keygen is not installed (Debian openssh-client); scripts/setup "
                            "installs it";
    }

    static fs::path Key(const std::string& name) { return keys->paths.at(name); }
    static std::string Pub(const std::string& name) { return keys->paths.at(name).string() + ".pub"; }
    static bool Have(const std::string& name) { return keys->paths.contains(name); }

    // "PRINCIPAL [OPTIONS] TYPE KEY COMMENT" for the named key.
    static std::string SignerLine(const std::string& name, const std::string& options = "") {
        // The .pub file already holds "TYPE KEY COMMENT" and a line end, so several SignerLine
        // results joined together form a many-line allowed_signers text.
        return name + "@example.com " + (options.empty() ? "" : options + " ") + ReadText(Pub(name));
    }

    // The message signed by ssh-keygen itself with the named key (or certificate).
    static std::string Sign(const std::string& name, std::string_view message = kMessage,
                            std::string_view nameSpace = kNamespace) {
        const fs::path file = keys->directory / ("message-" + name);
        keys->directory.Write(file.filename().string(), message);
        // Removing the old .sig means a failed signing reads back empty text rather than an
        // earlier signature.
        fs::remove(file.string() + ".sig");
        // For "cert" the certificate file is passed to -f, and every other name passes its private
        // key file.
        const fs::path key = name == "cert" ? keys->paths.at("cert") : Key(name);
        const auto signing = testing::RunProcess(
            keys->sshKeygen, {"-Y", "sign", "-f", key.string(), "-n", std::string(nameSpace), file.string()});
        // EXPECT rather than ASSERT, since a fatal assertion cannot return from a helper that
        // yields a value.
        EXPECT_EQ(signing.exitCode, 0) << signing.standardError;
        return ReadText(file.string() + ".sig");
    }

    static Result<VerifiedSigner> Verify(const std::string& armored, const std::string& allowedSigners,
                                         std::string_view message = kMessage,
                                         std::string_view nameSpace = kNamespace) {
        // The allowed text is parsed again on each call, and validity is judged at the current
        // clock time.
        return VerifySshSignature(Bytes(message), armored, nameSpace, ParseAllowedSigners(allowedSigners),
                                  std::time(nullptr));
    }

    static std::string Fingerprint(const std::string& name) {
        // "256 SHA256:... comment (ED25519)"
        const auto listed = testing::RunProcess(keys->sshKeygen, {"-l", "-f", Pub(name)});
        std::stringstream fields(listed.standardOutput);
        std::string bits, fingerprint;
        // The fingerprint is the second whitespace-separated field of the listing.
        fields >> bits >> fingerprint;
        return fingerprint;
    }
};

TEST_F(SshSignature, EachKeyTypeVerifiesWithTheFingerprintSshKeygenPrints) {
    const struct {
        std::string key, algorithm;
    } cases[] = {{"ed25519", "ssh-ed25519"}, {"rsa", "rsa-sha2-512"}, {"ecdsa", "ecdsa-sha2-nistp256"}};
    std::string allowed;
    // All three keys go into one allowed text, so each signature must be matched to its own line
    // among the others.
    for (const auto& test : cases) allowed += SignerLine(test.key);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.key);
        Result<VerifiedSigner> signer = Verify(Sign(test.key), allowed);
        ASSERT_TRUE(signer) << signer.error().message;
        EXPECT_EQ(signer->principal, test.key + "@example.com");
        // ssh-keygen signs with rsa-sha2-512 for an RSA key, and keyType reports that signature
        // algorithm.
        EXPECT_EQ(signer->keyType, test.algorithm);
        EXPECT_EQ(signer->fingerprint, Fingerprint(test.key));
        EXPECT_TRUE(signer->fingerprint.starts_with("SHA256:"));
    }
}

// The armour re-made around a changed blob, to reach each check behind the armour.
std::string Changed(const std::string& armored, const std::function<void(SshSignatureBlob&)>& change) {
    Result<std::vector<std::uint8_t>> bytes = DearmorSshSignature(armored);
    Result<SshSignatureBlob> blob = ParseSshSignatureBlob(*bytes);
    change(*blob);
    return ArmorSshSignature(EncodeSshSignatureBlob(*blob));
}

// The signature field is itself a wire string holding the algorithm name, followed by a string of
// signature bytes. Only the name is replaced, and the bytes are kept.
std::vector<std::uint8_t> WithSignatureAlgorithm(std::span<const std::uint8_t> signature,
                                                 std::string_view name) {
    wire::Reader reader(signature);
    std::string old;
    std::span<const std::uint8_t> blob;
    reader.Text(old);
    reader.String(blob);
    std::vector<std::uint8_t> out;
    wire::AppendString(out, name);
    wire::AppendString(out, blob);
    return out;
}

TEST_F(SshSignature, EachRefusalSaysWhy) {
    const std::string signature = Sign("ed25519");
    const std::string fingerprint = Fingerprint("ed25519");
    std::string changedByte(kMessage);
    // Flips the lowest bit of one byte, so the message keeps its length but no longer matches.
    changedByte[5] ^= 0x01;
    const struct {
        std::string name, armored, allowed, message, nameSpace, expected;
    } cases[] = {
        {"a changed byte", signature, SignerLine("ed25519"), changedByte, "tovrin-job", "bad signature"},
        {"a longer message", signature, SignerLine("ed25519"), std::string(kMessage) + " ", "tovrin-job",
         "bad signature"},
        {"another namespace", signature, SignerLine("ed25519"), std::string(kMessage), "git",
         "the signature is for namespace \"tovrin-job\", expected \"git\""},
        {"an unknown signer", signature, SignerLine("rsa"), std::string(kMessage), "tovrin-job",
         "signed by a key that is not in allowed_signers: " + fingerprint + " (ssh-ed25519)"},
        {"no signers at all", signature, "", std::string(kMessage), "tovrin-job", "not in allowed_signers"},
        {"an expired signer", signature, SignerLine("ed25519", "valid-before=\"20200101Z\""),
         std::string(kMessage), "tovrin-job",
         "the key " + fingerprint +
             " of ed25519@example.com (allowed_signers line 1) expired on 2020-01-01 00:00:00 UTC"},
        {"a signer not yet valid", signature, SignerLine("ed25519", "valid-after=\"20990101Z\""),
         std::string(kMessage), "tovrin-job", "is not valid until 2099-01-01 00:00:00 UTC"},
        {"namespaces that exclude us", signature, SignerLine("ed25519", "namespaces=\"git,file\""),
         std::string(kMessage), "tovrin-job", "may sign only namespaces \"git,file\", not \"tovrin-job\""},
        {"a negated namespace", signature, SignerLine("ed25519", "namespaces=\"*,!tovrin-job\""),
         std::string(kMessage), "tovrin-job", "may sign only namespaces"},
        {"a signature algorithm of another key type",
         Changed(
             signature,
             [](SshSignatureBlob& b) { b.signature = WithSignatureAlgorithm(b.signature, "rsa-sha2-512"); }),
         SignerLine("ed25519"), std::string(kMessage), "tovrin-job",
         "the signature algorithm rsa-sha2-512 does not belong to a ssh-ed25519 key"},
        {"an unknown hash", Changed(signature, [](SshSignatureBlob& b) { b.hashAlgorithm = "md5"; }),
         SignerLine("ed25519"), std::string(kMessage), "tovrin-job", "only sha256 and sha512 are accepted"},
        {"a reserved field added after signing",
         Changed(signature, [](SshSignatureBlob& b) { b.reserved = {1}; }), SignerLine("ed25519"),
         std::string(kMessage), "tovrin-job", "bad signature"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Result<VerifiedSigner> verified = Verify(test.armored, test.allowed, test.message, test.nameSpace);
        ASSERT_FALSE(verified);
        EXPECT_NE(verified.error().message.find(test.expected), std::string::npos)
            << verified.error().message;
    }
}

TEST_F(SshSignature, AKeyListedTwiceIsTakenFromTheLineThatAllowsUs) {
    // The same public key is listed twice: the first line allows only git, the second allows
    // tovrin-*. Verification must pass over the first and report the second line's whole quoted
    // principals field.
    const std::string allowed =
        SignerLine("ed25519", "namespaces=\"git\"") + "# the line engineering uses\n" +
        "\"line@example.com,qa@example.com\" namespaces=\"tovrin-*\" " + ReadText(Pub("ed25519"));
    Result<VerifiedSigner> signer = Verify(Sign("ed25519"), allowed);
    ASSERT_TRUE(signer) << signer.error().message;
    EXPECT_EQ(signer->principal, "line@example.com,qa@example.com");
}

TEST_F(SshSignature, ValidityIsJudgedAtTheTimeGiven) {
    const std::string allowed = SignerLine("ed25519", "valid-after=\"20260101Z\",valid-before=\"20261231Z\"");
    const AllowedSigners signers = ParseAllowedSigners(allowed);
    const std::string signature = Sign("ed25519");
    // valid-before 20261231Z is the start of that day. Both bounds are inclusive: start and end
    // are accepted, and one second outside either is refused.
    const std::int64_t start = 1767225600, end = 1798675200;  // 2026-01-01 and 2026-12-31, 00:00 UTC
    const struct {
        std::int64_t now;
        bool accepted;
    } cases[] = {{start - 1, false}, {start, true}, {end, true}, {end + 1, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.now);
        EXPECT_EQ(bool(VerifySshSignature(Bytes(kMessage), signature, kNamespace, signers, test.now)),
                  test.accepted);
    }
}

TEST_F(SshSignature, ArmourThatIsNotAWholeSshSignatureIsRefused) {
    const std::string good = Sign("ed25519");
    const std::string allowed = SignerLine("ed25519");
    std::string badDigit = good;
    // Replaces a character ten places into the first base64 line after the BEGIN line.
    badDigit[good.find('\n') + 10] = '!';
    std::string oversized = good;
    // Inserts a line of kMaxArmoredSignatureBytes 'A' characters after the BEGIN line, so the
    // armour exceeds the size limit while staying base64.
    oversized.insert(good.find('\n') + 1, std::string(kMaxArmoredSignatureBytes, 'A') + "\n");
    // Valid armour around 40 bytes that lack the SSHSIG magic preamble.
    const std::vector<std::uint8_t> notSshsig(40, 'x');
    std::vector<std::uint8_t> truncatedBlob = *DearmorSshSignature(good);
    // Dropping the last 9 bytes makes the blob end inside a field.
    truncatedBlob.resize(truncatedBlob.size() - 9);
    const struct {
        std::string name, armored, expected;
    } cases[] = {
        {"nothing", "", "not an SSH signature: it does not start with -----BEGIN SSH SIGNATURE-----"},
        {"a PGP signature", "-----BEGIN PGP SIGNATURE-----\n\niQEz\n-----END PGP SIGNATURE-----\n",
         "not an SSH signature"},
        {"a job instead of its signature", std::string(kMessage), "not an SSH signature"},
        {"cut in half", good.substr(0, good.size() / 2), "the SSH signature is truncated"},
        {"a character outside base64", badDigit, "its base64 text is not valid"},
        {"too large", oversized, "it is larger than 65536 bytes"},
        {"text after the end", good + "trailing words\n",
         "has text after its -----END SSH SIGNATURE----- line"},
        {"armour around other data", ArmorSshSignature(notSshsig), "its data does not start with SSHSIG"},
        {"a blob cut short", ArmorSshSignature(truncatedBlob), "the SSH signature is damaged"},
        {"the blob encoded again", Changed(good, [](SshSignatureBlob&) {}), ""},
        {"version 2", Changed(good, [](SshSignatureBlob& b) { b.version = 2; }),
         "SSH signature version 2 is not supported"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Result<VerifiedSigner> verified = Verify(test.armored, allowed);
        // An empty expected message means the case must verify: re-encoding an unchanged blob
        // gives a signature that is still accepted.
        if (test.expected.empty()) {
            EXPECT_TRUE(verified) << verified.error().message;
            continue;
        }
        ASSERT_FALSE(verified);
        EXPECT_NE(verified.error().message.find(test.expected), std::string::npos)
            << verified.error().message;
    }
    std::vector<std::uint8_t> longer = *DearmorSshSignature(good);
    // One extra zero byte after a complete blob is refused with its own message.
    longer.push_back(0);
    Result<VerifiedSigner> verified = Verify(ArmorSshSignature(longer), allowed);
    ASSERT_FALSE(verified);
    EXPECT_NE(verified.error().message.find("it has bytes after its signature"), std::string::npos);
    // Line ends and white space around the armour are no fault.
    std::string crlf;
    // Turns every LF into CR LF, so the armour is checked with Windows line ends as well as
    // surrounding blanks.
    for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(Verify("\n  " + crlf + "\n\n", allowed));
}

TEST_F(SshSignature, KeysWeDoNotSupportAreRefusedByName) {
    // Renames the rsa-sha2-512 algorithm inside a real RSA signature to ssh-rsa, so the SHA-1
    // refusal is reached with otherwise genuine bytes.
    std::string rsaSha1 = Changed(Sign("rsa"), [](SshSignatureBlob& b) {
        b.signature = WithSignatureAlgorithm(b.signature, "ssh-rsa");
    });
    const struct {
        std::string key, armored, expected;
    } cases[] = {
        {"cert", Have("cert") ? Sign("cert") : "", "unsupported key type ssh-ed25519-cert-v01@openssh.com"},
        {"ecdsa384", Sign("ecdsa384"), "unsupported key type ecdsa-sha2-nistp384"},
        {"dsa", Have("dsa") ? Sign("dsa") : "", "unsupported key type ssh-dss (DSA)"},
        {"rsa1024", Sign("rsa1024"), "the RSA key has 1024 bits; 2048 to 16384 are accepted"},
        {"rsa", rsaSha1, "the RSA signature uses SHA-1 (ssh-rsa), which is refused"},
    };
    std::string allowed;
    for (const auto& test : cases) {
        // The certificate is left out. allowed gets the ecdsa384, rsa1024 and rsa lines, plus dsa
        // when that key was made.
        if (Have(test.key) && test.key != "cert") allowed += SignerLine(test.key);
    }
    for (const auto& test : cases) {
        SCOPED_TRACE(test.key);
        // OpenSSH 9.8 and later make no DSA keys at all.
        if (!Have(test.key) && test.key == "dsa") continue;
        // Every other key type is expected to be made, so a missing one fails instead of skipping.
        ASSERT_TRUE(Have(test.key)) << "ssh-keygen made no " << test.key << " key";
        Result<VerifiedSigner> verified = Verify(test.armored, allowed);
        ASSERT_FALSE(verified);
        EXPECT_NE(verified.error().message.find(test.expected), std::string::npos)
            << verified.error().message;
    }
    // The same keys in allowed_signers are skipped and named, never trusted.
    const AllowedSigners parsed = ParseAllowedSigners(allowed);
    // Of those lines only the 2048-bit RSA key parses, listed as ssh-rsa. ecdsa384 and rsa1024 are
    // skipped, plus dsa when it exists, giving 3 or 2 skips.
    ASSERT_EQ(parsed.signers.size(), 1u);
    EXPECT_EQ(parsed.signers[0].keyType, "ssh-rsa");
    EXPECT_EQ(parsed.skipped.size(), Have("dsa") ? 3u : 2u);
}

TEST_F(SshSignature, SignWithSshKeygenWritesTheSignatureBesideTheFile) {
    const fs::path file = keys->directory.Write("job.tovjob", kMessage);
    // The signature is written next to the file under its name plus kSignatureSuffix.
    const std::string sig = file.string() + std::string(kSignatureSuffix);
    const std::string allowed = SignerLine("ed25519") + SignerLine("ecdsa");
    for (const std::string key : {"ed25519", "ecdsa"}) {
        SCOPED_TRACE(key);
        // The second signing replaces the first without a question.
        const Status signing = SignWithSshKeygen(Key(key).string(), file.string(), kNamespace);
        ASSERT_TRUE(signing) << signing.error().message;
        Result<VerifiedSigner> signer = Verify(ReadText(sig), allowed);
        ASSERT_TRUE(signer) << signer.error().message;
        EXPECT_EQ(signer->principal, key + "@example.com");
    }
    // A missing key file fails with ssh-keygen's own error text quoted. The assertion at the end
    // shows the earlier signature is left in place.
    const Status noKey = SignWithSshKeygen((keys->directory / "absent").string(), file.string(), kNamespace);
    ASSERT_FALSE(noKey);
    EXPECT_NE(noKey.error().message.find("cannot sign " + file.string() + ": ssh-keygen says: "),
              std::string::npos)
        << noKey.error().message;
    EXPECT_NE(noKey.error().message.find("absent"), std::string::npos) << noKey.error().message;
    EXPECT_TRUE(Verify(ReadText(sig), allowed)) << "a failed signing leaves the old signature";

    // A missing input file fails and creates no .sig.
    const Status noFile =
        SignWithSshKeygen(Key("ed25519").string(), (keys->directory / "none").string(), kNamespace);
    ASSERT_FALSE(noFile);
    EXPECT_NE(noFile.error().message.find("No such file"), std::string::npos) << noFile.error().message;
    EXPECT_FALSE(fs::exists(keys->directory / "none.sig"));
}

// An engineer's key that lives only in ssh-agent: ssh-keygen is given the
// public half and asks the agent to sign.
TEST_F(SshSignature, SignWithSshKeygenUsesAKeyHeldByTheAgent) {
    const fs::path agentProgram = keys->sshKeygen.parent_path() / "ssh-agent";
    const fs::path addProgram = keys->sshKeygen.parent_path() / "ssh-add";
    if (::access(agentProgram.c_str(), X_OK) != 0 || ::access(addProgram.c_str(), X_OK) != 0)
        GTEST_SKIP() << "NOT TESTED: ssh-agent or ssh-add is missing beside ssh-keygen";
    const fs::path socket = keys->directory / "agent.sock";
    // "SSH_AGENT_PID=1234; export SSH_AGENT_PID;" among its lines.
    const auto agent = testing::RunProcess(agentProgram, {"-s", "-a", socket.string()});
    ASSERT_EQ(agent.exitCode, 0) << agent.standardError;
    const std::size_t at = agent.standardOutput.find("SSH_AGENT_PID=");
    ASSERT_NE(at, std::string::npos) << agent.standardOutput;
    // 14 is the length of "SSH_AGENT_PID=", so strtol starts at the first digit.
    const long agentPid = std::strtol(agent.standardOutput.c_str() + at + 14, nullptr, 10);
    // The destructor stops the agent on every way out of the test, including a failed ASSERT.
    struct StopAgent {
        long pid;
        ~StopAgent() {
            if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
        }
    } stop{agentPid};

    const std::string authSock = "SSH_AUTH_SOCK=" + socket.string();
    // The socket is handed to ssh-add as an extra environment entry, so the test's own environment
    // is not yet changed.
    const auto added = testing::RunProcess(addProgram, {"-q", Key("ecdsa").string()}, {}, {authSock});
    ASSERT_EQ(added.exitCode, 0) << added.standardError;
    const fs::path file = keys->directory.Write("agent.tovjob", kMessage);
    ::setenv("SSH_AUTH_SOCK", socket.c_str(), 1);
    const Status signing = SignWithSshKeygen(Pub("ecdsa"), file.string(), kNamespace);
    ::unsetenv("SSH_AUTH_SOCK");
    ASSERT_TRUE(signing) << signing.error().message;
    Result<VerifiedSigner> signer = Verify(ReadText(file.string() + ".sig"), SignerLine("ecdsa"));
    ASSERT_TRUE(signer) << signer.error().message;
    EXPECT_EQ(signer->keyType, "ecdsa-sha2-nistp256");
}

TEST(SignatureSha256, KnownDigests) {
    EXPECT_EQ(Sha256Hex(Bytes("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex(Bytes("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The first and last array bytes match the first and last hex pairs above, so the digest is
    // stored in hex order.
    const std::array<std::uint8_t, 32> digest = Sha256(Bytes("abc"));
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[31], 0xad);
}

// Every length around the padding's block edges, and a long input, as
// OpenSSL hashes them.
TEST(SignatureSha256, MatchesOpenSslAtEveryPaddingEdge) {
    std::vector<std::uint8_t> bytes;
    // Sizes 0 to 300 cross several 64-byte block edges, including 55 and 56 where the padding and
    // length no longer fit in one block.
    for (std::size_t size = 0; size <= 300; ++size) {
        std::array<std::uint8_t, 32> expected{};
        unsigned int length = 0;
        ASSERT_EQ(EVP_Digest(bytes.data(), bytes.size(), expected.data(), &length, EVP_sha256(), nullptr), 1);
        ASSERT_EQ(Sha256(bytes), expected) << size << " bytes";
        // The pattern size*131+7, truncated to a byte, varies every position so misplaced bytes
        // change the digest.
        bytes.push_back(static_cast<std::uint8_t>(size * 131 + 7));
    }
    // 1 MiB of bytes i ^ (i >> 8), truncated to a byte, to check a long input across many blocks.
    bytes.assign(1 << 20, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    std::array<std::uint8_t, 32> expected{};
    unsigned int length = 0;
    ASSERT_EQ(EVP_Digest(bytes.data(), bytes.size(), expected.data(), &length, EVP_sha256(), nullptr), 1);
    EXPECT_EQ(Sha256(bytes), expected);
}

}  // namespace
}  // namespace tovrin::signature
