/*
 * Checks a configuration against a JSON Schema and gives the reasons when it does not fit. Both
 * JSON objects are written out as text and parsed again, because valijson works on nlohmann
 * documents and not on the platform's own type. Nothing is returned in two cases, for a valid
 * configuration and for a schema that valijson rejects with an exception, so a caller cannot tell
 * these apart except by the log.
 */
#include "Arbolt_CorvaneConfig/ARBConfigValidator.hpp"

// An unusable schema must be an exception, never the library's abort.
#ifndef VALIJSON_USE_EXCEPTIONS
#define VALIJSON_USE_EXCEPTIONS 1
#endif
#include "platform/foundation/NlohmannJSON.hpp"
// g++ 12's optimiser warns falsely inside valijson's JSON pointer parsing
// (its string replacements) when libstdc++'s headers come precompiled.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>
#pragma GCC diagnostic pop

#include <exception>

#include "Arbolt_Log/ARBLog.hpp"
#include "JSONText.hpp"

namespace arbolt {
namespace {

void logLine(const std::string& message) { ARBLog::log("[Corvane] " + message); }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

}  // namespace

std::optional<std::vector<std::string>> ARBConfigValidator::invalidReasonsFor(const platform::JSONObject& config,
                                                                               const platform::JSONObject& schema) {
    // The false turns off nlohmann's parse exceptions; text that does not parse would give a
    // discarded value instead.
    const auto schemaDocument = nlohmann::json::parse(detail::jsonText(platform::JSONNode(schema)), nullptr, false);
    const auto document = nlohmann::json::parse(detail::jsonText(platform::JSONNode(config)), nullptr, false);
    valijson::Schema parsedSchema;
    try {
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        valijson::adapters::NlohmannJsonAdapter schemaAdapter(schemaDocument);
        parser.populateSchema(schemaAdapter, parsedSchema);
    } catch (const std::exception& error) {
        logLine(std::string("Invalid schema: ") + error.what());
        return std::nullopt;
    }

    valijson::Validator validator;
    valijson::ValidationResults results;
    valijson::adapters::NlohmannJsonAdapter target(document);
    bool valid = false;
    try {
        // Given a results object, valijson goes on after the first error, so that several reasons
        // can be reported at once.
        valid = validator.validate(parsedSchema, target, &results);
    } catch (const std::exception& error) {
        logLine(std::string("Invalid schema: ") + error.what());
        return std::nullopt;
    }
    if (valid) return std::nullopt;

    std::vector<std::string> reasons;
    valijson::ValidationResults::Error error;
    // An error adds two entries, its description and then its path, so two errors give four
    // strings and the second description is at index 2.
    while (results.popError(error)) {
        reasons.push_back(error.description);
        std::string path;
        for (const auto& part : error.context) path += part;
        reasons.push_back(path);
    }
    logLine("Invalid config. Reasons: " + joined(reasons, ", "));
    return reasons;
}

}  // namespace arbolt
