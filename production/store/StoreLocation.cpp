/*
 * Tells SQLite paths from PostgreSQL URIs and makes password-free forms of those URIs, for display
 * and for the process's own argument list. ParseStoreLocation picks the engine. It keeps the text
 * as given as the target and builds the shown form with WithoutPassword. HidePasswordsInArguments
 * applies the same rewrite to argv in place. WithoutPassword takes the password out of the user
 * part of the authority and drops password= parameters from the query, keeping everything else in
 * order.
 */
#include "production/store/StoreLocation.h"

#include <cstring>

namespace tovrin::production::store {
namespace {

constexpr std::string_view kSqlitePrefix = "sqlite:";
constexpr std::string_view kPostgresSchemes[] = {"postgresql://", "postgres://"};

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // instead of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

// Drops "password=..." from a URI's query, keeping the other parameters.
std::string WithoutPasswordParameter(std::string_view query) {
    std::string kept;
    std::size_t begin = 0;
    // The test is <= so that the piece after the last '&', or a whole query with no '&', is
    // visited. Empty pieces from "&&" are dropped. Example: "a=1&password=x&b=2" gives "a=1&b=2".
    while (begin <= query.size()) {
        std::size_t end = query.find('&', begin);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view parameter = query.substr(begin, end - begin);
        if (!parameter.empty() && !StartsWith(parameter, "password=")) {
            if (!kept.empty()) kept += '&';
            kept += parameter;
        }
        // After the last piece, end is query.size(), so begin becomes size + 1 and the loop stops.
        begin = end + 1;
    }
    return kept;
}

}  // namespace

bool IsPostgresUri(std::string_view text) {
    for (std::string_view scheme : kPostgresSchemes)
        if (StartsWith(text, scheme)) return true;
    return false;
}

std::string WithoutPassword(std::string_view uri) {
    // When no PostgreSQL scheme matches, scheme stays empty and the whole text is treated as the
    // rest.
    std::string_view scheme;
    for (std::string_view candidate : kPostgresSchemes)
        if (StartsWith(uri, candidate)) scheme = candidate;
    std::string_view rest = uri.substr(scheme.size());
    std::string shown(scheme);

    const std::size_t queryAt = rest.find('?');
    std::string_view query =
        queryAt == std::string_view::npos ? std::string_view{} : rest.substr(queryAt + 1);
    // With no '?', queryAt is npos and substr keeps the whole rest.
    std::string_view beforeQuery = rest.substr(0, queryAt);
    // user:password@host: the authority ends at the first '/'.
    const std::size_t pathAt = beforeQuery.find('/');
    std::string_view authority = beforeQuery.substr(0, pathAt);
    const std::string_view path =
        pathAt == std::string_view::npos ? std::string_view{} : beforeQuery.substr(pathAt);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view user = authority.substr(0, at);
        // Keeps the name before ':'. A user part with no ':' passes unchanged.
        user = user.substr(0, user.find(':'));
        shown += user;
        shown += authority.substr(at);
    } else {
        shown += authority;
    }
    shown += path;
    // A query left with nothing also loses its '?': "…/x?password=y" ends as "…/x".
    if (queryAt != std::string_view::npos) {
        const std::string kept = WithoutPasswordParameter(query);
        if (!kept.empty()) shown += "?" + kept;
    }
    return shown;
}

void HidePasswordsInArguments(int argc, char** argv) {
    constexpr std::string_view kStoreOption = "--store=";
    for (int i = 1; i < argc; ++i) {
        char* argument = argv[i];
        const std::string_view text(argument);
        // A bare URI argument and a --store=URI argument are both rewritten. Any other argument is
        // skipped.
        const std::size_t uriAt = StartsWith(text, kStoreOption) ? kStoreOption.size() : 0;
        if (!IsPostgresUri(text.substr(uriAt))) continue;
        const std::string shown = WithoutPassword(text.substr(uriAt));
        // Never longer than the original: the password is only taken out.
        const std::size_t length = text.size();
        std::memcpy(argument + uriAt, shown.data(), shown.size());
        // Zero-fills the tail that the shorter form leaves, so the C string ends at the shown form
        // and no password bytes remain after it.
        std::memset(argument + uriAt + shown.size(), 0, length - uriAt - shown.size());
    }
}

Result<StoreLocation> ParseStoreLocation(std::string_view text) {
    if (text.empty()) return Error{"the store is empty: name an SQLite file or a postgresql:// URI"};
    // The target keeps the password for connecting. Only display has it taken out.
    if (IsPostgresUri(text))
        return StoreLocation{StoreLocation::Engine::Postgres, std::string(text), WithoutPassword(text)};
    // The sqlite: prefix is optional: a plain path is taken as the file name itself.
    std::string_view path = StartsWith(text, kSqlitePrefix) ? text.substr(kSqlitePrefix.size()) : text;
    if (path.empty()) return Error{"sqlite: names no file"};
    // Refused because a file name passed on as a C string would end at the NUL.
    if (path.find('\0') != std::string_view::npos) return Error{"the store's file name holds a NUL byte"};
    return StoreLocation{StoreLocation::Engine::Sqlite, std::string(path), "sqlite:" + std::string(path)};
}

}  // namespace tovrin::production::store
