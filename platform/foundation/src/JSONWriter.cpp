/*
 * Renders a JSONNode tree as JSON text. JSONWriter::write creates the output string and a Writer,
 * which descends recursively through arrays and objects and appends to that one string. Doubles
 * and strings go through doubleText and appendQuoted, which can also be called on their own. The
 * depth passed down serves only the indentation of pretty-printed output. A non-finite number ends
 * the walk with an exception, so no partial text is returned.
 */
#include "platform/foundation/JSONWriter.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "Unicode.hpp"

namespace platform {

std::string JSONWriter::doubleText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    double magnitude = std::fabs(value);
    // Zero is exempted from the small-number test, or it would print as 0e+00.
    bool exponential = magnitude != 0 && (magnitude < 1e-4 || magnitude >= 9007199254740992.0);
    auto result = std::to_chars(buf, buf + sizeof buf, value,
                                exponential ? std::chars_format::scientific : std::chars_format::fixed);
    std::string out(buf, result.ptr);
    // A whole value keeps a fraction so that it still looks like a double: 3.0 prints as 3.0, not
    // 3.
    if (!exponential && out.find('.') == std::string::npos) out += ".0";
    return out;
}

void JSONWriter::appendQuoted(std::string& out, std::string_view text, bool escapeSlashes) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // Characters that stand for themselves go out a run at a time.
    const auto plain = [escapeSlashes](unsigned char c) {
        // Bytes from 0x80 up are left out so that they reach the UTF-8 check below, and a slash
        // only when it must be escaped.
        return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && !(c == '/' && escapeSlashes);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = i;
        while (run < text.size() && plain(static_cast<unsigned char>(text[run]))) ++run;
        if (run != i) {
            out.append(text, i, run - i);
            i = run;
            continue;
        }
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            std::size_t start = i;
            char32_t cp = unicode::next(text, i);
            // The call has moved i past what it read. A U+FFFD that took three bytes was spelled
            // out in the text and is copied; any other length marks malformed input, which is
            // replaced by an encoded U+FFFD so the output stays valid UTF-8.
            if (cp == unicode::replacementCharacter && i - start != 3) {
                unicode::append(out, cp);
            } else {
                out.append(text.substr(start, i - start));
            }
            continue;
        }
        ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/':
                if (escapeSlashes) {
                    out += "\\/";
                } else {
                    out += '/';
                }
                break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

namespace {

// Holds references to the output string and the options, so both must outlive it.
class Writer {
public:
    Writer(std::string& out, const JSONWriter::Options& options) : out_(out), options_(options) {}

    // depth is the level of the node itself; its children are written at depth + 1, two spaces
    // further in when pretty-printed.
    void write(const JSONNode& node, int depth) {
        using K = JSONNode::Kind;
        switch (node.kind()) {
            case K::null: out_ += "null"; break;
            case K::boolean: out_ += *node.boolValue() ? "true" : "false"; break;
            case K::integer: {
                // Large enough for the longest case, the 20 characters of -9223372036854775808.
                char buf[32];
                auto r = std::to_chars(buf, buf + sizeof buf, *node.integerValue());
                out_.append(buf, r.ptr);
                break;
            }
            case K::unsignedInteger: {
                char buf[32];
                auto r = std::to_chars(buf, buf + sizeof buf, *node.unsignedValue());
                out_.append(buf, r.ptr);
                break;
            }
            case K::number: {
                double d = *node.doubleValue();
                if (!std::isfinite(d)) {
                    throw Error(std::string(NSCocoaErrorDomain), 4866,
                                {{std::string(NSDebugDescriptionErrorKey),
                                  JSONNode(std::string("Invalid number value (") + (std::isnan(d) ? "NaN" : "infinite") +
                                           ") in JSON write")}});
                }
                out_ += JSONWriter::doubleText(d);
                break;
            }
            case K::string: JSONWriter::appendQuoted(out_, *node.stringValue(), options_.escapeSlashes); break;
            case K::array: writeArray(*node.arrayValue(), depth); break;
            case K::object: writeObject(*node.objectValue(), depth); break;
        }
    }

private:
    void newline(int depth) {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    void writeArray(const JSONArray& array, int depth) {
        out_ += '[';
        if (options_.prettyPrinted) {
            // An empty container gets a blank line between its brackets when pretty-printed;
            // writeObject does the same.
            if (array.empty()) {
                out_ += '\n';
                newline(depth);
                out_ += ']';
                return;
            }
            for (std::size_t i = 0; i < array.size(); ++i) {
                if (i) out_ += ',';
                newline(depth + 1);
                write(array[i], depth + 1);
            }
            newline(depth);
        } else {
            for (std::size_t i = 0; i < array.size(); ++i) {
                if (i) out_ += ',';
                write(array[i], depth + 1);
            }
        }
        out_ += ']';
    }

    void writeMember(const JSONObject::Member& m, int depth, bool first) {
        if (!first) out_ += ',';
        if (options_.prettyPrinted) newline(depth + 1);
        JSONWriter::appendQuoted(out_, m.first, options_.escapeSlashes);
        out_ += options_.prettyPrinted ? " : " : ":";
        write(m.second, depth + 1);
    }

    void writeObject(const JSONObject& object, int depth) {
        out_ += '{';
        if (options_.prettyPrinted && object.empty()) {
            out_ += '\n';
            newline(depth);
            out_ += '}';
            return;
        }
        if (options_.sortedKeys && object.size() > 1) {
            // Pointers are sorted, so no member is copied and the const object keeps its own
            // order.
            std::vector<const JSONObject::Member*> sorted;
            sorted.reserve(object.size());
            for (const auto& m : object) sorted.push_back(&m);
            std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
                return compareForSortedKeys(a->first, b->first) < 0;
            });
            bool first = true;
            for (const auto* m : sorted) {
                writeMember(*m, depth, first);
                first = false;
            }
        } else {
            bool first = true;
            for (const auto& m : object) {
                writeMember(m, depth, first);
                first = false;
            }
        }
        if (options_.prettyPrinted) newline(depth);
        out_ += '}';
    }

    std::string& out_;
    const JSONWriter::Options& options_;
};

}  // namespace

std::string JSONWriter::write(const JSONNode& node, const Options& options) {
    std::string out;
    Writer(out, options).write(node, 0);
    return out;
}

}  // namespace platform
