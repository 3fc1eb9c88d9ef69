// Boost 1.74's Asio misses an include under g++ 12.
#include <utility>

#include "sandbox/Sandbox.hpp"

#include <openssl/rand.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fmt/core.h>
#include <malloc.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <exception>
#include <stdexcept>
#include <fstream>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "Certificates.hpp"
#include "PrivateFiles.hpp"
#include "platform/core/Console.hpp"

namespace quorvo::sandbox {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

Request toRequest(const http::request<http::string_body>& in) {
    Request r;
    r.method = std::string(in.method_string());
    r.target = std::string(in.target());
    auto q = r.target.find('?');
    r.path = r.target.substr(0, q);  // segments are decoded by the router
    if (q != std::string::npos) {
        std::string_view rest = std::string_view(r.target).substr(q + 1);
        while (!rest.empty()) {
            auto amp = rest.find('&');
            auto pair = rest.substr(0, amp);
            auto eq = pair.find('=');
            std::string key = percentDecode(pair.substr(0, eq), true);
            std::string value = eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1), true);
            if (!key.empty()) r.query.emplace_back(std::move(key), std::move(value));
            if (amp == std::string_view::npos) break;
            rest.remove_prefix(amp + 1);
        }
    }
    for (const auto& field : in) {
        r.headers[std::string(field.name_string())] = std::string(field.value());
    }
    r.body = in.body();
    return r;
}

// The answer to a request the parser refused, or 0 when there is nobody to
// answer (the peer closed or the transport failed).
int statusForReadError(const beast::error_code& ec) {
    if (ec.category() != http::make_error_code(http::error::bad_method).category()) return 0;
    if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == http::error::need_more ||
        ec == http::error::need_buffer) {
        return 0;
    }
    if (ec == http::error::body_limit) return 413;
    if (ec == http::error::header_limit) return 431;
    return 400;
}

// The answer to a request whose head was read, or 0 to read its body: 431
// when the head (start line, header fields and the empty line) is longer
// than maxRequestHeaderBytes (the parser bounds the start line and the
// fields each by that, not the two together); 501 when the body comes in a
// transfer coding other than chunked (say "gzip, chunked"), which the parser
// would read as chunked and hand the route still encoded.
template <class Fields>
int statusForHead(const http::header<true, Fields>& head, std::size_t headBytes) {
    if (headBytes > maxRequestHeaderBytes) return 431;
    const auto codings = head[http::field::transfer_encoding];
    if (codings.empty()) return 0;
    std::string_view rest(codings.data(), codings.size());
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        auto coding = rest.substr(0, comma);
        while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t')) coding.remove_prefix(1);
        while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t')) coding.remove_suffix(1);
        if (!beast::iequals(beast::string_view(coding.data(), coding.size()), "chunked")) return 501;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return 0;
}

}  // namespace

std::variant<Request, int> parseRequest(std::string_view bytes) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(maxRequestBodyBytes);
    parser.header_limit(maxRequestHeaderBytes);
    beast::error_code ec;
    // The head first (the parser stops after it), to know its size.
    std::size_t head = 0;
    while (!ec && !parser.is_done() && !bytes.empty()) {
        const std::size_t used = parser.put(asio::buffer(bytes.data(), bytes.size()), ec);
        if (used == 0 && !ec) break;
        if (!parser.is_header_done()) head += used;
        else if (!parser.eager()) {
            head += used;
            if (const int status = statusForHead(parser.get(), head)) return status;
            parser.eager(true);
        }
        bytes.remove_prefix(used);
    }
    if (ec) return statusForReadError(ec);
    if (!parser.is_done()) return 0;
    return toRequest(parser.release());
}

namespace {

class Session;

// The connections open at once. Once many have closed again, the memory
// their TLS state and buffers took goes back to the system: the allocator
// keeps freed memory for reuse, and a flood would leave the process at its
// peak for good.
struct Connections {
    std::atomic<std::size_t> open{0};
    std::size_t peakSinceTrim = 0;  // the server thread's alone
    // The sessions waiting for a request or for the rest of one (or
    // closing), the one that has waited longest first (the server thread's
    // alone): at the cap, a new connection takes the first one's place, so
    // that clients that trickle their requests cannot keep the others out.
    // Each session leaves it itself (when it is served, dropped or gone).
    std::list<Session*> waiting;
    std::atomic<std::size_t> waitingCount{0};  // its size, for other threads

    /// Drops the session that has waited longest; false when none waits.
    bool dropLongestWaiting();

    void opened() { peakSinceTrim = std::max(peakSinceTrim, ++open); }
    void closed() {
        if (--open == 0 && peakSinceTrim >= kTrimAfter) {
            peakSinceTrim = 0;
            ::malloc_trim(0);
        }
    }
    static constexpr std::size_t kTrimAfter = 64;
};

// The connections a descriptor limit leaves room for: the configured cap,
// or less where the limit, less a reserve for the sandbox's own files (its
// database, logs, the files it serves) and the few connections answered
// 503 past the cap, is lower. So a flood meets 503 answers, not failed
// accepts.
std::size_t connectionCapUnder(std::size_t configured) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return configured;
    const auto descriptors = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t reserve = std::max<std::size_t>(64, descriptors / 8);
    if (descriptors <= reserve + 32) return 1;
    const std::size_t usable = descriptors - reserve;
    return std::clamp<std::size_t>(usable - std::max<std::size_t>(16, usable / 9), 1, std::max<std::size_t>(1, configured));
}

