#pragma once
// The local backend. It serves HTTPS on 127.0.0.1 with a certificate from a
// CA that it creates on first start (kept in its data directory, so clients
// trust one CA file across runs), keeps its state in SQLite and speaks every
// protocol the app speaks. Usable in-process (tests) and as quorvo-sandbox.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/Database.hpp"
#include "sandbox/HttpTypes.hpp"
#include "sandbox/RequestLog.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox {

struct Options {
    std::filesystem::path dataDirectory;  // CA, certificate, database; created when missing
    std::uint16_t port = 0;               // 0: any free port
    bool seedDemoData = true;
    /// Makes the recordings' audio files at start when they are missing
    /// (the program does; tests and benchmarks have them made on first use).
    bool prepareAudioAtStart = false;
    /// Called on the server thread after each reply over HTTPS is built.
    std::function<void(const ServedRequest&)> onServed;
    /// How many of the most recent requests are kept for receivedRequests()
    /// (tests); 0 keeps none, as a long-running server should.
    std::size_t keptRequests = 64;
    /// The time of the world the sandbox serves: when meetings fall and when
    /// a call on the phone line is made. Real time unless set (the host sets
    /// the app's virtual time, so a script sees the same day whenever it
    /// runs). Called on the server thread.
    std::function<std::chrono::system_clock::time_point()> clock;
    /// The sandbox's monotonic time, which no clock setting moves: what
    /// lockouts, send windows and codes' lifetimes run on. The steady clock
    /// unless set (the host sets the app's virtual uptime, tests their
    /// own). Its values mean nothing across starts, so what is kept on it
    /// lives for one start only.
    std::function<std::chrono::steady_clock::duration()> uptime;
    /// The time zone of the world's days (an Olson name): a meeting "today"
    /// at 9:30 is at 9:30 on that zone's day. UTC unless set (the host sets
    /// the phone's zone, so a meeting falls on the day and at the hour the
    /// user lives in); an unknown name is taken as UTC.
    std::string timeZone = "UTC";
    /// With the demo data: the calls of the library account
    /// (LibraryCalls.hpp), topped up to this number at the start; unset, 200
    /// are seeded into an empty account.
    std::optional<int> libraryCalls;
    /// startInBackground() leaves the CA and the server certificate to the
    /// server thread too: caFile() names the file before it is written, and
    /// a client trusts it once waitUntilReady() has returned (no connection
    /// is answered before). The host's own sandbox starts so beside the app.
    bool certificatesInBackground = false;
    /// Called with each code the sandbox sends by SMS or call, as the phone
    /// that receives it would show it (the program shows it on its
    /// terminal when asked to); the code is never logged. Called on the
    /// thread that handles the request.
    std::function<void(const std::string& phone, const std::string& code)> onCodeSent;
    /// What a connection may take before it is closed: the TLS handshake
    /// from the accept on, the head of a request (start line and header
    /// fields) from its first byte (the first request's from the
    /// handshake's end), and a kept-alive connection waiting for its next
    /// request; the idle bound also limits a request body or a reply that
    /// makes no progress.
    std::chrono::milliseconds handshakeTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds requestHeadTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
    /// A request body's deadline, as established servers bound one: it
    /// must arrive within `requestBodyTimeout` of its head's end, and each
    /// `minimumBodyRate` bytes received move the deadline a second later (a
    /// large upload that keeps moving is not cut; one trickled a byte at a
    /// time is). Past it the request is answered 408 and the connection
    /// closed.
    std::chrono::milliseconds requestBodyTimeout{std::chrono::seconds(20)};
    std::size_t minimumBodyRate = 500;
    /// Connections served at once, at most: the cap also stays below the
    /// process's descriptor limit, less a reserve for the sandbox's own
    /// files and a few answered 503 past it, so that 503 answers before
    /// accepts fail. At the cap, a new connection takes the place of the
    /// connection that has waited longest for the rest of a request (or
    /// for its next one); with none such, a few more are answered 503 (and
    /// closed), and past those a connection is closed as it is accepted.
    std::size_t maxConnections = 512;
};

