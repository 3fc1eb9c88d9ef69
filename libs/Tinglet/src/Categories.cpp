/*
 * Builds the debug events with which the library reports on its own work: failed requests, file
 * faults and the outcome of the set-up call. Each builder walks from the shared root path down to
 * a leaf category, gathers the info particular to its case, and hands both to one common function
 * that adds the providers' info, an id and a time. Nothing is sent or stored here; the caller gets
 * the finished event and decides what happens to it.
 */
#include "Tinglet/Categories.hpp"

#include <mutex>

#include "Tinglet/ErrorInfo.hpp"

namespace tinglet {
namespace {

using Severity = DebugEvent::Severity;

// Runs the providers anew for each event, so their values describe the moment of building. The
// time is passed in, which lets a caller date the event by its own clock reading.
DebugEventWithMetadata build(std::vector<std::string> categories, Severity severity, std::string description,
                             std::optional<std::string> errorCode, const InfoProviders& providers,
                             const DebugEvent::Info& own, const IDGenerator& idGenerator, platform::Date now) {
    DebugEventWithMetadata event;
    event.info = evaluate(providers);
    // Written after the providers' values so that the event's own entries win: providers {a: 1, b:
    // 2} with own {b: 3} give {a: 1, b: 3}.
    for (const auto& [key, value] : own) event.info[key] = value;
    event.categories = std::move(categories);
    event.errorCode = std::move(errorCode);
    event.id = idGenerator();
    event.severity = severity;
    event.description = std::move(description);
    event.createdAt = now.timeIntervalSince1970();
    return event;
}

std::string codeText(const std::exception_ptr& error) { return std::to_string(errorCode(error)); }

}  // namespace

// Built on the first call and then shared; the builders step from it into paths of their own, and
// the const reference keeps the root unchanged.
const CategoriesPathUpTo<Categories>& rootCategoriesPath() {
    static const CategoriesPathUpTo<Categories> path{Categories{}};
    return path;
}

DebugEventWithMetadata networkFailureEvent(platform::Date now, const std::exception_ptr& error,
                                           const IDGenerator& idGenerator, const InfoProviders& infoProviders,
                                           double requestDuration) {
    auto path = rootCategoriesPath().step(&Categories::network).step(&Categories::Network::generic);
    return build(path.categories(), Severity::warning, "A network operation failed.", codeText(error), infoProviders,
                 {{"request_duration", requestDuration},
                  {"error_description", brasko::JSONValue::string(errorLocalizedDescription(error))}},
                 idGenerator, now);
}

// Needs no Environment, which holds a FileStorage, so this event can be built even when the
// storage files could not be placed.
DebugEventWithMetadata storagePathsFailureEvent(const std::exception_ptr& error, platform::Date now,
                                                const IDGenerator& idGenerator, const InfoProviders& infoProviders) {
    auto path = rootCategoriesPath().step(&Categories::fileSystem).step(&Categories::FileSystem::searchingFiles);
    return build(path.categories(), Severity::warning,
                 "An error occurred when requesting the paths to save the file based storages.", codeText(error),
                 infoProviders, {{"error_description", brasko::JSONValue::string(errorLocalizedDescription(error))}},
                 idGenerator, now);
}

// The caller picks the last category through leaf, and has to bind it before this function fits
// ThrowingOperation::ErrorWrapper, which passes only the error and the environment.
DebugEventWithMetadata fileSystemFailureEvent(const std::exception_ptr& error, FileSystemLeaf leaf,
                                              const ThrowingOperation::Environment& environment) {
    auto path = rootCategoriesPath().step(&Categories::fileSystem).step(leaf);
    return build(path.categories(), Severity::warning, "An operation on the device file system failed.",
                 codeText(error), environment.infoProviders,
                 {{"error_description", brasko::JSONValue::string(errorLocalizedDescription(error))}},
                 environment.idGenerator, environment.timeProvider._time());
}

// The request error arrives by value type rather than as an exception pointer, so code and text
// come from its own methods instead of the ErrorInfo helpers.
DebugEventWithMetadata sendNextBatchFailureEvent(platform::Date now, std::int64_t batchSize,
                                                 const RequestExecutor::Error& error, const IDGenerator& idGenerator,
                                                 double requestDuration, const InfoProviders& infoProviders) {
    auto path = rootCategoriesPath()
                    .step(&Categories::network)
                    .step(&Categories::Network::sendNextBatch)
                    .step(&Categories::SendNextBatch::failed);
    return build(path.categories(), Severity::warning, "A network operation to send events to Tinglet failed.",
                 std::to_string(error.code()), infoProviders,
                 {{"request_duration", requestDuration},
                  {"chunk_size", batchSize},
                  {"error_description", brasko::JSONValue::string(error.localizedDescription())}},
                 idGenerator, now);
}

// Has error severity, where the other failure builders here use warning, and stores the text under
// "error" rather than "error_description".
DebugEventWithMetadata setupFailedEvent(const std::exception_ptr& error,
                                        const ThrowingOperation::Environment& environment,
                                        std::optional<double> requestDuration) {
    auto path =
        rootCategoriesPath().step(&Categories::network).step(&Categories::Network::setup).step(&Categories::Setup::failed);
    DebugEvent::Info own{{"error", brasko::JSONValue::string(errorDescription(error))}};
    // Without a duration the key is not set here, so a provider's "request_duration", if there is
    // one, stays visible.
    if (requestDuration) own["request_duration"] = *requestDuration;
    return build(path.categories(), Severity::error, "Setup call failed.", codeText(error), environment.infoProviders,
                 own, environment.idGenerator, environment.timeProvider._time());
}

// Rules that did not read do not make the set-up a failure: the event keeps info severity and has
// no error code.
DebugEventWithMetadata setupCompletedEvent(const std::vector<std::exception_ptr>& rulesErrors,
                                           const ThrowingOperation::Environment& environment, double requestDuration) {
    auto path = rootCategoriesPath()
                    .step(&Categories::network)
                    .step(&Categories::Network::setup)
                    .step(&Categories::Setup::completed);
    DebugEvent::Info own{{"request_duration", requestDuration}};
    // "errors" is added only when a rule failed, never as an empty array; two failed rules give an
    // array of two strings in the order of rulesErrors.
    if (!rulesErrors.empty()) {
        brasko::JSONValue::Array errors;
        for (const auto& error : rulesErrors) errors.push_back(brasko::JSONValue::string(errorDescription(error)));
        own["errors"] = brasko::JSONValue::array(std::move(errors));
    }
    return build(path.categories(), Severity::info, "Setup call completed.", std::nullopt, environment.infoProviders,
                 own, environment.idGenerator, environment.timeProvider._time());
}

}  // namespace tinglet
