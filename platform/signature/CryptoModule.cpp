/*
 * Resolves the crypto module through the generic loader, prefixing any failure with what needs the
 * module, and casts the returned header to the table that begins with it.
 */
#include "platform/signature/CryptoModule.h"

namespace tovrin::signature {

Result<const CryptoModuleTable*> CryptoModule() {
    auto header = LoadModuleTable(kCryptoModuleFile, kCryptoModuleEntry, kCryptoModuleInterface);
    if (!header) return Error{"hashes and signatures: " + header.error().message};
    return reinterpret_cast<const CryptoModuleTable*>(*header);
}

}  // namespace tovrin::signature
