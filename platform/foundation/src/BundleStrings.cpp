#include "platform/foundation/BundleStrings.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// UTF-16 with a byte-order mark to UTF-8; nothing for unpaired surrogates.
std::optional<std::string> fromUTF16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 3 >= bytes.size()) return std::nullopt;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
        appendUTF8(out, c);
    }
    return out;
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Strict: the first bad entry fails the whole text.
    std::expected<BundleStrings::Table, BundleStrings::ParseError> run() {
        BundleStrings::Table table;
        while (true) {
            if (!skipSpaceAndComments()) return fail("unterminated comment");
            if (atEnd()) return table;
            if (auto failure = entry(table)) return std::unexpected(*failure);
        }
    }

    // Lenient: a bad entry is recorded and skipped; reading resumes at the
    // start of the line after the one on which the entry began.
    BundleStrings::Lenient runSkippingBadEntries() {
        BundleStrings::Lenient out;
        while (true) {
            if (!skipSpaceAndComments()) {
                out.skipped.push_back(fail("unterminated comment").error());
                return out;
            }
            if (atEnd()) return out;
            const std::size_t start = pos_;
            if (auto failure = entry(out.table)) {
                out.skipped.push_back(*failure);
                const auto lineEnd = text_.find('\n', start);
                pos_ = lineEnd == std::string_view::npos ? text_.size() : lineEnd + 1;
            }
        }
    }

private:
    // One `"key" = "value";` (or `"key";`) into the table; the error when
    // the text there is no such entry.
    std::optional<BundleStrings::ParseError> entry(BundleStrings::Table& table) {
        auto key = token();
        if (!key) return fail(error_).error();
        if (!skipSpaceAndComments()) return fail("unterminated comment").error();
        if (peek() == ';') {  // "key"; stands for "key" = "key";
            ++pos_;
            table.insert_or_assign(*key, *key);
            return std::nullopt;
        }
        if (peek() != '=') return fail("expected '=' after a key").error();
        ++pos_;
        if (!skipSpaceAndComments()) return fail("unterminated comment").error();
        auto value = token();
        if (!value) return fail(error_).error();
        if (!skipSpaceAndComments()) return fail("unterminated comment").error();
        if (peek() != ';') return fail("expected ';' after a value").error();
        ++pos_;
        table.insert_or_assign(std::move(*key), std::move(*value));
        return std::nullopt;
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }

    std::unexpected<BundleStrings::ParseError> fail(std::string reason) const {
        const auto line = 1 + static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + std::min(pos_, text_.size()), '\n'));
        return std::unexpected(BundleStrings::ParseError{line, std::move(reason)});
    }

    bool skipSpaceAndComments() {
        while (!atEnd()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                const auto end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(pos_, 2) == "/*") {
                const auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    static bool unquotedCharacter(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.' || c == ':' ||
               c == '/' || c == '-';
    }

    std::optional<std::string> token() {
        if (peek() == '"') return quoted();
        std::string out;
        while (!atEnd() && unquotedCharacter(text_[pos_])) out += text_[pos_++];
        if (out.empty()) {
            error_ = atEnd() ? "unexpected end of file" : "unexpected character";
            return std::nullopt;
        }
        return out;
    }

    // Up to four hexadecimal digits after "\U".
    std::optional<char32_t> hexEscape() {
        char32_t code = 0;
        int digits = 0;
        while (digits < 4 && !atEnd() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_++])));
            code = code * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
            ++digits;
        }
        if (digits == 0) {
            error_ = "a \\U escape without hexadecimal digits";
            return std::nullopt;
        }
        return code;
    }

    std::optional<std::string> quoted() {
        ++pos_;  // the opening quote
        std::string out;
        while (!atEnd()) {
            // What comes before the next quote or backslash stands for itself.
            const std::size_t stop = std::min(text_.find_first_of("\"\\", pos_), text_.size());
            out.append(text_.substr(pos_, stop - pos_));
            pos_ = stop;
            if (atEnd()) break;
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (atEnd()) break;
            const char e = text_[pos_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'a': out += '\a'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'v': out += '\v'; break;
                case 'U':
                case 'u': {
                    auto code = hexEscape();
                    if (!code) return std::nullopt;
                    // A surrogate pair written as two escapes makes one character.
                    if (*code >= 0xD800 && *code <= 0xDBFF && text_.substr(pos_, 2).size() == 2 &&
                        text_[pos_] == '\\' && (text_[pos_ + 1] == 'U' || text_[pos_ + 1] == 'u')) {
                        const std::size_t mark = pos_;
                        pos_ += 2;
                        auto low = hexEscape();
                        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                        } else {
                            pos_ = mark;
                        }
                    }
                    if (*code >= 0xD800 && *code <= 0xDFFF) code = 0xFFFD;  // a lone surrogate
                    appendUTF8(out, *code);
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        int code = e - '0';
                        for (int i = 0; i < 2 && !atEnd() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++i) {
                            code = code * 8 + (text_[pos_++] - '0');
                        }
                        appendUTF8(out, static_cast<char32_t>(code));
                    } else {
                        out += e;  // \" \\ \' and any other character stand for themselves
                    }
            }
        }
        error_ = "unterminated quoted text";
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

