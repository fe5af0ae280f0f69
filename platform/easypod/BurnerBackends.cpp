/*
 * Turns a burner selector text into targets and opens them through a table of backends. Items are
 * split by kSelectorListSeparator, each a backend name optionally followed by
 * kSelectorParameterSeparator and a parameter. SelectBurners resolves each item through its
 * entry's resolve and refuses overlapping targets; SelectSoleBurner and OpenSoleBurner narrow this
 * to exactly one. BurnerSelectorText picks the text from the option, the environment or the
 * default. AttachedBurners and the Describe functions list what each backend's enumerate finds.
 */
#include "platform/easypod/BurnerBackends.h"

#include <cstdlib>

#include "platform/text/TerminalText.h"

namespace tovrin::easypod {

namespace {

// Linear search; with two entries of one name the first wins.
const BurnerBackendEntry* FindEntry(std::string_view name, const BurnerBackendTable& table) {
    for (const auto& entry : table)
        if (entry.name == name) return &entry;
    return nullptr;
}

// Compares each target with every earlier one. Targets of different backends never clash; within
// one backend an empty identity stands for any burner and clashes with every other target, and
// equal identities clash.
Status CheckDistinct(const std::vector<BurnerTarget>& targets) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const BurnerTarget& a = targets[j];
            const BurnerTarget& b = targets[i];
            if (a.backend != b.backend) continue;
            if (a.identity.empty() || b.identity.empty()) {
                // any is the target with the empty identity; when both are empty it is the earlier
                // one.
                const BurnerTarget& any = a.identity.empty() ? a : b;
                const BurnerTarget& other = a.identity.empty() ? b : a;
                return Error{"\"" + any.label + "\" may be any " + any.backend +
                             " burner, so it cannot be listed with \"" + other.label +
                             "\"; name each burner by itself"};
            }
            if (a.identity == b.identity)
                return Error{"burner " + EscapedDeviceText(a.identity) + " is chosen twice: by \"" +
                             EscapedDeviceText(a.label) + "\" and by \"" + EscapedDeviceText(b.label) + "\""};
        }
    }
    return Status::Ok();
}

}  // namespace

std::string EscapedDeviceText(std::string_view text) {
    return text::EscapedControls(text);
}

std::string SelectorForms(const BurnerBackendTable& table) {
    std::string forms;
    // Each entry's forms in table order, joined by ", ".
    for (const auto& entry : table) {
        if (!forms.empty()) forms += ", ";
        forms += entry.forms;
    }
    return forms;
}

Result<BurnerTarget> SelectSoleBurner(std::string_view text, const BurnerBackendTable& table,
                                      std::string_view who) {
    auto targets = SelectBurners(text, table);
    if (!targets) return targets.error();
    // A selection of several burners, which SelectBurners allows, is refused here.
    if (targets->size() != 1)
        return Error{std::string(who) + " talks to one burner, and " + std::to_string(targets->size()) +
                     " are chosen"};
    return std::move(targets->front());
}

