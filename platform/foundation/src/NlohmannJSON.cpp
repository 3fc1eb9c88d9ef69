// The one copy of nlohmann-json's document type, parser and serializer that
// every source including platform/foundation/NlohmannJSON.hpp links.
#include "platform/foundation/NlohmannJSON.hpp"

#include <ostream>

QUORVO_NLOHMANN_INSTANCES()

NLOHMANN_JSON_NAMESPACE_BEGIN
void PrintTo(const json& value, std::ostream* out) {
    *out << value.dump(-1, ' ', false, json::error_handler_t::replace);
}
NLOHMANN_JSON_NAMESPACE_END
