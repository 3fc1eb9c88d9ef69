#pragma once
// One request to the makers' backend as callers describe it: the endpoint's
// path, the method, the query items, the JSON body members and the headers
// added to the identification headers. Method tokens are lower case on the
// wire ("get", "put"), exactly as the backend expects them.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "Brasko/JSONValue.hpp"
#include "Vantor/ResponseType.hpp"
#include "platform/foundation/RawRepresentable.hpp"

namespace vantor {

struct HTTPRequest {
    enum class Method { connect, delete_, get, head, options, patch, post, put, query, trace };

    std::string path;
    Method method = Method::get;
    std::map<std::string, std::string> queryParameters;
    std::map<std::string, brasko::JSONValue> bodyParameters;
    std::map<std::string, std::string> additionalHeaders;
    /// The type as which a successful answer's body is decoded.
    ResponseType responseType;
};

}  // namespace vantor

template <>
struct platform::RawRepresentable<vantor::HTTPRequest::Method> {
    using M = vantor::HTTPRequest::Method;
    static constexpr std::array<std::pair<M, std::string_view>, 10> cases{{
        {M::connect, "connect"},
        {M::delete_, "delete"},
        {M::get, "get"},
        {M::head, "head"},
        {M::options, "options"},
        {M::patch, "patch"},
        {M::post, "post"},
        {M::put, "put"},
        {M::query, "query"},
        {M::trace, "trace"},
    }};
};