Result<std::vector<BurnerTarget>> SelectBurners(std::string_view text, const BurnerBackendTable& table) {
    std::vector<BurnerTarget> targets;
    for (;;) {
        const std::size_t comma = text.find(kSelectorListSeparator);
        const std::string_view item = text.substr(0, comma);
        // An empty item is refused before any backend is asked: an empty text, a leading or
        // trailing separator, or two separators in a row.
        if (item.empty())
            return Error{"an empty burner selector in \"" + EscapedDeviceText(text) + "\" (expected " +
                         SelectorForms(table) + ")"};
        const std::size_t colon = item.find(kSelectorParameterSeparator);
        const std::string_view name = item.substr(0, colon);
        const BurnerBackendEntry* entry = FindEntry(name, table);
        if (entry == nullptr)
            return Error{"unknown burner backend \"" + EscapedDeviceText(item) + "\" (expected " +
                         SelectorForms(table) + ")"};
        // A bare name gives resolve an empty parameter; a separator with nothing after it is
        // refused below, so resolve sees an empty parameter only for a bare name.
        const std::string_view parameter =
            colon == std::string_view::npos ? std::string_view{} : item.substr(colon + 1);
        if (colon != std::string_view::npos && parameter.empty())
            return Error{"\"" + EscapedDeviceText(item) + "\" names no burner after the colon (expected " +
                         std::string(entry->forms) + ")"};
        auto resolved = entry->resolve(parameter);
        if (!resolved) return resolved.error();
        // One item may resolve to several targets; all are kept in order.
        targets.insert(targets.end(), resolved->begin(), resolved->end());
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Overlap is checked across all items only once every item has been resolved.
    if (Status distinct = CheckDistinct(targets); !distinct) return distinct.error();
    return targets;
}

std::string BurnerSelectorText(std::string_view option) {
    // The option wins over the environment, which wins over the default; an empty variable counts
    // as unset.
    if (!option.empty()) return std::string(option);
    const char* value = std::getenv(kBurnerSelectorVariable);
    if (value != nullptr && *value != '\0') return value;
    return std::string(kDefaultBurnerSelector);
}

Result<std::unique_ptr<BurnerConnection>> OpenBurner(const BurnerTarget& target,
                                                     const BurnerBackendTable& table) {
    const BurnerBackendEntry* entry = FindEntry(target.backend, table);
    // An entry without an open function is refused like a missing one.
    if (entry == nullptr || !entry->open)
        return Error{"no backend \"" + target.backend + "\" in this program"};
    return entry->open(target);
}

BurnerBackendTable MakeBurnerBackendTable(std::optional<BurnerBackendEntry> usb,
                                          BurnerBackendEntry simulator) {
    BurnerBackendTable table;
    // The USB entry, when given, comes before the simulator, which sets the order of SelectorForms
    // and AttachedBurners.
    if (usb) table.push_back(std::move(*usb));
    table.push_back(std::move(simulator));
    return table;
}

SoleBurner OpenSoleBurner(std::string_view option, const BurnerBackendTable& table, std::string_view who) {
    SoleBurner sole;
    auto target = SelectSoleBurner(BurnerSelectorText(option), table, who);
    if (!target) {
        // When selection fails, target stays empty; when only opening fails, target is set beside
        // the error.
        sole.error = target.error().message;
        return sole;
    }
    sole.target = std::move(*target);
    auto connection = OpenBurner(*sole.target, table);
    if (!connection)
        sole.error = connection.error().message;
    else
        sole.connection = std::move(connection.value());
    return sole;
}

std::vector<AttachedBurner> AttachedBurners(const BurnerBackendTable& table) {
    std::vector<AttachedBurner> burners;
    for (const auto& entry : table) {
        // A backend without enumerate adds nothing to the list.
        if (!entry.enumerate) continue;
        auto found = entry.enumerate();
        burners.insert(burners.end(), found.begin(), found.end());
    }
    return burners;
}

std::string DescribeAttached(const AttachedBurner& burner) {
    std::string text = burner.path + " (";
    // For a burner with no serial on bus 1, port "1.2", and not open to the user, the text ends
    // "(no serial, bus 1 port 1.2, not open to this user)"; bus 0 leaves the bus out, but a port
    // is still added.
    text += burner.serial.empty() ? "no serial" : "serial " + EscapedDeviceText(burner.serial);
    if (burner.bus != 0) text += ", bus " + std::to_string(burner.bus);
    if (!burner.ports.empty()) text += " port " + burner.ports;
    if (!burner.mayOpen) text += ", not open to this user";
    return text + ")";
}

std::string DescribeAttachedList(const std::vector<AttachedBurner>& burners) {
    if (burners.empty()) return "no burner is attached";
    std::string text = "attached: ";
    for (std::size_t i = 0; i < burners.size(); ++i) {
        if (i > 0) text += ", ";
        text += DescribeAttached(burners[i]);
    }
    return text;
}

}  // namespace tovrin::easypod
