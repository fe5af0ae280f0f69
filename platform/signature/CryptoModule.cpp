#include "platform/signature/CryptoModule.h"

namespace tovrin::signature {

Result<const CryptoModuleTable*> CryptoModule() {
    auto header = LoadModuleTable(kCryptoModuleFile, kCryptoModuleEntry, kCryptoModuleInterface);
    if (!header) return Error{"hashes and signatures: " + header.error().message};
    return reinterpret_cast<const CryptoModuleTable*>(*header);
}

std::string CryptoProblem() {
    auto crypto = CryptoModule();
    return crypto ? "OpenSSL could not compute it" : crypto.error().message;
}

}  // namespace tovrin::signature
