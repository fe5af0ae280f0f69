/*
 * Parses SSH public key blobs into PublicKey values and checks SSH signatures made by them.
 * Parsing reads the type, refuses unsupported ones with a reason, reads that kind's fields
 * exactly, bounds the RSA size and exponent, and then asks the crypto module whether OpenSSL
 * accepts the key before re-encoding it as the canonical blob. Verification splits the signature
 * into algorithm name and blob, Prepare matches the algorithm to the key and reshapes the bytes,
 * and the module's verify does the arithmetic. Both paths load the module on demand, so a missing
 * module surfaces as an error from either.
 */
#include "platform/signature/SshKeys.h"

#include "platform/signature/SshWire.h"

#include <utility>

#include "platform/signature/CryptoModule.h"

namespace tovrin::signature {
namespace {

// The curve name an ECDSA key blob must carry after its type.
constexpr std::string_view kEcdsaP256Curve = "nistp256";
constexpr std::size_t kEd25519KeyBytes = 32;
constexpr std::size_t kEd25519SignatureBytes = 64;
// The leading 0x04 marks the uncompressed form; compressed points are refused by ReadKeyFields.
constexpr std::size_t kP256PointBytes = 65;  // 0x04, X, Y
constexpr std::string_view kBadSignature =
    "bad signature: the file was changed after it was signed, or the signature belongs to another file";

// Counts bits from the size and the first byte's leading zeros; e.g. 256 bytes whose first byte is
// 0x7f: 2048 bits, one shift until the top bit is set, giving 2047, which ParsePublicKey then
// refuses.
int BitLength(std::span<const std::uint8_t> magnitude) {
    if (magnitude.empty()) return 0;
    int bits = static_cast<int>(magnitude.size()) * 8;
    for (std::uint8_t top = magnitude[0]; (top & 0x80) == 0; top = static_cast<std::uint8_t>(top << 1))
        --bits;
    return bits;
}

// Writes the fields back in the order ReadKeyFields reads them, RSA as exponent then modulus,
// giving the byte form allowed_signers entries are compared against.
std::vector<std::uint8_t> Encode(const PublicKey& key) {
    std::vector<std::uint8_t> out;
    wire::AppendString(out, key.type);
    switch (key.kind) {
        case KeyKind::Ed25519:
            wire::AppendString(out, key.material);
            break;
        case KeyKind::Rsa:
            wire::AppendMpint(out, key.rsaExponent);
            wire::AppendMpint(out, key.rsaModulus);
            break;
        case KeyKind::EcdsaP256:
            wire::AppendString(out, kEcdsaP256Curve);
            wire::AppendString(out, key.material);
            break;
    }
    return out;
}

// The fields after the type; false when they do not have their form.
bool ReadKeyFields(wire::Reader& reader, PublicKey& key) {
    std::span<const std::uint8_t> bytes;
    std::string curve;
    // Ed25519 needs exactly 32 bytes; ECDSA needs the curve name and a 65-byte point starting with
    // 0x04; RSA just two mpints, whose sizes ParsePublicKey checks afterwards.
    switch (key.kind) {
        case KeyKind::Ed25519:
            if (!reader.String(bytes) || bytes.size() != kEd25519KeyBytes) return false;
            key.material.assign(bytes.begin(), bytes.end());
            return true;
        case KeyKind::Rsa:
            return reader.Mpint(key.rsaExponent) && reader.Mpint(key.rsaModulus);
        case KeyKind::EcdsaP256:
            if (!reader.Text(curve) || curve != kEcdsaP256Curve) return false;
            if (!reader.String(bytes) || bytes.size() != kP256PointBytes || bytes[0] != 0x04) return false;
            key.material.assign(bytes.begin(), bytes.end());
            return true;
    }
    return false;
}

// Called only after UnsupportedKeyTypeReason has accepted the type, so anything that is neither
// RSA nor ECDSA is ssh-ed25519.
KeyKind KindOf(std::string_view type) {
    if (type == kRsaKeyType) return KeyKind::Rsa;
    if (type == kEcdsaP256KeyType) return KeyKind::EcdsaP256;
    return KeyKind::Ed25519;
}

}  // namespace

// Empty means supported; otherwise the reason adds a hint, checked in order for certificate,
// security-key and DSA types, and lists the supported ones last.
std::string UnsupportedKeyTypeReason(std::string_view type) {
    if (type == kEd25519KeyType || type == kRsaKeyType || type == kEcdsaP256KeyType) return {};
    std::string reason = "unsupported key type " + wire::Displayable(type);
    if (type.ends_with("-cert-v01@openssh.com"))
        return reason + " (certificates are not supported; use the plain key)";
    if (type.starts_with("sk-")) return reason + " (security keys are not supported)";
    if (type == "ssh-dss") return reason + " (DSA)";
    return reason + " (supported: ssh-ed25519, ssh-rsa, ecdsa-sha2-nistp256)";
}

Result<PublicKey> ParsePublicKey(std::span<const std::uint8_t> blob) {
    wire::Reader reader(blob);
    PublicKey key;
    // The type is read first because it decides which fields follow.
    if (!reader.Text(key.type)) return Error{"the public key is damaged: it is truncated"};
    if (std::string reason = UnsupportedKeyTypeReason(key.type); !reason.empty()) return Error{reason};
    key.kind = KindOf(key.type);
    // Bytes left over after the fields are refused as damage.
    if (!ReadKeyFields(reader, key) || !reader.AtEnd())
        return Error{"the " + key.type + " public key is damaged"};
    if (key.kind == KeyKind::Rsa) {
        const int bits = BitLength(key.rsaModulus);
        // E.g. a 2047-bit modulus is refused with its bit count, while 2048 through 16384 bits
        // pass.
        if (bits < kMinRsaBits || bits > kMaxRsaBits)
            return Error{"the RSA key has " + std::to_string(bits) + " bits; " + std::to_string(kMinRsaBits) +
                         " to " + std::to_string(kMaxRsaBits) + " are accepted"};
        // The exponent must be non-empty, odd (the low bit of its last big-endian byte, e.g. 65537
        // ends in 0x01) and at most 8 bytes.
        if (key.rsaExponent.empty() || (key.rsaExponent.back() & 1) == 0 || key.rsaExponent.size() > 8)
            return Error{"the ssh-rsa public key is damaged: its exponent is not valid"};
    }
    // OpenSSL is consulted only after the structural checks pass, and canonical is filled only for
    // keys it accepts.
    auto crypto = CryptoModule();
    if (!crypto) return crypto.error();
    if (!(*crypto)->keyIsUsable(key)) return Error{"the " + key.type + " public key is not a valid key"};
    key.canonical = Encode(key);
    return key;
}

namespace {

// ECDSA's SSH form: mpint r, mpint s, each no longer than the curve's order.
bool EcdsaFormIsWhole(std::span<const std::uint8_t> blob) {
    // Repeats the structural test that EcdsaDer makes in the module, so a malformed blob is
    // reported as damaged rather than as a bad signature.
    wire::Reader reader(blob);
    std::vector<std::uint8_t> r, s;
    return reader.Mpint(r) && reader.Mpint(s) && reader.AtEnd() && r.size() <= kP256ScalarBytes &&
           s.size() <= kP256ScalarBytes;
}

// The digest choice and signature bytes handed to the module's verify.
struct Prepared {
    std::optional<DigestKind> digest;  // none for Ed25519, which hashes inside
    std::vector<std::uint8_t> bytes;
};

// The signature algorithm's name checked against the key, and the bytes in
// the form the module takes them.
Result<Prepared> Prepare(const PublicKey& key, const std::string& algorithm,
                         std::span<const std::uint8_t> blob) {
    // Both errors are built up front because several branches return them.
    const Error damaged{"the SSH signature is damaged: its " + algorithm + " signature has the wrong form"};
    const Error mismatch{"the signature algorithm " + wire::Displayable(algorithm) +
                         " does not belong to a " + key.type + " key"};
    Prepared prepared;
    switch (key.kind) {
        case KeyKind::Ed25519:
            if (algorithm != kEd25519KeyType) return mismatch;
            if (blob.size() != kEd25519SignatureBytes) return damaged;
            prepared.bytes.assign(blob.begin(), blob.end());
            return prepared;
        case KeyKind::Rsa: {
            // ssh-rsa as a signature algorithm means SHA-1 and gets its own message instead of the
            // generic mismatch.
            if (algorithm == "ssh-rsa")
                return Error{
                    "the RSA signature uses SHA-1 (ssh-rsa), which is refused; sign again with a current "
                    "ssh-keygen"};
            if (algorithm != "rsa-sha2-512" && algorithm != "rsa-sha2-256") return mismatch;
            prepared.digest = algorithm == "rsa-sha2-512" ? DigestKind::Sha512 : DigestKind::Sha256;
            // As OpenSSH does, a signature shorter than the modulus is padded on the left.
            if (blob.empty() || blob.size() > key.rsaModulus.size()) return damaged;
            // E.g. a 255-byte signature under a 256-byte modulus gets one zero byte in front; an
            // empty one or one longer than the modulus was refused as damaged just above.
            prepared.bytes.assign(key.rsaModulus.size() - blob.size(), 0);
            prepared.bytes.insert(prepared.bytes.end(), blob.begin(), blob.end());
            return prepared;
        }
        case KeyKind::EcdsaP256:
            if (algorithm != kEcdsaP256KeyType) return mismatch;
            if (!EcdsaFormIsWhole(blob)) return damaged;
            prepared.digest = DigestKind::Sha256;
            prepared.bytes.assign(blob.begin(), blob.end());
            return prepared;
    }
    return mismatch;
}

}  // namespace

Result<std::string> VerifyKeySignature(const PublicKey& key, std::span<const std::uint8_t> signature,
                                       std::span<const std::uint8_t> data) {
    wire::Reader reader(signature);
    std::string algorithm;
    std::span<const std::uint8_t> blob;
    // The signature field is an (algorithm, blob) pair; both must be present and nothing may
    // follow them.
    if (!reader.Text(algorithm) || !reader.String(blob) || !reader.AtEnd())
        return Error{"the SSH signature is damaged: its signature field does not parse"};
    Result<Prepared> prepared = Prepare(key, algorithm, blob);
    if (!prepared) return prepared.error();
    auto crypto = CryptoModule();
    if (!crypto) return crypto.error();
    // Any verify failure, whether mismatched bytes or an OpenSSL error, becomes the same
    // bad-signature message.
    if (!(*crypto)->verify(key, prepared->digest, prepared->bytes, data))
        return Error{std::string(kBadSignature)};
    // The algorithm name is returned so callers can report e.g. rsa-sha2-512 rather than just the
    // key type.
    return algorithm;
}

}  // namespace tovrin::signature