// The few connections past the cap that are answered 503 before closing.
std::size_t refusedBand(std::size_t cap) { return std::max<std::size_t>(16, cap / 8); }

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

class Session : public std::enable_shared_from_this<Session> {
public:
    // A refused session is one past the cap on connections: its request is
    // read and answered 503.
    Session(tcp::socket socket, asio::ssl::context& ssl, Sandbox& owner, Connections& connections, bool refused)
        : stream_(std::move(socket), ssl), owner_(owner), connections_(connections), refused_(refused) {
        connections_.opened();
    }
    ~Session() {
        stopWaiting();
        connections_.closed();
    }
    /// Closed at once to make room for a new connection.
    void drop() {
        stopWaiting();
        dropped_ = true;
        closeSocket();
    }
    /// Whether it may make room at the cap: not a body that comes at the
    /// minimum rate or faster (an upload that keeps moving is not cut).
    bool mayBeDropped() const {
        if (!readingBody_) return true;
        const auto& options = owner_.options();
        if (options.minimumBodyRate == 0) return true;
        const auto took = std::chrono::steady_clock::now() - bodyStarted_;
        return std::chrono::milliseconds(bodyBytes_ * 1000 / options.minimumBodyRate) < took;
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run() {
        arm(owner_.options().handshakeTimeout);
        stream_.async_handshake(asio::ssl::stream_base::server,
                                [self = shared_from_this()](beast::error_code ec) {
                                    if (ec) return self->closeSocket();
                                    self->read(true);
                                });
    }

private:
    // Each wait of the connection has a deadline; past it the connection is
    // dropped (closed at once, without a TLS goodbye), and whatever was
    // pending ends with an error that changes nothing.
    void arm(std::chrono::milliseconds timeout) {
        const auto generation = ++deadlineGeneration_;
        deadline_.expires_after(timeout);
        deadline_.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
            if (ec || generation != self->deadlineGeneration_) return;
            self->dropped_ = true;
            self->closeSocket();
        });
    }
    void disarm() {
        ++deadlineGeneration_;
        deadline_.cancel();
    }

    // The next request: the first from the handshake's end within the head
    // time-out; on a kept-alive connection, its first bytes within the idle
    // time-out and the rest of its head within the head time-out.
    void read(bool first = false) {
        startWaiting();
        parser_.emplace();
        parser_->body_limit(maxRequestBodyBytes);
        parser_->header_limit(maxRequestHeaderBytes);
        if (first || buffer_.size() > 0) return readHead();
        buffer_.shrink_to_fit();  // an idle connection holds no buffer
        arm(owner_.options().idleTimeout);
        stream_.async_read_some(buffer_.prepare(kReadSize),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    if (ec) return self->close();
                                    self->buffer_.commit(n);
                                    self->readHead();
                                });
    }

    void readHead() {
        arm(owner_.options().requestHeadTimeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t headBytes) {
                                    if (ec) return self->onRead(ec);
                                    int status = statusForHead(self->parser_->get(), headBytes);
                                    if (self->refused_) status = 503;  // its body is not read
                                    // An expectation other than 100-continue cannot be met.
                                    const auto expect = self->parser_->get()[http::field::expect];
                                    const bool continueAsked = beast::iequals(expect, "100-continue");
                                    if (!status && !expect.empty() && !continueAsked) status = 417;
                                    if (status) {
                                        self->disarm();
                                        self->stopWaiting();
                                        return self->sendStatus(status, false);
                                    }
                                    // A client that waits for leave to send its body (curl
                                    // before an upload) is told to go on; one that sent no
                                    // body needs no word.
                                    if (continueAsked && self->parser_->get().version() >= 11 &&
                                        !self->parser_->is_done()) {
                                        return self->sendContinue();
                                    }
                                    self->startBody();
                                });
    }

    void sendContinue() {
        arm(owner_.options().idleTimeout);
        asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->close();
                              self->startBody();
                          });
    }

    // The body's deadline starts with it (BodyDeadline below).
    void startBody() {
        readingBody_ = true;
        bodyBytes_ = 0;
        bodyStarted_ = std::chrono::steady_clock::now();
        bodyTimedOut_ = false;
        if (!parser_->is_done()) waitForBodyDeadline();
        readBody();
    }

    // The latest time the body may end: the body time-out from its start,
    // a second later for each minimumBodyRate bytes received.
    std::chrono::steady_clock::time_point bodyDeadline() const {
        const auto& options = owner_.options();
        const auto earned = options.minimumBodyRate == 0
                                ? std::chrono::milliseconds(0)
                                : std::chrono::milliseconds(bodyBytes_ * 1000 / options.minimumBodyRate);
        return bodyStarted_ + options.requestBodyTimeout + earned;
    }

    // Past the deadline the body's read is cancelled, and the request is
    // answered 408 (onRead).
    void waitForBodyDeadline() {
        const auto generation = bodyGeneration_;
        bodyTimer_.expires_at(bodyDeadline());
        bodyTimer_.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
            if (ec || generation != self->bodyGeneration_) return;
            if (std::chrono::steady_clock::now() < self->bodyDeadline()) return self->waitForBodyDeadline();
            self->bodyTimedOut_ = true;
            beast::error_code ignored;
            beast::get_lowest_layer(self->stream_).cancel(ignored);
        });
    }
    void endBody() {
        readingBody_ = false;
        ++bodyGeneration_;
        bodyTimer_.cancel();
    }

    void startWaiting() {
        if (!waitingEntry_) {
            waitingEntry_ = connections_.waiting.insert(connections_.waiting.end(), this);
            ++connections_.waitingCount;
        }
    }
    void stopWaiting() {
        if (waitingEntry_) {
            connections_.waiting.erase(*waitingEntry_);
            waitingEntry_.reset();
            --connections_.waitingCount;
        }
    }

    // The body, as long as it keeps coming (each read within the idle
    // time-out).
    void readBody() {
        if (parser_->is_done()) return onRead({});
        arm(owner_.options().idleTimeout);
        http::async_read_some(stream_, buffer_, *parser_,
                              [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                  self->bodyBytes_ += n;
                                  if (ec) return self->onRead(ec);
                                  self->readBody();
                              });
    }

    void onRead(beast::error_code ec) {
        disarm();
        endBody();
        stopWaiting();
        if (dropped_) return;
        // A body that did not arrive by its deadline.
        if (bodyTimedOut_) {
            sendStatus(408, false);
            return;
        }
        if (ec) {
            // A request that cannot be read gets its answer before the
            // connection closes: 413 when its body is (or claims to be) too
            // large, 431 when its start line and header fields pass the
            // header limit, 400 for anything else malformed (a broken
            // chunked body, a bad Content-Length). A peer that went away
            // mid-message gets nothing.
            if (const int status = statusForReadError(ec)) {
                sendStatus(status, false);
                return;
            }
            close();
            return;
        }
        auto req = parser_->release();
        bool keepAlive = req.keep_alive();
        // HEAD is answered as GET is, with the same header fields and no body.
        const bool headOnly = req.method() == http::verb::head;
        // An HTTP/1.0 client keeps a connection only when told so.
        const bool sayKeepAlive = keepAlive && req.version() < 11;
        const auto started = std::chrono::steady_clock::now();
        Response out;
        std::string path;
        try {
            auto request = toRequest(req);
            path = request.path;
            beast::error_code peerError;
            const auto peer = beast::get_lowest_layer(stream_).remote_endpoint(peerError);
            if (!peerError) request.clientAddress = peer.address().to_string();
            out = owner_.handle(std::move(request));
        } catch (const std::exception& e) {
            out = Response::error(500, "Server error");
            platform::console::log(platform::console::Level::error, e.what(), "Sandbox");
        }
        served(req.method_string(), req.target(), out.status, started);
        if (const auto fault = owner_.setting("fault." + path); !fault.empty()) {
            sendFaulty(std::move(out), fault);
            return;
        }
        if (out.file) {
            sendFile(std::move(out), keepAlive, headOnly, sayKeepAlive);
            return;
        }
        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(11);
        res->result(static_cast<unsigned>(out.status));
        res->set(http::field::server, "quorvo-sandbox");
        for (auto& [k, v] : out.headers) res->set(k, v);
        // 1xx, 204 and 304 replies carry no body: a handler's body is dropped.
        const bool bodiless = out.status < 200 || out.status == 204 || out.status == 304;
        res->keep_alive(keepAlive);
        if (sayKeepAlive) res->set(http::field::connection, "keep-alive");
        if (headOnly && !bodiless) {
            res->content_length(out.body.size());
        } else {
            if (!bodiless) res->body() = std::move(out.body);
            res->prepare_payload();
        }
        writeReply(std::move(res), keepAlive);
    }

    // Every reply with a body in memory goes out here, so that the HTTP
    // write over TLS is compiled once: afterwards the next request is read
    // when the connection stays open, and the connection closes otherwise
    // (or when the write failed).
    void writeReply(std::shared_ptr<http::response<http::string_body>> res, bool thenRead) {
        auto& message = *res;
        arm(owner_.options().idleTimeout);
        http::async_write(stream_, message,
                          [self = shared_from_this(), res = std::move(res), thenRead](beast::error_code ec, std::size_t) {
                              if (ec || !thenRead) {
                                  self->close();
                              } else {
                                  self->read();
                              }
                          });
    }

    // The head of a reply whose body goes out in pieces: its status and
    // fields, and either chunked coding or the body's length.
    static std::string replyHead(const Response& out, bool keepAlive, bool chunked, std::uint64_t length,
                                 bool sayKeepAlive = false) {
        http::response<http::empty_body> head;
        head.version(11);
        head.result(static_cast<unsigned>(out.status));
        head.set(http::field::server, "quorvo-sandbox");
        for (const auto& [k, v] : out.headers) head.set(k, v);
        head.keep_alive(keepAlive);
        if (sayKeepAlive) head.set(http::field::connection, "keep-alive");
        if (chunked) {
            head.chunked(true);
        } else {
            head.content_length(length);
        }
        std::ostringstream text;
        text << head.base();
        return std::move(text).str();
    }

    // A reply that a network or server in trouble breaks, as the setting
    // "fault.<path>" names it (the head goes out whole unless said):
    //  - "stall_after_head": then nothing, the connection held open;
    //  - "stall_mid_body": half the body, then nothing, held open;
    //  - "close_after_head": the connection closes cleanly (a body shorter
    //    than its Content-Length: none of it);
    //  - "reset_after_head": the connection is reset;
    //  - "short_body": half the body, then a clean close;
    //  - "truncated_chunked": sent chunked, half the body as one chunk, then
    //    a clean close without the last chunk;
    //  - "handshake_cut": nothing; the connection is reset, and the TLS
    //    handshake of the next connection is cut (a client that tries again
    //    on a new connection meets that).
    // A held connection ends when the client closes it.
    void sendFaulty(Response out, const std::string& fault) {
        if (fault == "handshake_cut") {
            owner_.cutNextHandshake();
            return reset();
        }
        std::string body = std::move(out.body);
        if (out.file) {
            std::ifstream file(out.file->path, std::ios::binary);
            file.seekg(static_cast<std::streamoff>(out.file->offset));
            body.assign(static_cast<std::size_t>(out.file->length), '\0');
            file.read(body.data(), static_cast<std::streamsize>(body.size()));
            body.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, file.gcount())));
        }
        const bool chunked = fault == "truncated_chunked";
        std::ostringstream bytes;
        bytes << replyHead(out, true, chunked, body.size());
        const std::string half = body.substr(0, body.size() / 2);
        if (fault == "stall_mid_body" || fault == "short_body") bytes << half;
        if (chunked) bytes << fmt::format("{:x}\r\n", half.size()) << half << "\r\n";
        auto sent = std::make_shared<std::string>(std::move(bytes).str());
        disarm();  // the fault is the sandbox's own: no time-out of its own cuts it
        asio::async_write(stream_, asio::buffer(*sent),
                          [self = shared_from_this(), sent, fault](beast::error_code ec, std::size_t) {
                              if (ec) return self->closeSocket();
                              if (fault == "reset_after_head") return self->reset();
                              if (fault == "stall_after_head" || fault == "stall_mid_body") return self->hold();
                              self->close();
                          });
    }

    // The connection is closed with a reset (no TLS goodbye, no FIN).
    void reset() {
        beast::error_code ignored;
        stream_.next_layer().set_option(asio::socket_base::linger(true, 0), ignored);
        closeSocket();
    }

    // Nothing more is sent; the connection closes when the peer closes it.
    void hold() {
        lingerBuffer_.resize(4096);
        stream_.next_layer().async_read_some(asio::buffer(lingerBuffer_),
                                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                                 if (ec) return self->closeSocket();
                                                 self->hold();
                                             });
    }

    // A file body: the header, then the file's range in pieces of at most
    // kFileChunk bytes read as they go out, so memory stays flat whatever
    // the size; with pacing, a pause before each slice.
    struct Outgoing {
        std::ifstream file;
        std::uint64_t remaining = 0;
        std::uint64_t sent = 0;
        std::uint64_t sliceSize = 0;
        std::uint64_t nextPauseAt = 0;
        std::chrono::milliseconds pause{0};
        bool chunked = false;
        bool keepAlive = false;
        std::vector<char> buffer;
        std::string chunkHeader;
    };

    void sendFile(Response out, bool keepAlive, bool headOnly, bool sayKeepAlive) {
        const FileBody& body = *out.file;
        auto outgoing = std::make_shared<Outgoing>();
        outgoing->file.open(body.path, std::ios::binary);
        if (outgoing->file) outgoing->file.seekg(static_cast<std::streamoff>(body.offset));
        if (!outgoing->file) {
            platform::console::log(platform::console::Level::error, "cannot read " + body.path.string(), "Sandbox");
            auto res = std::make_shared<http::response<http::string_body>>();
            res->version(11);
            res->result(http::status::internal_server_error);
            res->keep_alive(false);
            res->prepare_payload();
            writeReply(std::move(res), false);
            return;
        }
        outgoing->remaining = body.length;
        outgoing->chunked = body.chunked;
        outgoing->keepAlive = keepAlive;
        if (body.pause.count() > 0 && body.slices > 0 && body.length > 0) {
            outgoing->pause = body.pause;
            const auto slices = static_cast<std::uint64_t>(body.slices);
            outgoing->sliceSize = std::max<std::uint64_t>(1, (body.length + slices - 1) / slices);
        }
        // The header's bytes go out as the first piece of the body's
        // writes, so that no HTTP serializer's write is compiled beside them.
        outgoing->chunkHeader = replyHead(out, keepAlive, body.chunked, body.length, sayKeepAlive);
        // HEAD: the header alone.
        if (headOnly) {
            outgoing->remaining = 0;
            outgoing->chunked = false;
        }
        writePiece(outgoing, {asio::buffer(outgoing->chunkHeader)}, 0);
    }

    void writeBody(const std::shared_ptr<Outgoing>& outgoing) {
        auto& o = *outgoing;
        if (o.remaining == 0) {
            if (o.chunked) {
                o.chunked = false;
                o.chunkHeader = "0\r\n\r\n";
                writePiece(outgoing, {asio::buffer(o.chunkHeader)}, 0);
                return;
            }
            if (o.keepAlive) {
                read();
            } else {
                close();
            }
            return;
        }
        if (o.pause.count() > 0 && o.sent >= o.nextPauseAt) {
            o.nextPauseAt += o.sliceSize;
            disarm();  // the pause is the sandbox's own
            paceTimer_.expires_after(o.pause);
            paceTimer_.async_wait([self = shared_from_this(), outgoing](beast::error_code ec) {
                if (ec) return self->close();
                self->writeBody(outgoing);
            });
            return;
        }
        std::uint64_t count = std::min<std::uint64_t>(kFileChunk, o.remaining);
        if (o.pause.count() > 0) count = std::min(count, o.nextPauseAt - o.sent);
        o.buffer.resize(static_cast<std::size_t>(count));
        o.file.read(o.buffer.data(), static_cast<std::streamsize>(count));
        if (static_cast<std::uint64_t>(o.file.gcount()) != count) {
            // The file shrank under us: the peer sees a short body.
            platform::console::log(platform::console::Level::error, "file body ended early", "Sandbox");
            closeSocket();
            return;
        }
        std::vector<asio::const_buffer> buffers;
        if (o.chunked) {
            o.chunkHeader = fmt::format("{:x}\r\n", count);
            buffers.push_back(asio::buffer(o.chunkHeader));
        }
        buffers.push_back(asio::buffer(o.buffer));
        if (o.chunked) buffers.push_back(asio::buffer("\r\n", 2));
        writePiece(outgoing, buffers, count);
    }

    // One piece of a file reply, then the next: its header, a slice of the
    // file (`count` bytes of it) or the chunked body's last chunk.
    void writePiece(const std::shared_ptr<Outgoing>& outgoing, const std::vector<asio::const_buffer>& buffers,
                    std::uint64_t count) {
        arm(owner_.options().idleTimeout);
        asio::async_write(stream_, buffers,
                          [self = shared_from_this(), outgoing, count](beast::error_code ec, std::size_t) {
                              if (ec) return self->close();
                              outgoing->sent += count;
                              outgoing->remaining -= count;
                              self->writeBody(outgoing);
                          });
    }

    void served(beast::string_view method, beast::string_view target, int status,
                std::chrono::steady_clock::time_point started) {
        if (const auto& onServed = owner_.options().onServed) {
            onServed({std::string(method), std::string(target), status,
                      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)});
        }
    }

    void sendStatus(int status, bool keepAlive) {
        served(parser_->get().method_string(), parser_->get().target(), status, std::chrono::steady_clock::now());
        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(11);
        res->result(static_cast<unsigned>(status));
        res->keep_alive(keepAlive);
        const auto reason = res->reason();
        const auto answer = Response::error(status, std::string_view(reason.data(), reason.size()));
        for (const auto& [name, value] : answer.headers) res->set(name, value);
        res->body() = answer.body;
        res->prepare_payload();
        writeReply(std::move(res), false);
    }

    // Closing a socket with the peer's bytes still unread makes the kernel
    // answer with a reset, which can destroy the reply in flight: a refused
    // request is not read to its end, and TLS refuses to close while its
    // data keeps coming. So unless the close ended cleanly (or the peer had
    // closed), what the peer still sends is read and dropped until it
    // closes, at most kLingerBytes and kLingerTime.
    void close() {
        if (dropped_) return;
        // A closing connection gives way to a new one at the cap, as one
        // waiting for a request does.
        startWaiting();
        // A peer that neither answers the TLS goodbye nor closes is dropped
        // after the linger time.
        arm(kLingerTime);
        stream_.async_shutdown([self = shared_from_this()](beast::error_code ec) {
            if (!ec || ec == asio::ssl::error::stream_truncated) {
                self->closeSocket();
            } else {
                self->linger();
            }
        });
    }

    void linger() {
        arm(kLingerTime);
        drain(0);
    }

    void drain(std::size_t drained) {
        lingerBuffer_.resize(16 * 1024);
        stream_.next_layer().async_read_some(
            asio::buffer(lingerBuffer_), [self = shared_from_this(), drained](beast::error_code ec, std::size_t n) {
                if (ec || drained + n > kLingerBytes) {
                    self->closeSocket();
                    return;
                }
                self->drain(drained + n);
            });
    }

    void closeSocket() {
        beast::error_code ignored;
        stream_.next_layer().close(ignored);
        disarm();
        endBody();
        paceTimer_.cancel();
    }

    static constexpr std::size_t kLingerBytes = 1024 * 1024;
    static constexpr std::uint64_t kFileChunk = 64 * 1024;
    static constexpr std::size_t kReadSize = 4096;
    static constexpr std::chrono::seconds kLingerTime{5};

    asio::ssl::stream<tcp::socket> stream_;
    asio::steady_timer deadline_{stream_.get_executor()};
    asio::steady_timer bodyTimer_{stream_.get_executor()};
    std::uint64_t bodyGeneration_ = 0;
    std::chrono::steady_clock::time_point bodyStarted_;
    std::uint64_t bodyBytes_ = 0;
    bool bodyTimedOut_ = false;
    bool readingBody_ = false;
    std::optional<std::list<Session*>::iterator> waitingEntry_;
    std::uint64_t deadlineGeneration_ = 0;
    bool dropped_ = false;
    asio::steady_timer paceTimer_{stream_.get_executor()};
    std::string lingerBuffer_;
    Sandbox& owner_;
    Connections& connections_;
    const bool refused_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

