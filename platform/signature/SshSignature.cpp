/*
 * Verifies an armored SSHSIG signature over a message against allowed_signers entries, and
 * computes key fingerprints. The checks run in a fixed order: dearmor, parse the blob, parse and
 * validate the embedded key, require the expected namespace and a sha256 or sha512 hash, find an
 * entry holding that key and permitted now, and only then check the signature over the data the
 * signer signed. The first failing step's error is returned, so specific reasons come before a
 * generic bad signature.
 */
#include "platform/signature/SshSignature.h"

#include "platform/signature/Base64.h"
#include "platform/signature/CryptoModule.h"
#include "platform/signature/Sha256.h"
#include "platform/signature/SshKeys.h"
#include "platform/signature/SshSignatureFormat.h"
#include "platform/signature/SshWire.h"

#include <ctime>
#include <optional>

namespace tovrin::signature {
namespace {

constexpr std::string_view kSha256 = "sha256";
constexpr std::string_view kSha512 = "sha512";

// H(message) with the signature's hash algorithm, which is checked before;
// empty when it cannot be made, which no signature matches.
std::vector<std::uint8_t> MessageDigest(std::string_view algorithm, std::span<const std::uint8_t> message) {
    // Anything other than sha512 hashes with SHA-256; VerifySshSignature has limited the algorithm
    // to these two before this runs.
    const bool sha512 = algorithm == kSha512;
    std::vector<std::uint8_t> digest(sha512 ? kSha512Bytes : kSha256Bytes);
    auto crypto = CryptoModule();
    // An empty digest is still encoded into SignedData, so verification then fails instead of this
    // failure being reported here.
    if (!crypto || !(*crypto)->digest(sha512 ? DigestKind::Sha512 : DigestKind::Sha256, message, digest))
        return {};
    return digest;
}

// What the key signed: the magic, then the namespace, reserved field, hash
// algorithm and message digest as SSH strings.
std::vector<std::uint8_t> SignedData(const SshSignatureBlob& blob, std::span<const std::uint8_t> message) {
    // The reserved field is copied from the blob, so the signature covers whatever the signer put
    // there.
    std::vector<std::uint8_t> data(kSshsigMagic.begin(), kSshsigMagic.end());
    wire::AppendString(data, blob.nameSpace);
    wire::AppendString(data, blob.reserved);
    wire::AppendString(data, blob.hashAlgorithm);
    wire::AppendString(data, MessageDigest(blob.hashAlgorithm, message));
    return data;
}

// Seconds since the epoch as a UTC timestamp, or "?" when gmtime_r cannot convert them.
std::string UtcText(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32] = "?";
    if (::gmtime_r(&time, &parts) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

// Principals joined by commas, e.g. a and b give "a,b".
std::string JoinedPrincipals(const AllowedSigner& signer) {
    std::string joined;
    for (const std::string& principal : signer.principals) {
        if (!joined.empty()) joined.push_back(',');
        joined += principal;
    }
    return joined;
}

// Why this allowed_signers entry may not sign here and now, or empty if it may.
std::string RefusalOf(const AllowedSigner& signer, std::string_view nameSpace, std::int64_t now,
                      const std::string& fingerprint) {
    const std::string who = "the key " + fingerprint + " of " + JoinedPrincipals(signer) +
                            " (allowed_signers line " + std::to_string(signer.line) + ")";
    // An entry without a namespaces restriction may sign in any namespace.
    if (!signer.namespaces.empty() && !MatchesPatternList(nameSpace, signer.namespaces)) {
        std::string allowed;
        for (const std::string& pattern : signer.namespaces)
            allowed += (allowed.empty() ? "" : ",") + pattern;
        return who + " may sign only namespaces \"" + allowed + "\", not \"" + std::string(nameSpace) + "\"";
    }
    // Both bounds are inclusive: a check at exactly validAfter or validBefore passes.
    if (signer.validAfter && now < *signer.validAfter)
        return who + " is not valid until " + UtcText(*signer.validAfter);
    if (signer.validBefore && now > *signer.validBefore)
        return who + " expired on " + UtcText(*signer.validBefore);
    return {};
}

// The first entry that holds this key and may sign here and now; else why none.
Result<const AllowedSigner*> FindSigner(const PublicKey& key, std::string_view nameSpace,
                                        const AllowedSigners& signers, std::int64_t now,
                                        const std::string& fingerprint) {
    std::optional<std::string> firstRefusal;
    for (const AllowedSigner& signer : signers.signers) {
        // Keys match only when the entry's blob equals the canonical re-encoding byte for byte.
        if (signer.keyBlob != key.canonical) continue;
        std::string refusal = RefusalOf(signer, nameSpace, now, fingerprint);
        if (refusal.empty()) return &signer;
        // The first refusal is kept so that if no entry permits the key, the error explains the
        // earliest matching line instead of calling the key unknown.
        if (!firstRefusal) firstRefusal = std::move(refusal);
    }
    if (firstRefusal) return Error{*firstRefusal};
    return Error{"signed by a key that is not in allowed_signers: " + fingerprint + " (" + key.type + ")"};
}

}  // namespace

// "SHA256:" and the base64 of the key blob's digest, the prefix ssh-keygen also uses for
// fingerprints.
std::string KeyFingerprint(std::span<const std::uint8_t> keyBlob) {
    return "SHA256:" + base64::Encode(Sha256(keyBlob), false);
}

Result<VerifiedSigner> VerifySshSignature(std::span<const std::uint8_t> message,
                                          std::string_view armoredSignature, std::string_view nameSpace,
                                          const AllowedSigners& signers, std::int64_t nowUnixSeconds) {
    Result<std::vector<std::uint8_t>> bytes = DearmorSshSignature(armoredSignature);
    if (!bytes) return bytes.error();
    Result<SshSignatureBlob> blob = ParseSshSignatureBlob(*bytes);
    if (!blob) return blob.error();
    Result<PublicKey> key = ParsePublicKey(blob->publicKey);
    if (!key) return Error{"the signature's key is refused: " + key.error().message};
    // The blob's namespace must equal the expected one exactly; allowed_signers namespace patterns
    // are checked separately in FindSigner.
    if (blob->nameSpace != nameSpace)
        return Error{"the signature is for namespace \"" + wire::Displayable(blob->nameSpace) +
                     "\", expected \"" + std::string(nameSpace) + "\""};
    if (blob->hashAlgorithm != kSha256 && blob->hashAlgorithm != kSha512)
        return Error{"the signature uses the hash " + wire::Displayable(blob->hashAlgorithm) +
                     "; only sha256 and sha512 are accepted"};
    // Computed once from the canonical encoding and used in every error and in the result.
    const std::string fingerprint = KeyFingerprint(key->canonical);
    Result<const AllowedSigner*> signer = FindSigner(*key, nameSpace, signers, nowUnixSeconds, fingerprint);
    if (!signer) return signer.error();
    // The signature check runs last, so keys that are unknown, expired or out of namespace are
    // refused without any signature arithmetic.
    Result<std::string> algorithm = VerifyKeySignature(*key, blob->signature, SignedData(*blob, message));
    if (!algorithm) return algorithm.error();
    // keyType receives the signature algorithm that VerifyKeySignature returned, and principal
    // receives all the entry's principals joined.
    return VerifiedSigner{JoinedPrincipals(**signer), *algorithm, fingerprint};
}

}  // namespace tovrin::signature
