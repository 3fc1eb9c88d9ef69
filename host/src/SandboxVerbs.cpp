// The built-in sandbox: what the backend publishes and how it is set up for
// a run. Each verb needs a hook the host sets when it runs the sandbox.
#include <charconv>

#include "Console.hpp"

namespace quorvo::host {
namespace {

Outcome legalUpdate(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    // The hook is tested before use because a host that does not run the sandbox leaves it unset.
    // This verb then fails with a reason; the usage was right, so the outcome is not invalid.
    if (!c.host.publishLegalUpdate) {
        args.error = "legalUpdate: only the built-in sandbox can publish legal documents";
        return Outcome::failed;
    }
    // The call inside this output statement is what publishes the documents; its result is the
    // version printed. Dropping the message would drop the update with it.
    c.out << "legalUpdate: the legal documents are at version " << c.host.publishLegalUpdate() << std::endl;
    return Outcome::done;
}

Outcome remoteConfig(Console& c, Arguments& args) {
    const auto key = args.word();
    const auto value = args.text();
    if (!key || !value) return Outcome::invalid;
    if (!c.host.setRemoteValue) {
        args.error = "remoteConfig: only the built-in sandbox's configuration can be changed";
        return Outcome::failed;
    }
    // The hook answers with a reason when it refuses and with nothing when it accepts, so a value
    // here means failure.
    if (auto refused = c.host.setRemoteValue(*key, *value)) {
        args.error = "remoteConfig: " + *refused;
        return Outcome::failed;
    }
    c.out << "remoteConfig: " << *key << " = " << *value << std::endl;
    return Outcome::done;
}

Outcome sandboxSetting(Console& c, Arguments& args) {
    auto key = args.word();
    auto value = args.word();
    // Both words are needed and nothing may follow them, so an unquoted value with a space in it
    // is refused as bad usage before the sandbox sees any of it.
    if (!key || !value || !args.atEnd()) return Outcome::invalid;
    if (!c.host.sandboxSetting) {
        args.error = "sandboxSetting: only the built-in sandbox has settings";
        return Outcome::failed;
    }
    if (auto refused = c.host.sandboxSetting(*key, *value)) {
        args.error = "sandboxSetting: " + *refused;
        return Outcome::failed;
    }
    c.out << "sandboxSetting: " << *key << " = " << *value << std::endl;
    return Outcome::done;
}

Outcome seedCalls(Console& c, Arguments& args) {
    const auto word = args.word();
    if (!word || !args.atEnd()) return Outcome::invalid;
    int count = 0;
    const auto [end, error] = std::from_chars(word->data(), word->data() + word->size(), count);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 and only the
    // end check refuses it. A number too large for int sets error, and a leading plus sign is
    // refused too. Both 0 and maxSeededCalls are accepted.
    if (error != std::errc() || end != word->data() + word->size() || count < 0 ||
        count > CommandInterpreter::maxSeededCalls) {
        args.error = "seedCalls: N is a whole number from 0 to " + std::to_string(CommandInterpreter::maxSeededCalls);
        return Outcome::invalid;
    }
    if (!c.host.seedLibraryCalls) {
        args.error = "seedCalls: only the built-in sandbox can be seeded";
        return Outcome::failed;
    }
    // N is the total wanted, not an increment. The hook returns how many calls it added to get
    // there, and the message prints both.
    const int added = c.host.seedLibraryCalls(count);
    c.out << "seedCalls: the library account holds " << count << " calls or more (" << added << " added)"
          << std::endl;
    return Outcome::done;
}

// One row per verb: name, arguments, help text, function. The functions have to be defined above
// the table.
constexpr Verb kSandboxVerbs[] = {
    {"legalUpdate", "", "the built-in sandbox publishes new legal documents: signed-in users must consent again",
     legalUpdate},
    {"remoteConfig", "KEY JSON",
     "the built-in sandbox's remote configuration sets KEY to the JSON value (the app sees it at its next launch)",
     remoteConfig},
    {"sandboxSetting", "KEY VALUE",
     "change a setting of the built-in sandbox (recordings.page_size 50, answer./v3/recording/ '500 Internal error', "
     "...)",
     sandboxSetting},
    {"seedCalls", "N", "the built-in sandbox's library account (+15555550102) holds N calls in all (older ones added)",
     seedCalls},
};

}  // namespace

// The span points at a constant array that lives as long as the program, so callers may keep it.
std::span<const Verb> sandboxVerbs() { return kSandboxVerbs; }

}  // namespace quorvo::host
