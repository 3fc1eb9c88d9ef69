// The makers' backend's developer endpoints under "/v2/secret/": the
// experiment lists, the forcing of segments, the exclusion from (and
// inclusion in) segmentation, and the deletion of the backend user.
//
// Every route is signed like the setup call (MakersBackend.hpp) and is for
// staff only: a request from a device that is not a staff device is
// answered 403 "Staff access required". A device is staff when its
// "Userdefaults-Id" is listed in "makers.wrenlet_devices", or when its
// "Wrenlet-Secret" header equals a non-empty "makers.wrenlet_secret". The
// legal routes' staff requests go through the same check
// (makers::refuseNonStaff).
//
// The user is the request's (makers::userOf), as in the setup answer. A user's experiments are the default
// assignment until the user is forced or excluded; from then on the user's
// own assignment, which the next setup answer carries.
//
//   GET    /v2/secret/experiments              the listed experiments whose state is "active"
//   GET    /v2/secret/all-experiments          every listed experiment
//   PUT    /v2/secret/experiments              {name: position, ...}: forces each listed
//                                              experiment's segment (400 for a body that is
//                                              not an object of integers, or a position
//                                              outside the segment list; 404 for an
//                                              experiment not listed; nothing forced then)
//   PUT    /v2/secret/exclude-from-segmentation  the user's assignment becomes empty
//   DELETE /v2/secret/exclude-from-segmentation  back to the default assignment
//   DELETE /v2/secret/users                    forgets the user's own assignment
// The four writes answer with the user's new setup answer.
//
// Settings (Sandbox::setting):
//   makers.experiments             the default assignment (JSON object, name -> position)
//   makers.experiment_list         the listed experiments (JSON array of {"name",
//                                  "description", "segments": [{"name", "weight"}],
//                                  "state", "is_compatible"}); seeded with two
//   makers.wrenlet_devices         JSON array of staff devices' "Userdefaults-Id"
//   makers.wrenlet_secret          the staff secret; seeded "sandbox-wrenlet"
//                                  (empty: none is accepted)
//   makers.user.<id>.experiments   the user's own assignment (empty: none)
#include <openssl/crypto.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/foundation/NlohmannJSON.hpp"

#include "MakersBackend.hpp"
#include "sandbox/Router.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {
namespace {

using nlohmann::json;

constexpr const char* defaultAssignmentSetting = "makers.experiments";
constexpr const char* listSetting = "makers.experiment_list";
constexpr const char* devicesSetting = "makers.wrenlet_devices";
constexpr const char* secretSetting = "makers.wrenlet_secret";
constexpr const char* seededSecret = "sandbox-wrenlet";

std::string assignmentSetting(const Request& request) {
    return "makers.user." + makers::userOf(request) + ".experiments";
}

json objectOr(const std::string& text, json fallback) {
    json parsed = json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : fallback;
}

json experimentList(const Sandbox& sandbox) {
    json list = json::parse(sandbox.setting(listSetting, "[]"), nullptr, false);
    return list.is_array() ? list : json::array();
}

/// The listed experiment's number of segments, or none when it is not listed.
std::optional<std::size_t> segmentCount(const json& list, const std::string& name) {
    for (const auto& experiment : list) {
        if (experiment.is_object() && experiment.value("name", "") == name && experiment.contains("segments") &&
            experiment["segments"].is_array()) {
            return experiment["segments"].size();
        }
    }
    return std::nullopt;
}

/// The user's own assignment when there is one, else the default one.
json assignmentOf(const Request& request, const Sandbox& sandbox) {
    const std::string own = sandbox.setting(assignmentSetting(request));
    if (!own.empty()) return objectOr(own, json::object());
    return objectOr(sandbox.setting(defaultAssignmentSetting, "{}"), json::object());
}

/// The forced positions of a PUT body, or the refusal of a bad one.
std::variant<json, Response> forcedPositions(const Request& request, const json& list) {
    const json forced = request.body.empty() ? json::object() : json::parse(request.body, nullptr, false);
    if (!forced.is_object()) return makers::errorBody(400, 400, "The body must be a JSON object");
    for (const auto& [name, segment] : forced.items()) {
        if (!segment.is_number_integer()) return makers::errorBody(400, 400, "Segments must be integers");
        const auto count = segmentCount(list, name);
        if (!count) return makers::errorBody(404, 404, "No such experiment: " + name);
        // An unsigned value above the signed range is no position either.
        if (segment.is_number_unsigned() && segment.get<std::uint64_t>() > INT64_MAX) {
            return makers::errorBody(400, 400, "No such segment of " + name);
        }
        const auto position = segment.get<std::int64_t>();
        if (position < 0 || static_cast<std::size_t>(position) >= *count) {
            return makers::errorBody(400, 400, "No such segment of " + name);
        }
    }
    return forced;
}

constexpr const char* seededExperiments = R"([
    {"name": "onboarding", "description": "Onboarding flow",
     "segments": [{"name": "control", "weight": 0.4}, {"name": "short", "weight": 0.3},
                  {"name": "long", "weight": 0.3}],
     "state": "active", "is_compatible": true},
    {"name": "paywall", "description": "Paywall layout",
     "segments": [{"name": "control", "weight": 0.34}, {"name": "annual", "weight": 0.33},
                  {"name": "monthly", "weight": 0.33}],
     "state": "finished"}
])";

