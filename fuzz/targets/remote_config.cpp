// Remote configuration and its targeting: a fetched configuration picked for
// a device, targeting expressions and rules, and validation against a schema
// (input: "<config>\0<schema>").
#include "FuzzSupport.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "Arbolt_CorvaneConfig/ARBConfigValidator.hpp"
#include "Arbolt_CorvaneConfig/ARBTargeting.hpp"

namespace {

// Turns a typed refusal into nullopt, since the callers need the parsed value and refusable would
// drop it. Other exceptions still escape.
std::optional<platform::JSONNode> parsed(std::string_view text) {
    try {
        return platform::JSONDecoder::parse(text);
    } catch (const platform::Error&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto input = fuzz::text(data, size);
    auto split = input.find('\0');
    // Without a NUL, split is npos and the whole input is the configuration.
    auto config = parsed(input.substr(0, split));
    if (!config || !config->isObject()) return 0;
    // Refers into config, which therefore has to stay alive and unchanged until the end; the
    // object check above makes the dereference valid.
    const platform::JSONObject& object = *config->objectValue();

    arbolt::ARBTargetingDevice device{"US", "CA", "en-US", "Organic", "17.2.1"};
    fuzz::refusable([&] {
        (void)arbolt::targetedConfig(object, device);
        (void)arbolt::targetedConfig(object, arbolt::ARBTargetingDevice{});
        // The same object is also tried as a rule and as an expression, and evaluated only where
        // the factory returns one.
        if (auto rule = arbolt::ARBTargetingRule::ruleWithDictionary(object)) (void)rule->isValid(device);
        if (auto expression = arbolt::ARBTargetingExpression::expressionWithDictionary(object)) {
            (void)expression->isValid(device);
        }
        (void)arbolt::targetedExpressionConfig(*config, device);
        (void)arbolt::targetedOsVersionConfig(*config, device);
    });
    // A schema is read only after a NUL: "{}\0{}" validates an empty object against an empty
    // schema.
    if (split != std::string_view::npos) {
        auto schema = parsed(input.substr(split + 1));
        if (schema && schema->isObject()) {
            // Has its own block, so a typed refusal during targeting does not keep validation from
            // running.
            fuzz::refusable([&] { (void)arbolt::ARBConfigValidator::invalidReasonsFor(object, *schema->objectValue()); });
        }
    }
    return 0;
}
