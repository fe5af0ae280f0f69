#include "platform/signature/SshKeys.h"

#include "platform/signature/SshWire.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <utility>

namespace tovrin::signature {
namespace {

template <auto Free>
struct Freer {
    template <class T>
    void operator()(T* pointer) const {
        Free(pointer);
    }
};
template <class T, auto Free>
using Owned = std::unique_ptr<T, Freer<Free>>;
using Pkey = Owned<EVP_PKEY, EVP_PKEY_free>;
using PkeyContext = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

constexpr std::string_view kEcdsaP256Curve = "nistp256";
constexpr std::string_view kOpenSslP256Group = "prime256v1";
constexpr std::size_t kEd25519KeyBytes = 32;
constexpr std::size_t kEd25519SignatureBytes = 64;
constexpr std::size_t kP256PointBytes = 65;  // 0x04, X, Y
constexpr std::size_t kP256ScalarBytes = 32;
constexpr std::string_view kBadSignature =
    "bad signature: the file was changed after it was signed, or the signature belongs to another file";

int BitLength(std::span<const std::uint8_t> magnitude) {
    if (magnitude.empty()) return 0;
    int bits = static_cast<int>(magnitude.size()) * 8;
    for (std::uint8_t top = magnitude[0]; (top & 0x80) == 0; top = static_cast<std::uint8_t>(top << 1))
        --bits;
    return bits;
}

Pkey FromParams(const char* algorithm, OSSL_PARAM_BLD* builder) {
    Owned<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(builder));
    PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return nullptr;
    return Pkey(key);
}

Pkey MakeRsaKey(const PublicKey& key) {
    using Bignum = Owned<BIGNUM, BN_free>;
    Bignum n(BN_bin2bn(key.rsaModulus.data(), static_cast<int>(key.rsaModulus.size()), nullptr));
    Bignum e(BN_bin2bn(key.rsaExponent.data(), static_cast<int>(key.rsaExponent.size()), nullptr));
    Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> builder(OSSL_PARAM_BLD_new());
    if (!n || !e || !builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return nullptr;
    return FromParams("RSA", builder.get());
}

Pkey MakeEcdsaKey(const PublicKey& key) {
    Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> builder(OSSL_PARAM_BLD_new());
    if (!builder ||
        !OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kOpenSslP256Group.data(),
                                         0) ||
        !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, key.material.data(),
                                          key.material.size()))
        return nullptr;
    Pkey made = FromParams("EC", builder.get());
    if (!made) return nullptr;
    // On the curve, not the point at infinity, of the group's order.
    PkeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, made.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1) return nullptr;
    return made;
}

Pkey MakeKey(const PublicKey& key) {
    Pkey made;
    switch (key.kind) {
        case KeyKind::Ed25519:
            made.reset(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.material.data(),
                                                   key.material.size()));
            break;
        case KeyKind::Rsa:
            made = MakeRsaKey(key);
            break;
        case KeyKind::EcdsaP256:
            made = MakeEcdsaKey(key);
            break;
    }
    ERR_clear_error();
    return made;
}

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

KeyKind KindOf(std::string_view type) {
    if (type == kRsaKeyType) return KeyKind::Rsa;
    if (type == kEcdsaP256KeyType) return KeyKind::EcdsaP256;
    return KeyKind::Ed25519;
}

}  // namespace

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
    if (!reader.Text(key.type)) return Error{"the public key is damaged: it is truncated"};
    if (std::string reason = UnsupportedKeyTypeReason(key.type); !reason.empty()) return Error{reason};
    key.kind = KindOf(key.type);
    if (!ReadKeyFields(reader, key) || !reader.AtEnd())
        return Error{"the " + key.type + " public key is damaged"};
    if (key.kind == KeyKind::Rsa) {
        const int bits = BitLength(key.rsaModulus);
        if (bits < kMinRsaBits || bits > kMaxRsaBits)
            return Error{"the RSA key has " + std::to_string(bits) + " bits; " + std::to_string(kMinRsaBits) +
                         " to " + std::to_string(kMaxRsaBits) + " are accepted"};
        if (key.rsaExponent.empty() || (key.rsaExponent.back() & 1) == 0 || key.rsaExponent.size() > 8)
            return Error{"the ssh-rsa public key is damaged: its exponent is not valid"};
    }
    if (!MakeKey(key)) return Error{"the " + key.type + " public key is not a valid key"};
    key.canonical = Encode(key);
    return key;
}