// A bundle folder's localizations as they were listed, with the folder's
// stamps then: a folder whose stamps still match holds the same entries.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    std::vector<std::string> names;
};

// Parsed tables by file path; a table that cannot be read is kept as empty.
// Localization listings by folder path.
struct TableCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const BundleStrings::Table>> tables;
    std::map<std::string, Listing> listings;
};

TableCache& cache() {
    static TableCache c;
    static const bool registered = [] {
        registerResetHook("platform.foundation.bundleStrings", [] {
            std::lock_guard lock(c.mutex);
            c.tables.clear();
            c.listings.clear();
        });
        return true;
    }();
    (void)registered;
    return c;
}

struct Replacement {
    std::mutex mutex;
    std::shared_ptr<const BundleStrings::MainBundleReplacement> lookup;
    std::shared_ptr<const BundleStrings::Table> fallback;
};

Replacement& replacement() {
    static Replacement* made = [] {
        auto* r = new Replacement;
        registerResetHook("platform.foundation.bundleStrings.replacement", [r] {
            std::lock_guard lock(r->mutex);
            r->lookup.reset();
            r->fallback.reset();
        });
        return r;
    }();
    return *made;
}

std::shared_ptr<const BundleStrings::Table> loadTable(const std::string& file) {
    auto& c = cache();
    {
        std::lock_guard lock(c.mutex);
        auto it = c.tables.find(file);
        if (it != c.tables.end()) return it->second;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto parsed = BundleStrings::parseSkippingBadEntries(bytes.str());
    for (const auto& error : parsed.skipped) {
        console::log(console::Level::error,
                     fmt::format("The strings file {} cannot be read (line {}: {}); that entry is skipped.",
                                 file, error.line, error.reason),
                     "Foundation", "BundleStrings");
    }
    auto table = std::make_shared<const BundleStrings::Table>(std::move(parsed.table));
    std::lock_guard lock(c.mutex);
    return c.tables.emplace(file, std::move(table)).first->second;
}

// `path` / `name` as std::filesystem::path joins them (a name that is an
// absolute path replaces the path), without splitting either into parts:
// every text looked up joins two or three.
void appendComponent(std::string& path, std::string_view name) {
    if (name.starts_with('/')) {
        path.assign(name);
        return;
    }
    if (!path.empty() && !path.ends_with('/')) path.push_back('/');
    path.append(name);
}

bool isRegularFile(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string normalized(std::string_view identifier) {
    std::string out(identifier);
    std::replace(out.begin(), out.end(), '_', '-');
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The bundle's folder, or empty for a bundle without one. Bundle names its
// folder only through its URL (which turns a missing folder into "/"); asking
// it for the resource with an empty name answers the folder itself exactly
// when the bundle has one that exists.
fs::path bundleFolder(const Bundle& bundle) {
    auto folder = bundle.path("", "");
    return folder ? fs::path(*folder) : fs::path();
}

}  // namespace

namespace {

// The text of a strings file as UTF-8: a UTF-8 byte-order mark is dropped,
// UTF-16 with a byte-order mark is converted.
std::expected<std::string, BundleStrings::ParseError> decodedText(std::string_view bytes) {
    std::optional<std::string> utf8;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        utf8 = std::string(bytes.substr(3));
    } else if (bytes.starts_with("\xFF\xFE")) {
        utf8 = fromUTF16(bytes.substr(2), false);
    } else if (bytes.starts_with("\xFE\xFF")) {
        utf8 = fromUTF16(bytes.substr(2), true);
    } else {
        utf8 = std::string(bytes);
    }
    if (!utf8) return std::unexpected(BundleStrings::ParseError{0, "malformed UTF-16"});
    return std::move(*utf8);
}

}  // namespace

std::expected<BundleStrings::Table, BundleStrings::ParseError> BundleStrings::parse(std::string_view bytes) {
    auto text = decodedText(bytes);
    if (!text) return std::unexpected(text.error());
    return Parser(*text).run();
}

BundleStrings::Lenient BundleStrings::parseSkippingBadEntries(std::string_view bytes) {
    auto text = decodedText(bytes);
    if (!text) return Lenient{{}, {text.error()}};
    return Parser(*text).runSkippingBadEntries();
}

namespace {

// The localizations in a bundle's folder (see BundleStrings::localizations).
std::vector<std::string> listLocalizations(const fs::path& folder) {
    std::vector<std::string> out;
    struct stat folderStat {};
    if (folder.empty() || ::stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) return out;
    // Every text looked up lists the folder: the listing is kept while the
    // folder's stamps stay those it had (an entry added, removed or renamed
    // changes them). A folder changed within the last moment is listed
    // again each time: a change right after the listing could carry the
    // same coarse stamp.
    const auto same = [&](const Listing& kept) {
        return kept.device == folderStat.st_dev && kept.inode == folderStat.st_ino &&
               kept.modified.tv_sec == folderStat.st_mtim.tv_sec &&
               kept.modified.tv_nsec == folderStat.st_mtim.tv_nsec &&
               kept.changed.tv_sec == folderStat.st_ctim.tv_sec && kept.changed.tv_nsec == folderStat.st_ctim.tv_nsec;
    };
    auto& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.listings.find(folder.native()); it != c.listings.end() && same(it->second)) {
            return it->second.names;
        }
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".lproj" && entry.is_directory(ec)) out.push_back(entry.path().stem().string());
    }
    std::sort(out.begin(), out.end());
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto nanoseconds = [](const timespec& t) { return static_cast<long double>(t.tv_sec) * 1e9L + t.tv_nsec; };
    constexpr long double kSettled = 50e6L;  // five times the coarsest stamp step (a 10 ms tick)
    const auto stamped = std::max(nanoseconds(folderStat.st_mtim), nanoseconds(folderStat.st_ctim));
    if (!ec && nanoseconds(now) - stamped > kSettled) {
        constexpr std::size_t kKeptListings = 64;
        std::lock_guard lock(c.mutex);
        if (c.listings.size() >= kKeptListings) c.listings.clear();
        c.listings[folder.native()] =
            Listing{folderStat.st_dev, folderStat.st_ino, folderStat.st_mtim, folderStat.st_ctim, out};
    }
    return out;
}