bool Connections::dropLongestWaiting() {
    for (auto* session : waiting) {
        if (!session->mayBeDropped()) continue;
        session->drop();  // which takes it off the list
        return true;
    }
    return false;
}

}  // namespace

struct Sandbox::Impl {
    // Outlives the io context, whose end destroys the sessions still open.
    Connections connections;
    // Handshakes to cut ("fault.<path>" = "handshake_cut").
    std::atomic<int> handshakeCuts{0};
    asio::io_context io{1};
    // Made once the database is (the TLS library's set-up is not cheap), or
    // with the certificates when those are made beside the database.
    std::optional<asio::ssl::context> ssl;
    std::unique_ptr<tcp::acceptor> acceptor;
    // The pause before accepting again after the accept failed.
    asio::steady_timer acceptBackoff{io};
    std::size_t acceptFailures = 0;  // in a row, the first of them kept
    beast::error_code firstAcceptFailure;

    // Said once the accept works again (and every kAcceptFailuresTold
    // failures while it does not): while descriptors are short, a log line
    // may not get one either.
    void tellAcceptFailures(const char* what) {
        platform::console::log(platform::console::Level::error,
                               fmt::format("{} {} failed accepts ({})", what, acceptFailures,
                                           firstAcceptFailure.message()),
                               "Sandbox");
    }
    static constexpr std::size_t kAcceptFailuresTold = 100;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<std::size_t> accepted{0};
    // The database and the routes, made on the server thread after start.
    std::mutex readyMutex;
    std::condition_variable readyChanged;
    std::atomic<bool> ready{false};
    bool initialised = false;
    std::exception_ptr failure;
    std::uint16_t port = 0;
    CertificateFiles certificates;
    // Certificates and the TLS context being made beside the database (when
    // made in the background): the start waits for them once the database
    // is made, and its failure is theirs when they fail.
    std::future<void> certificatesMade;