namespace {

// ECDSA's SSH form (mpint r, mpint s) as the DER that OpenSSL verifies.
std::vector<std::uint8_t> EcdsaDer(std::span<const std::uint8_t> blob) {
    wire::Reader reader(blob);
    std::vector<std::uint8_t> r, s;
    if (!reader.Mpint(r) || !reader.Mpint(s) || !reader.AtEnd()) return {};
    if (r.size() > kP256ScalarBytes || s.size() > kP256ScalarBytes) return {};
    Owned<ECDSA_SIG, ECDSA_SIG_free> signature(ECDSA_SIG_new());
    BIGNUM* rNumber = BN_bin2bn(r.data(), static_cast<int>(r.size()), nullptr);
    BIGNUM* sNumber = BN_bin2bn(s.data(), static_cast<int>(s.size()), nullptr);
    if (!signature || !rNumber || !sNumber || !ECDSA_SIG_set0(signature.get(), rNumber, sNumber)) {
        BN_free(rNumber);
        BN_free(sNumber);
        return {};
    }
    const int length = i2d_ECDSA_SIG(signature.get(), nullptr);
    if (length <= 0) return {};
    std::vector<std::uint8_t> der(static_cast<std::size_t>(length));
    unsigned char* cursor = der.data();
    if (i2d_ECDSA_SIG(signature.get(), &cursor) != length) return {};
    return der;
}

struct Prepared {
    const EVP_MD* digest = nullptr;  // none for Ed25519, which hashes inside
    std::vector<std::uint8_t> bytes;
};

// The signature algorithm's name checked against the key, and the bytes in
// the form OpenSSL takes them.
Result<Prepared> Prepare(const PublicKey& key, const std::string& algorithm,
                         std::span<const std::uint8_t> blob) {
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
            if (algorithm == "ssh-rsa")
                return Error{
                    "the RSA signature uses SHA-1 (ssh-rsa), which is refused; sign again with a current "
                    "ssh-keygen"};
            if (algorithm != "rsa-sha2-512" && algorithm != "rsa-sha2-256") return mismatch;
            prepared.digest = algorithm == "rsa-sha2-512" ? EVP_sha512() : EVP_sha256();
            // As OpenSSH does, a signature shorter than the modulus is padded on the left.
            if (blob.empty() || blob.size() > key.rsaModulus.size()) return damaged;
            prepared.bytes.assign(key.rsaModulus.size() - blob.size(), 0);
            prepared.bytes.insert(prepared.bytes.end(), blob.begin(), blob.end());
            return prepared;
        }
        case KeyKind::EcdsaP256:
            if (algorithm != kEcdsaP256KeyType) return mismatch;
            prepared.digest = EVP_sha256();
            prepared.bytes = EcdsaDer(blob);
            ERR_clear_error();
            if (prepared.bytes.empty()) return damaged;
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
    if (!reader.Text(algorithm) || !reader.String(blob) || !reader.AtEnd())
        return Error{"the SSH signature is damaged: its signature field does not parse"};
    Result<Prepared> prepared = Prepare(key, algorithm, blob);
    if (!prepared) return prepared.error();
    Pkey pkey = MakeKey(key);
    Owned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    const bool good =
        pkey && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, prepared->digest, nullptr, pkey.get()) == 1 &&
        EVP_DigestVerify(context.get(), prepared->bytes.data(), prepared->bytes.size(), data.data(),
                         data.size()) == 1;
    ERR_clear_error();
    if (!good) return Error{std::string(kBadSignature)};
    return algorithm;
}

}  // namespace tovrin::signature