// The bundle's localization for the user's languages (see
// BundleStrings::preferredLocalization), the bundle's folder given.
std::optional<std::string> preferredLocalizationIn(const Bundle& bundle, const fs::path& folder) {
    const auto available = listLocalizations(folder);
    if (available.empty()) return std::nullopt;
    std::vector<std::string> comparable;
    comparable.reserve(available.size());
    for (const auto& name : available) comparable.push_back(normalized(name));
    // `wanted` normalized.
    auto find = [&](std::string_view wanted) -> std::optional<std::string> {
        for (std::size_t i = 0; i < available.size(); ++i) {
            if (comparable[i] == wanted) return available[i];
        }
        return std::nullopt;
    };
    for (const auto& language : Locale::preferredLanguages()) {
        const std::string wanted = normalized(language);
        if (auto exact = find(wanted)) return exact;
        const auto cut = wanted.find('-');
        if (cut != std::string::npos) {
            if (auto base = find(std::string_view(wanted).substr(0, cut))) return base;
        }
    }
    std::string development = "en";
    if (const auto* region = bundle.object("CFBundleDevelopmentRegion"); region && region->stringValue()) {
        development = *region->stringValue();
    }
    if (auto dev = find(normalized(development))) return dev;
    return std::nullopt;
}

}  // namespace

std::vector<std::string> BundleStrings::localizations(const Bundle& bundle) {
    return listLocalizations(bundleFolder(bundle));
}

std::optional<std::string> BundleStrings::preferredLocalization(const Bundle& bundle) {
    return preferredLocalizationIn(bundle, bundleFolder(bundle));
}

std::string BundleStrings::localizedString(const Bundle& bundle, std::string_view key,
                                           std::string_view value, std::string_view table) {
    std::shared_ptr<const MainBundleReplacement> replaced;
    std::shared_ptr<const Table> fallback;
    {
        auto& r = replacement();
        std::lock_guard lock(r.mutex);
        replaced = r.lookup;
        fallback = r.fallback;
    }
    // Called outside the lock: the replacement may look texts up itself.
    if (replaced && &bundle == Bundle::main().get()) {
        if (auto text = (*replaced)(key, table.empty() ? std::string_view("Localizable") : table)) return *text;
    }
    std::string tableName(table.empty() ? "Localizable" : table);
    tableName += ".strings";
    const fs::path folder = bundleFolder(bundle);
    std::vector<std::string> candidates;
    if (!folder.empty()) {
        if (auto localization = preferredLocalizationIn(bundle, folder)) {
            std::string& file = candidates.emplace_back(folder.native());
            *localization += ".lproj";
            appendComponent(file, *localization);
            appendComponent(file, tableName);
        }
        appendComponent(candidates.emplace_back(folder.native()), tableName);
    }
    for (const auto& file : candidates) {
        if (!isRegularFile(file)) continue;
        auto strings = loadTable(file);
        if (auto it = strings->find(key); it != strings->end()) return it->second;
        break;  // the first table found answers, as the platform's lookup does
    }
    if (fallback && (table.empty() || table == "Localizable") && &bundle == Bundle::main().get()) {
        if (auto it = fallback->find(key); it != fallback->end()) return it->second;
    }
    return std::string(value.empty() ? key : value);
}

void BundleStrings::setMainBundleFallback(std::optional<Table> table) {
    auto& r = replacement();
    std::lock_guard lock(r.mutex);
    r.fallback = table ? std::make_shared<const Table>(std::move(*table)) : nullptr;
}

void BundleStrings::setMainBundleReplacement(MainBundleReplacement lookup) {
    auto& r = replacement();
    std::lock_guard lock(r.mutex);
    r.lookup = lookup ? std::make_shared<const MainBundleReplacement>(std::move(lookup)) : nullptr;
}

}  // namespace platform
