#pragma once
// The type as which the body of a successful backend answer is decoded,
// carried by a request description: its unqualified name (for messages),
// how to decode it, and whether it is the setup response, which the client
// treats specially.
#include <any>
#include <functional>
#include <string>
#include <typeinfo>

#include "Vantor/VantorSettings.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace vantor {

template <VantorSettings S>
class SetupResponse;

namespace detail {
/// The type's name without namespaces ("SetupResponse<AppSettings>").
std::string unqualifiedTypeName(const std::type_info& type);

template <class T>
struct IsSetupResponse : std::false_type {};
template <VantorSettings S>
struct IsSetupResponse<SetupResponse<S>> : std::true_type {};
}  // namespace detail

struct ResponseType {
    std::string name;
    const std::type_info* type = &typeid(void);
    bool isSetupResponse = false;
    /// The body decoded with a default JSON decoder; decoding errors thrown.
    std::function<std::any(const platform::Data&)> decode;

    template <class T>
    static ResponseType of() {
        return ResponseType{detail::unqualifiedTypeName(typeid(T)), &typeid(T), detail::IsSetupResponse<T>::value,
                            [](const platform::Data& data) { return std::any(platform::JSONDecoder().decode<T>(data)); }};
    }
};

}  // namespace vantor
