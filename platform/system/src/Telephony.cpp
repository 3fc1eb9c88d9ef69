/*
 * Simulates a phone line with at most one connected call, and keeps a history of attempts, failed
 * ones included. Dialling checks the line under the lock, places the call through the network with
 * the lock released, then takes the lock again to record the result. Ending a call frees the line
 * first and tells the network afterwards. The audio handler hears true once a call connects and
 * false once it ends. A reset clears the line state but leaves the network and the handler
 * installed.
 */
#include "platform/system/Telephony.hpp"

#include <chrono>
#include <mutex>

#include "platform/concurrency/Clock.hpp"
#include "platform/core/ResetHooks.hpp"

namespace platform::system {
namespace {

struct LineState {
    bool canPlaceCalls = true;
    std::string ownNumber;
    std::vector<PhoneCall> calls;
    // Stays valid because calls only grows until a reset, which replaces both fields together.
    std::optional<std::size_t> current;  // index into calls
    Clock::time_point connectedAt{};
};

struct Line {
    std::mutex mutex;
    LineState state;
    std::shared_ptr<PhoneNetwork> network;  // kept across resets
    std::function<void(bool)> callAudio;     // kept across resets
};

Line& line() {
    // The hook is registered inside the initializer, so it is added once, on first use. The Line
    // is returned as a temporary and built in place, which its mutex needs because it cannot be
    // moved.
    static Line instance = [] {
        registerResetHook("platform.system.telephony", [] {
            std::lock_guard lock(line().mutex);
            line().state = LineState{};
        });
        return Line{};
    }();
    return instance;
}

// Keeps what comes before the first pause mark and drops spacing and punctuation: "+1 (888) 55,9"
// gives "+188855". The result is empty when nothing diallable is left.
std::string numberOf(std::string_view dialString) {
    std::string number;
    for (char c : dialString) {
        if (c == ',' || c == ';') break;
        if ((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#') number += c;
    }
    return number;
}

}  // namespace

std::string_view phoneCallStateName(PhoneCallState state) {
    switch (state) {
        case PhoneCallState::connected: return "connected";
        case PhoneCallState::ended: return "ended";
        case PhoneCallState::failed: return "failed";
    }
    return "failed";
}

bool Telephony::canPlaceCalls() {
    std::lock_guard lock(line().mutex);
    return line().state.canPlaceCalls;
}

void Telephony::setCanPlaceCalls(bool can) {
    std::lock_guard lock(line().mutex);
    line().state.canPlaceCalls = can;
}

std::string Telephony::ownNumber() {
    std::lock_guard lock(line().mutex);
    return line().state.ownNumber;
}

void Telephony::setOwnNumber(std::string number) {
    std::lock_guard lock(line().mutex);
    line().state.ownNumber = std::move(number);
}

void Telephony::setNetwork(std::shared_ptr<PhoneNetwork> network) {
    std::lock_guard lock(line().mutex);
    line().network = std::move(network);
}

void Telephony::setCallAudioHandler(std::function<void(bool callHoldsAudio)> handler) {
    std::lock_guard lock(line().mutex);
    line().callAudio = std::move(handler);
}

namespace {

// Copies the handler out and calls it unlocked. The mutex is not recursive, so a handler that
// asked Telephony for the current call would otherwise deadlock.
void tellCallAudio(bool callHoldsAudio) {
    std::function<void(bool)> handler;
    {
        std::lock_guard lock(line().mutex);
        handler = line().callAudio;
    }
    if (handler) handler(callHoldsAudio);
}

}  // namespace

PhoneCall Telephony::dial(std::string_view dialString) {
    PhoneCall call;
    call.dialled = std::string(dialString);
    call.number = numberOf(dialString);
    std::shared_ptr<PhoneNetwork> network;
    std::string caller;
    {
        std::lock_guard lock(line().mutex);
        auto& s = line().state;
        // The first matching reason wins: with a call connected, an empty number still reports
        // "line busy".
        if (!s.canPlaceCalls) call.failure = "this device cannot place calls";
        else if (s.current) call.failure = "line busy";
        else if (call.number.empty()) call.failure = "nothing to dial";
        else if (!line().network) call.failure = "no phone network";
        network = line().network;
        caller = s.ownNumber;
    }
    if (call.failure.empty()) {
        // Runs without the lock because the network may take its time or call back. The shared
        // pointer copied above keeps it alive even if setNetwork replaces it meanwhile.
        auto placed = network->placeCall(caller, call.number);
        if (placed) {
            call.state = PhoneCallState::connected;
            call.networkCallID = *placed;
        } else {
            call.failure = placed.error();
        }
    }
    {
        std::lock_guard lock(line().mutex);
        auto& s = line().state;
        if (call.state == PhoneCallState::connected) {
            // The earlier busy check no longer holds here, since the lock was released while the
            // call was placed.
            if (s.current) {  // another call connected meanwhile: this one cannot be held
                call.state = PhoneCallState::failed;
                call.failure = "line busy";
            } else {
                // The size before the push below is the index the new entry will get: with two
                // earlier calls, current becomes 2.
                s.current = s.calls.size();
                s.connectedAt = Clock::now();
            }
        }
        s.calls.push_back(call);
    }
    if (call.state == PhoneCallState::connected) tellCallAudio(true);
    return call;
}

std::optional<PhoneCall> Telephony::currentCall() {
    std::lock_guard lock(line().mutex);
    auto& s = line().state;
    if (!s.current) return std::nullopt;
    return s.calls[*s.current];
}

std::vector<PhoneCall> Telephony::calls() {
    std::lock_guard lock(line().mutex);
    return line().state.calls;
}

// Returns an error only when no call is connected. A network failure still gives back the ended
// call, with the reason in its failure field.
std::expected<PhoneCall, std::string> Telephony::endCall(const std::optional<std::filesystem::path>& speech) {
    PhoneCall call;
    std::shared_ptr<PhoneNetwork> network;
    {
        std::lock_guard lock(line().mutex);
        auto& s = line().state;
        if (!s.current) return std::unexpected(std::string("no call is connected"));
        auto& held = s.calls[*s.current];
        // The length is measured before the line is freed and then handed to the network, so both
        // sides use the same duration.
        held.seconds = std::chrono::duration<double>(Clock::now() - s.connectedAt).count();
        held.state = PhoneCallState::ended;
        call = held;
        s.current.reset();
        network = line().network;
    }
    // The phone hangs up whatever the network makes of it.
    if (network) {
        if (auto ended = network->endCall(call.networkCallID, call.seconds, speech); !ended) {
            std::lock_guard lock(line().mutex);
            for (auto& c : line().state.calls) {
                if (c.networkCallID == call.networkCallID) c.failure = ended.error();
            }
            call.failure = ended.error();
        }
    }
    tellCallAudio(false);
    return call;
}

}  // namespace platform::system
