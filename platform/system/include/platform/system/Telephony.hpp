#pragma once
// The phone's own calls: what opening a "tel:" URL starts. A dialled call
// goes over the phone network that the host connects (the sandbox plays
// it); without one, or when the network refuses the number, the call
// fails at once. One call at a time: dialling during a call ends nothing
// and fails the new call ("line busy"). The person holding the phone ends
// the call (`endCall`), optionally speaking a recorded file into it first.
//
//   Telephony::setNetwork(std::make_shared<MyNetwork>());
//   Application::shared()->open(*URL::make("tel://+18885550142"));   // dials
//   world.advance(30s);
//   Telephony::endCall("/tmp/hello.wav");   // a 30-second call ends
//
// Call lengths are read on the platform clock (virtual time under test and
// in the host). State resets with the world; the network stays connected.
// Threading: any thread (one lock); the network is called outside it.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {

/// The network side of a call, as the phone sees it.
class PhoneNetwork {
public:
    virtual ~PhoneNetwork() = default;
    /// Connects `caller` (the phone's own number) to `number`; the
    /// network's identifier of the call, or why it did not connect.
    virtual std::expected<std::string, std::string> placeCall(const std::string& caller, const std::string& number) = 0;
    /// The caller hung up after `seconds`; `speech` is the audio file
    /// spoken into the call, when there was one.
    virtual std::expected<void, std::string> endCall(const std::string& callID, double seconds,
                                                     const std::optional<std::filesystem::path>& speech) = 0;
};

enum class PhoneCallState { connected, ended, failed };

struct PhoneCall {
    /// The dial string as the URL gave it ("+18885550142,,1#").
    std::string dialled;
    /// The number placed on the network: the dial string up to its first
    /// pause ("," or ";"), without the characters a keypad cannot send.
    std::string number;
    PhoneCallState state = PhoneCallState::failed;
    /// The network's identifier of a connected call.
    std::string networkCallID;
    /// Why a call failed, or why its end was not accepted.
    std::string failure;
    /// Seconds on the platform clock while connected (set at the end).
    double seconds = 0;
};

/// "connected", "ended" or "failed".
std::string_view phoneCallStateName(PhoneCallState state);

class Telephony {
public:
    /// Whether the device can place calls (`canOpenURL` of "tel:"); true
    /// unless set otherwise.
    static bool canPlaceCalls();
    static void setCanPlaceCalls(bool can);
    /// The phone's own number, which the network sees as the caller.
    static std::string ownNumber();
    static void setOwnNumber(std::string number);
    /// The network calls go over (kept across resets; nothing disconnects it).
    static void setNetwork(std::shared_ptr<PhoneNetwork> network);
    /// Told (outside the lock, on the thread that dialled or hung up) when a
    /// connected call takes the phone's audio (true) and when it gives it
    /// back (false): the audio session's interruption. Kept across resets.
    static void setCallAudioHandler(std::function<void(bool callHoldsAudio)> handler);

    /// Dials a dial string: the new call, connected or failed.
    static PhoneCall dial(std::string_view dialString);
    /// The connected call, if any.
    static std::optional<PhoneCall> currentCall();
    /// Every call since the reset, oldest first.
    static std::vector<PhoneCall> calls();
    /// Hangs the connected call up (speaking `speech` into it first): the
    /// ended call, or why there is none to end.
    static std::expected<PhoneCall, std::string> endCall(const std::optional<std::filesystem::path>& speech = std::nullopt);
};

}  // namespace platform::system