    // The server's TLS context over the certificate files; given their
    // folder, the certificates are made (or checked) there first and the
    // context takes the server's certificate and key as they were read, so
    // that OpenSSL does not decode them twice.
    void makeTlsContext(const std::filesystem::path* ensuredIn = nullptr) {
        auto& context = ssl.emplace(asio::ssl::context::tls_server);
        context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                            asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                            asio::ssl::context::no_tlsv1_1);
        // An idle connection gives its TLS read and write buffers back.
        SSL_CTX_set_mode(context.native_handle(), SSL_MODE_RELEASE_BUFFERS);
        // TLS 1.2 offers only authenticated encryption with forward secrecy
        // (ephemeral elliptic-curve keys, GCM or ChaCha20-Poly1305), as
        // current server guidance has it; TLS 1.3's suites all are.
        if (SSL_CTX_set_cipher_list(context.native_handle(),
                                    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305") != 1) {
            throw std::runtime_error("sandbox: the TLS 1.2 cipher suites were refused");
        }
        if (ensuredIn) {
            ensureCertificates(*ensuredIn, context.native_handle());
            return;
        }
        context.use_certificate_chain_file(certificates.serverCertificate.string());
        context.use_private_key_file(certificates.serverKey.string(), asio::ssl::context::pem);
    }
    std::unique_ptr<Database> database;
    Router router;
    mutable std::mutex mutex;
    std::deque<Request> received;
    std::map<std::string, std::string> settings;
    std::map<std::string, std::string> runtimeKeys;
    // The last code sent to each phone, and the phones oldest first.
    std::map<std::string, std::string> deliveredCodes;
    std::deque<std::string> deliveredOrder;

