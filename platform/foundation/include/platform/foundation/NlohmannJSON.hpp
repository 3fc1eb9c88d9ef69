#pragma once
// nlohmann-json for the sources that work with its documents directly (the
// sandbox's routes, the services' wire formats, tests that compare bodies).
// Include this instead of <nlohmann/json.hpp>: the library is header-only, so
// every source that used it compiled the document type, its parser, lexer and
// serializer again, and the platform's foundation library builds them once
// (NlohmannJSON.cpp). The declarations below tell the compiler so; what they
// name is exactly what that source instantiates.
#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#define QUORVO_NLOHMANN_INSTANCES(EXTERN)                                                        \
    EXTERN template class nlohmann::basic_json<>;                                                \
    EXTERN template class std::vector<nlohmann::json>;                                           \
    EXTERN template class std::map<std::string, nlohmann::json, std::less<>>;                    \
    EXTERN template class nlohmann::detail::json_ref<nlohmann::json>;                            \
    EXTERN template class nlohmann::detail::iter_impl<const nlohmann::json>;                     \
    EXTERN template class nlohmann::detail::serializer<nlohmann::json>;                          \
    EXTERN template class nlohmann::detail::output_string_adapter<char, std::string>;            \
    EXTERN template class nlohmann::detail::output_stream_adapter<char>;                         \
    EXTERN template class nlohmann::detail::output_adapter<char, std::string>;                   \
    EXTERN template class nlohmann::detail::json_sax_dom_parser<nlohmann::json>;                 \
    EXTERN template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::json>;        \
    EXTERN template class nlohmann::detail::iterator_input_adapter<const char*>;                 \
    EXTERN template class nlohmann::detail::iterator_input_adapter<std::string::const_iterator>; \
    EXTERN template class nlohmann::detail::lexer<                                               \
        nlohmann::json, nlohmann::detail::iterator_input_adapter<const char*>>;                  \
    EXTERN template class nlohmann::detail::parser<                                              \
        nlohmann::json, nlohmann::detail::iterator_input_adapter<const char*>>;                  \
    EXTERN template class nlohmann::detail::lexer<                                               \
        nlohmann::json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;  \
    EXTERN template class nlohmann::detail::parser<                                              \
        nlohmann::json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;  \
    EXTERN template class nlohmann::detail::lexer<nlohmann::json,                                \
                                                  nlohmann::detail::input_stream_adapter>;       \
    EXTERN template class nlohmann::detail::parser<nlohmann::json,                               \
                                                   nlohmann::detail::input_stream_adapter>;

QUORVO_NLOHMANN_INSTANCES(extern)

namespace platform {

/// What nlohmann::json::parse(text, nullptr, false) answers: the document,
/// or a discarded value when the text is not JSON. A well-formed document is
/// read in one pass by the platform's own reader, node for node the same.
/// Unlike that parse, which stops at a NUL byte as at the end of the text,
/// a text with a NUL byte anywhere is refused, as the platform's other
/// readers refuse it (a string holds one written as \u0000).
nlohmann::json parseJSONDocument(std::string_view text);
/// The same over bytes (a reply's body, a keychain item's data).
nlohmann::json parseJSONDocument(std::span<const std::uint8_t> bytes);
/// The same over what is left of a stream (a file).
nlohmann::json parseJSONDocument(std::istream& in);

}  // namespace platform

NLOHMANN_JSON_NAMESPACE_BEGIN
/// How a test's failure message shows a document: its compact JSON text
/// (a string that is not UTF-8 with replacement characters). The test
/// framework finds it by the argument's namespace; without it, it prints a
/// document as a container of documents, compiled again in every test source.
void PrintTo(const json& value, std::ostream* out);
NLOHMANN_JSON_NAMESPACE_END