void seedMakersExperiments(Sandbox& sandbox) {
    if (sandbox.setting(listSetting).empty()) sandbox.setSetting(listSetting, seededExperiments);
    if (sandbox.setting(secretSetting).empty()) sandbox.setSetting(secretSetting, seededSecret);
}

/// Forgets the user's own assignment: the default one applies again.
Response forgetAssignment(const Request& request, Sandbox& sandbox) {
    if (auto refusal = makers::refuseNonStaff(request, sandbox)) return *refusal;
    sandbox.setSetting(assignmentSetting(request), "");
    return makers::setupReply(request, sandbox);
}

void installMakersExperiments(Router& router) {
    router.add("get", "/v2/secret/experiments", [](const Request& request, Sandbox& sandbox) {
        if (auto refusal = makers::refuseNonStaff(request, sandbox)) return *refusal;
        json active = json::array();
        for (const auto& experiment : experimentList(sandbox)) {
            if (experiment.is_object() && experiment.value("state", json()) == "active") active.push_back(experiment);
        }
        return Response::json(200, active.dump());
    });
    router.add("get", "/v2/secret/all-experiments", [](const Request& request, Sandbox& sandbox) {
        if (auto refusal = makers::refuseNonStaff(request, sandbox)) return *refusal;
        return Response::json(200, experimentList(sandbox).dump());
    });
    router.add("put", "/v2/secret/experiments", [](const Request& request, Sandbox& sandbox) {
        if (auto refusal = makers::refuseNonStaff(request, sandbox)) return *refusal;
        auto forced = forcedPositions(request, experimentList(sandbox));
        if (auto* refusal = std::get_if<Response>(&forced)) return *refusal;
        json experiments = assignmentOf(request, sandbox);
        for (const auto& [name, segment] : std::get<json>(forced).items()) experiments[name] = segment;
        sandbox.setSetting(assignmentSetting(request), experiments.dump());
        return makers::setupReply(request, sandbox);
    });
    router.add("put", "/v2/secret/exclude-from-segmentation", [](const Request& request, Sandbox& sandbox) {
        if (auto refusal = makers::refuseNonStaff(request, sandbox)) return *refusal;
        sandbox.setSetting(assignmentSetting(request), "{}");
        return makers::setupReply(request, sandbox);
    });
    // Inclusion in segmentation and the deletion of the backend user both
    // forget the user's own assignment.
    router.add("delete", "/v2/secret/exclude-from-segmentation", forgetAssignment);
    router.add("delete", "/v2/secret/users", forgetAssignment);
}

QUORVO_SANDBOX_ROUTES("makers_experiments", seedMakersExperiments, installMakersExperiments);

}  // namespace

json makers::experimentsFor(const Request& request, const Sandbox& sandbox) { return assignmentOf(request, sandbox); }

bool makers::isWrenletDevice(const Request& request, const Sandbox& sandbox) {
    const std::string secret = sandbox.setting(secretSetting);
    const auto sent = request.header("Wrenlet-Secret");
    if (!secret.empty() && sent && sent->size() == secret.size() &&
        CRYPTO_memcmp(sent->data(), secret.data(), secret.size()) == 0) {
        return true;
    }
    const auto device = request.header("Userdefaults-Id");
    if (!device || device->empty()) return false;
    const json devices = json::parse(sandbox.setting(devicesSetting, "[]"), nullptr, false);
    if (!devices.is_array()) return false;
    for (const auto& listed : devices)
        if (listed.is_string() && listed.get<std::string>() == *device) return true;
    return false;
}

std::optional<Response> makers::refuseNonStaff(const Request& request, const Sandbox& sandbox) {
    if (auto refusal = refuseUnsigned(request, sandbox)) return refusal;
    if (!isWrenletDevice(request, sandbox)) return errorBody(403, 403, "Staff access required");
    return std::nullopt;
}

}  // namespace quorvo::sandbox