    // The CPU time of the thread that made the certificates, once it is done (ns).
    std::atomic<std::int64_t> certificatesCpu{0};

    // Background work: one worker thread, started on first use.
    std::mutex workMutex;
    std::condition_variable workChanged;
    std::deque<std::function<void()>> work;
    std::size_t workRunning = 0;
    bool workStopping = false;
    std::thread worker;

    void runWork() {
        std::unique_lock lock(workMutex);
        for (;;) {
            workChanged.wait(lock, [&] { return workStopping || !work.empty(); });
            if (work.empty()) return;  // stopping and drained
            auto job = std::move(work.front());
            work.pop_front();
            ++workRunning;
            lock.unlock();
            try {
                job();
            } catch (...) {
                // A job reports its own failures; one that throws ends quietly.
            }
            lock.lock();
            --workRunning;
            workChanged.notify_all();
        }
    }

    void stopWork() {
        {
            std::lock_guard lock(workMutex);
            workStopping = true;
        }
        workChanged.notify_all();
        if (worker.joinable()) worker.join();
    }

    void accept(Sandbox& owner) {
        acceptor->async_accept([this, &owner](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;  // closed
            if (ec == asio::error::connection_aborted) return accept(owner);  // that peer left: the next
            if (ec) {
                // Out of descriptors (EMFILE, ENFILE) or memory (ENOMEM,
                // ENOBUFS): the waiting connections stay queued, and the
                // accept is tried again after a short pause, once closing
                // connections have given some back.
                if (acceptFailures++ == 0) firstAcceptFailure = ec;
                if (acceptFailures % kAcceptFailuresTold == 0) tellAcceptFailures("still not accepting after");
                acceptBackoff.expires_after(kAcceptBackoff);
                acceptBackoff.async_wait([this, &owner](beast::error_code waited) {
                    if (!waited) accept(owner);
                });
                return;
            }
            if (acceptFailures > 0) {
                tellAcceptFailures("accepting connections again after");
                acceptFailures = 0;
            }
            ++accepted;
            if (owner.takeHandshakeCut()) {
                // A handshake cut by a network in trouble ("fault.<path>"):
                // the client's first handshake message is read, then the
                // connection is reset.
                auto cut = std::make_shared<std::pair<tcp::socket, std::array<char, 512>>>(std::move(socket),
                                                                                       std::array<char, 512>{});
                cut->first.async_read_some(asio::buffer(cut->second), [cut](beast::error_code, std::size_t) {
                    beast::error_code ignored;
                    cut->first.set_option(asio::socket_base::linger(true, 0), ignored);
                    cut->first.close(ignored);
                });
                return accept(owner);
            }
            const std::size_t open = connections.open.load();
            const std::size_t cap = connectionCapUnder(owner.options().maxConnections);
            // At the cap, the connection that has waited longest for a
            // request makes room; with none waiting, the few past the cap
            // are answered 503, and those past them closed unanswered.
            const bool refused = open >= cap && !connections.dropLongestWaiting();
            if (refused && open >= cap + refusedBand(cap)) {
                beast::error_code ignored;
                socket.close(ignored);
                return accept(owner);
            }
            // A reply leaves as several TLS records (the head, then the
            // body): with Nagle's algorithm the body would wait for the
            // client's delayed acknowledgement of the head, some 40 ms.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<Session>(std::move(socket), *ssl, owner, connections, refused)->run();
            accept(owner);
        });
    }
    static constexpr std::chrono::milliseconds kAcceptBackoff{100};
};

