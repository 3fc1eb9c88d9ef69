#include "JSONReader.hpp"

#include <cmath>
#include <string_view>
#include <vector>

#include "platform/foundation/NlohmannJSON.hpp"

namespace platform::detail {

namespace {

// Integer literals within the 64-bit ranges arrive as integers; one that
// arrives here lies beyond them (-9223372036854775809 would otherwise read as
// the 64-bit minimum). A literal with a non-zero digit whose value came out
// zero (1e-400) lost everything to underflow.
bool isInexact(double value, const std::string& text) {
    const auto exponent = text.find_first_of("eE");
    const bool integerLiteral = exponent == std::string::npos && text.find('.') == std::string::npos;
    if (integerLiteral) return true;
    if (value != 0) return false;
    const auto mantissa = std::string_view(text).substr(0, exponent);
    return mantissa.find_first_of("123456789") != std::string_view::npos;
}

class Builder {
public:
    using json = nlohmann::json;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    explicit Builder(const JSONReadOptions& options) : options_(options) {}

    bool null() { return add(JSONNode()); }
    bool boolean(bool v) { return add(JSONNode(v)); }
    bool number_integer(number_integer_t v) { return add(JSONNode(static_cast<std::int64_t>(v))); }
    bool number_unsigned(number_unsigned_t v) { return add(JSONNode(static_cast<std::uint64_t>(v))); }
    bool number_float(number_float_t v, const string_t& text) {
        if (!std::isfinite(v) && options_.rejectNonFinite) {
            error_ = "Number " + text + " is not representable.";
            return false;
        }
        if (isInexact(v, text)) return add(JSONNode::inexactNumber(static_cast<double>(v)));
        return add(JSONNode(static_cast<double>(v)));
    }
    bool string(string_t& v) { return add(JSONNode(std::move(v))); }
    bool binary(binary_t&) {
        error_ = "Binary values are not JSON.";
        return false;
    }
    bool start_object(std::size_t) { return push(JSONNode::object()); }
    bool key(string_t& k) {
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        f.node.objectValue()->removeDuplicateKeys();
        return add(std::move(f.node));
    }
    bool start_array(std::size_t) { return push(JSONNode::array()); }
    bool end_array() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        return add(std::move(f.node));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        std::string message = ex.what();
        if (auto pos = message.find("] "); pos != std::string::npos && message.rfind("[json.exception", 0) == 0) {
            message.erase(0, pos + 2);
        }
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    JSONNode takeRoot() { return std::move(root_); }
    const std::string& error() const { return error_; }

private:
    struct Frame {
        JSONNode node;
        std::string key;
    };

    bool push(JSONNode container) {
        if (stack_.size() >= kMaxJSONDepth) {
            error_ = "Too many nested arrays or dictionaries.";
            return false;
        }
        stack_.push_back({std::move(container), {}});
        return true;
    }

    bool add(JSONNode value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& f = stack_.back();
        if (JSONArray* a = f.node.arrayValue()) {
            a->push_back(std::move(value));
        } else {
            f.node.objectValue()->appendUnchecked(std::move(f.key), std::move(value));
        }
        return true;
    }

    const JSONReadOptions& options_;
    std::vector<Frame> stack_;
    JSONNode root_;
    std::string error_;
};

}  // namespace

std::optional<JSONNode> readJSON(std::string_view text, const JSONReadOptions& options, std::string& error) {
    Builder builder(options);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                       true, false);
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    if (!ok) {
        error = builder.error().empty() ? std::string("The data is not valid JSON.") : builder.error();
        return std::nullopt;
    }
    // The parser stops at a NUL byte as at the end of the text; no byte may
    // follow the value but white space, and a NUL is none.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        error = "Garbage at end: a NUL byte at offset " + std::to_string(nul) + ".";
        return std::nullopt;
    }
    return builder.takeRoot();
}

}  // namespace platform::detail