class Sandbox {
public:
    explicit Sandbox(Options options);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    /// Creates the CA and certificate when missing, opens the database, runs
    /// the route modules' migrations and seeds, and starts listening.
    void start();
    /// The same start, with only the certificates and the listening socket
    /// made before it returns (so the port, the URL and the CA file are
    /// known): the database and the routes are made on the server thread,
    /// and connections wait in the socket's queue until they are ready. What
    /// needs them (database(), router(), handle()) waits for them too.
    /// Throws what start() throws before the socket listens; a later failure
    /// closes the socket and is thrown by waitUntilReady().
    void startInBackground();
    /// Returns once the database and the routes are ready; throws what
    /// stopped the start made by startInBackground(), or std::runtime_error
    /// when the sandbox was never started.
    void waitUntilReady();
    void stop();

    std::uint16_t port() const;
    /// "https://127.0.0.1:<port>"
    std::string baseURL() const;
    /// The PEM file of the local CA that clients must trust.
    std::filesystem::path caFile() const;
    const Options& options() const { return options_; }
    /// Now, by `Options::clock`.
    std::chrono::system_clock::time_point now() const;
    /// Now, by `Options::uptime`.
    std::chrono::steady_clock::duration uptime() const;

    Database& database();
    Router& router();

    /// The most recent requests received (at most `Options::keptRequests`),
    /// oldest first.
    std::vector<Request> receivedRequests() const;
    /// Connections accepted since the start (a client that keeps its
    /// connections open makes one per host for many requests).
    std::size_t acceptedConnections() const;
    /// Connections open now (being served, answered 503, or closing).
    std::size_t openConnections() const;
    /// The open connections waiting for a request or for the rest of one
    /// (those a new connection may take the place of at the cap).
    std::size_t waitingConnections() const;
    /// The connection cap in force now: `Options::maxConnections`, or less
    /// under a low descriptor limit.
    std::size_t connectionCap() const;
    void clearReceivedRequests();
    /// CPU time used so far by the server's thread and the background
    /// worker, and by the thread that made the certificates once it is done
    /// (the host reports the share of a launch that was the sandbox, which a
    /// phone's backend does elsewhere).
    std::chrono::nanoseconds serverCpuTime() const;

    /// Settings shared by route modules (secrets, demo login code); defaults
    /// are set by the modules when they seed.
    std::string setting(const std::string& key, const std::string& fallback = {}) const;
    void setSetting(const std::string& key, const std::string& value);
    /// The TLS handshake of the next connection accepted is cut (it is reset
    /// once the client's first message is in); `takeHandshakeCut` answers
    /// whether one is due and takes it. Setting any "fault." setting takes a
    /// due cut back.
    void cutNextHandshake();
    bool takeHandshakeCut();

    /// 32 random bytes under `name`, the same for this sandbox's life and
    /// kept in memory only, never written: what the digests of codes and
    /// the signatures of audio addresses are keyed with.
    std::string runtimeKey(const std::string& name);

    /// The phone network's side of a code: the last code sent to each phone
    /// ("+" and digits), as the phone's inbox holds it, until it is spent or
    /// the account goes. The database keeps only a digest of it. At most
    /// the 1,024 most recent phones are kept.
    void deliverCode(const std::string& phone, const std::string& code);
    std::optional<std::string> deliveredCode(const std::string& phone) const;
    void forgetDeliveredCode(const std::string& phone);

    /// Runs `job` on the sandbox's worker thread, after the jobs queued
    /// before it (work a reply must not wait for). Jobs still queued when
    /// the sandbox is destroyed run first; none runs after.
    void runInBackground(std::function<void()> job);
    /// Returns once no background job is queued or running.
    void waitForBackgroundWork();

    /// Handles one request as the server would (used by the server thread and
    /// by in-process callers).
    Response handle(Request request);

private:
    // Opens the database, migrates and seeds it, installs the routes and
    // loads the TLS material (on the server thread).
    void initialise();

    struct Impl;
    Options options_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvo::sandbox