Sandbox::Sandbox(Options options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {}

Sandbox::~Sandbox() {
    stop();
    impl_->stopWork();
}

void Sandbox::runInBackground(std::function<void()> job) {
    std::lock_guard lock(impl_->workMutex);
    if (impl_->workStopping) return;
    impl_->work.push_back(std::move(job));
    if (!impl_->worker.joinable()) impl_->worker = std::thread([this] { impl_->runWork(); });
    impl_->workChanged.notify_all();
}

namespace {
std::chrono::nanoseconds threadCpuTime(std::thread& thread) {
    clockid_t clock{};
    timespec used{};
    if (!thread.joinable() || ::pthread_getcpuclockid(thread.native_handle(), &clock) != 0 ||
        ::clock_gettime(clock, &used) != 0) {
        return {};
    }
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}
}  // namespace

std::chrono::nanoseconds Sandbox::serverCpuTime() const {
    std::lock_guard lock(impl_->workMutex);
    return threadCpuTime(impl_->thread) + threadCpuTime(impl_->worker) +
           std::chrono::nanoseconds(impl_->certificatesCpu.load());
}

void Sandbox::waitForBackgroundWork() {
    std::unique_lock lock(impl_->workMutex);
    impl_->workChanged.wait(lock, [&] { return impl_->work.empty() && impl_->workRunning == 0; });
}

namespace {
// Set on the server thread while it makes the database and the routes: the
// route modules reach the database through the sandbox as they seed.
thread_local const Sandbox* initialising = nullptr;
}  // namespace

void Sandbox::start() {
    startInBackground();
    waitUntilReady();
}

void Sandbox::startInBackground() {
    if (impl_->running) return;
    createPrivateDirectories(options_.dataDirectory);
    const auto tls = options_.dataDirectory / "tls";
    if (options_.certificatesInBackground) impl_->certificates = certificateFiles(tls);
    else impl_->certificates = ensureCertificates(tls);

    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), options_.port);
    impl_->acceptor = std::make_unique<tcp::acceptor>(impl_->io);
    impl_->acceptor->open(endpoint.protocol());
    impl_->acceptor->set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor->bind(endpoint);
    impl_->acceptor->listen();
    impl_->port = impl_->acceptor->local_endpoint().port();
    {
        std::lock_guard lock(impl_->readyMutex);
        impl_->initialised = false;
        impl_->failure = nullptr;
    }
    // The same files as certificateFiles() named above, made with the TLS
    // context on a thread of their own while the server's thread makes the
    // database. Both threads are started here, one after the other, so that
    // neither start waits behind a library another thread is loading.
    if (options_.certificatesInBackground) {
        impl_->certificatesMade = std::async(std::launch::async, [this, tls] {
            // The thread's CPU time counts as the sandbox's once it is done.
            struct Counted {
                std::atomic<std::int64_t>& into;
                ~Counted() {
                    timespec used{};
                    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) == 0) {
                        into = std::int64_t{used.tv_sec} * 1'000'000'000 + used.tv_nsec;
                    }
                }
            } counted{impl_->certificatesCpu};
            impl_->makeTlsContext(&tls);
        });
    }
    impl_->running = true;
    impl_->thread = std::thread([this] {
        std::exception_ptr failure;
        initialising = this;
        try {
            initialise();
        } catch (...) {
            failure = std::current_exception();
        }
        // A start that failed before its TLS set-up still lets them finish.
        if (impl_->certificatesMade.valid()) impl_->certificatesMade.wait();
        initialising = nullptr;
        if (failure) {
            // Those waiting in the queue hear at once that nobody will answer.
            beast::error_code ignored;
            impl_->acceptor->close(ignored);
        }
        {
            std::lock_guard lock(impl_->readyMutex);
            impl_->initialised = true;
            impl_->failure = failure;
            impl_->ready = !failure;
        }
        impl_->readyChanged.notify_all();
        if (failure) return;
        impl_->accept(*this);
        impl_->io.run();
    });
}

