// The crypto module: libcrypto behind the table the signature library
// calls. Only this file includes OpenSSL.
#include "platform/signature/CryptoModule.h"
#include "platform/signature/SshWire.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <vector>

namespace tovrin::signature {
namespace {

// Deleter that calls the OpenSSL free function given as a template argument, so each owned pointer
// type carries its own release.
template <auto Free>
struct Freer {
    template <class T>
    void operator()(T* pointer) const {
        Free(pointer);
    }
};
// Owned<T, F> releases T with F when it leaves scope, so every early return below frees what was
// already made.
template <class T, auto Free>
using Owned = std::unique_ptr<T, Freer<Free>>;
using Pkey = Owned<EVP_PKEY, EVP_PKEY_free>;
using PkeyContext = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

// OpenSSL's name for the curve SSH calls nistp256; it is pushed with length 0, which the builder
// takes as a NUL-terminated string.
constexpr std::string_view kOpenSslP256Group = "prime256v1";

// Turns the built parameters into a public-only key of the named algorithm; null if any OpenSSL
// step fails, and the key is adopted only on success.
Pkey FromParams(const char* algorithm, OSSL_PARAM_BLD* builder) {
    Owned<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(builder));
    PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return nullptr;
    return Pkey(key);
}

// The BIGNUMs are held until FromParams returns because the builder refers to them until it
// converts its parameters.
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

// Builds the P-256 key from the 65-byte uncompressed point and keeps it only if OpenSSL's
// public-key check passes, so KeyIsUsable refuses a bad point when the key is parsed.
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

// One OpenSSL key per kind, or null when OpenSSL refuses the bytes; the error queue is cleared so
// a refused key leaves no stale errors for later calls.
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

// ECDSA's SSH form (mpint r, mpint s) as the DER that OpenSSL verifies.
std::vector<std::uint8_t> EcdsaDer(std::span<const std::uint8_t> blob) {
    wire::Reader reader(blob);
    std::vector<std::uint8_t> r, s;
    // The blob must be exactly two mpints, each at most 32 bytes; anything else yields an empty
    // vector, which Verify treats as failure.
    if (!reader.Mpint(r) || !reader.Mpint(s) || !reader.AtEnd()) return {};
    if (r.size() > kP256ScalarBytes || s.size() > kP256ScalarBytes) return {};
    Owned<ECDSA_SIG, ECDSA_SIG_free> signature(ECDSA_SIG_new());
    BIGNUM* rNumber = BN_bin2bn(r.data(), static_cast<int>(r.size()), nullptr);
    BIGNUM* sNumber = BN_bin2bn(s.data(), static_cast<int>(s.size()), nullptr);
    // ECDSA_SIG_set0 takes ownership of both numbers only when it succeeds, so on any failure they
    // are freed here; BN_free accepts null.
    if (!signature || !rNumber || !sNumber || !ECDSA_SIG_set0(signature.get(), rNumber, sNumber)) {
        BN_free(rNumber);
        BN_free(sNumber);
        return {};
    }
    // The first call with null only measures the DER length; the second writes it and advances
    // cursor, and a differing count is treated as failure.
    const int length = i2d_ECDSA_SIG(signature.get(), nullptr);
    if (length <= 0) return {};
    std::vector<std::uint8_t> der(static_cast<std::size_t>(length));
    unsigned char* cursor = der.data();
    if (i2d_ECDSA_SIG(signature.get(), &cursor) != length) return {};
    return der;
}

// Any kind other than Sha512 maps to SHA-256.
const EVP_MD* Md(DigestKind kind) {
    return kind == DigestKind::Sha512 ? EVP_sha512() : EVP_sha256();
}

bool Digest(DigestKind kind, std::span<const std::uint8_t> bytes, std::span<std::uint8_t> out) {
    const EVP_MD* md = Md(kind);
    unsigned int length = 0;
    // out must be exactly the digest size, e.g. 32 bytes for SHA-256; any other size returns false
    // before hashing.
    if (out.size() != static_cast<std::size_t>(EVP_MD_get_size(md))) return false;
    return EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr) == 1 &&
           length == out.size();
}

bool KeyIsUsable(const PublicKey& key) {
    return MakeKey(key) != nullptr;
}

bool Verify(const PublicKey& key, std::optional<DigestKind> digest, std::span<const std::uint8_t> signature,
            std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> der;
    // der is declared outside the branch because signature is pointed at its bytes and must stay
    // valid until EVP_DigestVerify.
    if (key.kind == KeyKind::EcdsaP256) {
        der = EcdsaDer(signature);
        ERR_clear_error();
        if (der.empty()) return false;
        signature = der;
    }
    Pkey pkey = MakeKey(key);
    Owned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    // A null digest means no separate pre-hash, which is how Ed25519 verifies in one pass;
    // EVP_DigestVerify returns 1 only on a match, so OpenSSL errors and mismatches both give
    // false.
    const bool good =
        pkey && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, digest ? Md(*digest) : nullptr, nullptr, pkey.get()) ==
            1 &&
        EVP_DigestVerify(context.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
    ERR_clear_error();
    return good;
}

}  // namespace
}  // namespace tovrin::signature

// The module's exported entry returns the header of a static table, so the pointer stays valid for
// the process and carries the interface number and build version for the loader to compare.
extern "C" __attribute__((visibility("default"))) const tovrin::ModuleHeader* tovrin_crypto_module() {
    static const tovrin::signature::CryptoModuleTable table{
        {tovrin::signature::kCryptoModuleInterface, TOVRIN_VERSION},
        &tovrin::signature::Digest,
        &tovrin::signature::KeyIsUsable,
        &tovrin::signature::Verify};
    return &table.header;
}