void Sandbox::initialise() {
    impl_->database = std::make_unique<Database>(options_.dataDirectory / "sandbox.sqlite");

    // Every area's tables and demo data in one commit, not one per statement.
    impl_->database->transaction([&] {
        for (const auto& module : routeModules()) {
            if (module.migrateAndSeed) module.migrateAndSeed(*this);
        }
    });
    for (const auto& module : routeModules()) {
        if (module.install) module.install(impl_->router);
    }

    // The TLS set-up is made with the certificates when they are made beside.
    if (impl_->certificatesMade.valid()) impl_->certificatesMade.get();
    else impl_->makeTlsContext();
}

void Sandbox::waitUntilReady() {
    if (impl_->ready.load(std::memory_order_acquire) || initialising == this) return;
    std::unique_lock lock(impl_->readyMutex);
    impl_->readyChanged.wait(lock, [&] { return impl_->initialised || !impl_->running; });
    if (impl_->failure) std::rethrow_exception(impl_->failure);
    // Never started, or stopped before its database was made: nothing to use.
    if (!impl_->initialised) throw std::runtime_error("the sandbox is not running");
}

void Sandbox::stop() {
    if (!impl_->running.exchange(false)) return;
    impl_->readyChanged.notify_all();
    asio::post(impl_->io, [this] {
        beast::error_code ignored;
        impl_->acceptor->close(ignored);
        impl_->io.stop();
    });
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->acceptor.reset();
}

std::uint16_t Sandbox::port() const { return impl_->port; }

std::chrono::system_clock::time_point Sandbox::now() const {
    return options_.clock ? options_.clock() : std::chrono::system_clock::now();
}

std::chrono::steady_clock::duration Sandbox::uptime() const {
    return options_.uptime ? options_.uptime() : std::chrono::steady_clock::now().time_since_epoch();
}

std::string Sandbox::baseURL() const { return fmt::format("https://127.0.0.1:{}", impl_->port); }

std::filesystem::path Sandbox::caFile() const { return impl_->certificates.caCertificate; }

Database& Sandbox::database() {
    waitUntilReady();
    return *impl_->database;
}

Router& Sandbox::router() {
    waitUntilReady();
    return impl_->router;
}

std::size_t Sandbox::acceptedConnections() const { return impl_->accepted.load(); }

std::size_t Sandbox::openConnections() const { return impl_->connections.open.load(); }

std::size_t Sandbox::waitingConnections() const { return impl_->connections.waitingCount.load(); }

std::size_t Sandbox::connectionCap() const { return connectionCapUnder(options_.maxConnections); }

std::vector<Request> Sandbox::receivedRequests() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->received.begin(), impl_->received.end()};
}

void Sandbox::clearReceivedRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->received.clear();
}

std::string Sandbox::setting(const std::string& key, const std::string& fallback) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->settings.find(key);
    return it == impl_->settings.end() ? fallback : it->second;
}

void Sandbox::cutNextHandshake() { ++impl_->handshakeCuts; }

bool Sandbox::takeHandshakeCut() {
    for (int due = impl_->handshakeCuts.load(); due > 0;) {
        if (impl_->handshakeCuts.compare_exchange_weak(due, due - 1)) return true;
    }
    return false;
}

void Sandbox::setSetting(const std::string& key, const std::string& value) {
    // A fault set anew takes back the handshake cut an earlier one left due.
    if (key.starts_with("fault.")) impl_->handshakeCuts = 0;
    std::lock_guard lock(impl_->mutex);
    impl_->settings[key] = value;
}

std::string Sandbox::runtimeKey(const std::string& name) {
    std::lock_guard lock(impl_->mutex);
    auto& key = impl_->runtimeKeys[name];
    if (key.empty()) {
        key.resize(32);
        if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1) {
            impl_->runtimeKeys.erase(name);
            throw std::runtime_error("sandbox: no random bytes");
        }
    }
    return key;
}

void Sandbox::deliverCode(const std::string& phone, const std::string& code) {
    constexpr std::size_t keptPhones = 1024;
    {
        std::lock_guard lock(impl_->mutex);
        auto& codes = impl_->deliveredCodes;
        auto& order = impl_->deliveredOrder;
        if (codes.insert_or_assign(phone, code).second) order.push_back(phone);
        while (order.size() > keptPhones) {
            codes.erase(order.front());
            order.pop_front();
        }
    }
    if (options_.onCodeSent) options_.onCodeSent(phone, code);
}

std::optional<std::string> Sandbox::deliveredCode(const std::string& phone) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->deliveredCodes.find(phone);
    if (it == impl_->deliveredCodes.end()) return std::nullopt;
    return it->second;
}

void Sandbox::forgetDeliveredCode(const std::string& phone) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->deliveredCodes.erase(phone) == 0) return;
    auto& order = impl_->deliveredOrder;
    order.erase(std::find(order.begin(), order.end(), phone));
}

Response Sandbox::handle(Request request) {
    if (options_.keptRequests > 0) {
        std::lock_guard lock(impl_->mutex);
        while (impl_->received.size() >= options_.keptRequests) impl_->received.pop_front();
        impl_->received.push_back(request);
    }
    // A backend in trouble, scripted by the settings: "answer./v3/recording"
    // = "500 Internal error" answers every request for that path so.
    if (auto scripted = Response::scripted(setting("answer." + request.path))) return *scripted;
    const Handler* handler = router().match(request);
    // HEAD wherever GET is served: the GET route answers, and the body is
    // left out when the reply goes.
    if (!handler && beast::iequals(request.method, "HEAD")) {
        request.method = "GET";
        handler = impl_->router.match(request);
        if (!handler) request.method = "HEAD";
    }
    if (!handler) {
        auto allowed = impl_->router.methodsFor(request);
        const auto has = [&allowed](const char* method) {
            return std::any_of(allowed.begin(), allowed.end(),
                               [method](const std::string& m) { return beast::iequals(m, method); });
        };
        if (has("GET") && !has("HEAD")) allowed.emplace_back("HEAD");
        if (allowed.empty()) return Response::error(404, "No such path: " + request.path);
        std::string allow;
        for (const auto& method : allowed) {
            if (!allow.empty()) allow += ", ";
            for (char c : method) allow.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
        auto refused = Response::error(405, "Method not allowed (allowed: " + allow + ")");
        refused.headers.emplace_back("Allow", std::move(allow));
        return refused;
    }
    return (*handler)(request, *this);
}

}  // namespace quorvo::sandbox
