#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What the board may do to one request instead of handling and answering it as it should. All but silent and fail
// let the request take effect first, as a real board whose reply is lost on the way would.
enum class Fault {
    Corrupt, // handled; the reply goes out with a wrong checksum
    Lose,    // handled; no reply goes out
    Silent,  // not handled; no reply
    Weak,    // a block write is acknowledged, but the block's last byte keeps what it held (a tag at the edge of the
             // field); other requests are handled as they should be
    Fail,    // not handled; answered with "no tag" or "no card" (connect: refused), as when the tag stops answering
    Hangup,  // handled; no reply, and the board ends: its line goes down
};

namespace Faults {
struct Kind {
    Fault fault;
    std::string_view name;
    std::string_view meaning;
};
// Every fault with its name, as options and control commands take it.
inline constexpr Kind Kinds[] = {
    {Fault::Corrupt, "corrupt", "handle it, send its reply with a wrong checksum"},
    {Fault::Lose, "lose", "handle it, send no reply"},
    {Fault::Silent, "silent", "do not handle it, send no reply"},
    {Fault::Weak, "weak", "a block write is acknowledged but leaves the block's last byte as it was"},
    {Fault::Fail, "fail", "do not handle it, answer \"no tag\" (a card command: \"no card\"; connect: refused)"},
    {Fault::Hangup, "hangup", "handle it, send no reply and end the board"},
};
std::optional<Fault> Named(std::string_view name);
std::string_view NameOf(Fault fault);
// "corrupt, lose, silent, weak, fail or hangup"
std::string NameList();
// The status the fail fault answers the command with.
std::uint8_t FailureStatus(std::uint8_t command);
} // namespace Faults

// The faults and actions armed against requests: every request of a command, or the Nth request from the moment
// they were armed, of one command or of any. A request is counted when it is answered, whatever it is.
class RequestFaults {
public:
    // What happens to one request: the fault that strikes it, and the control commands to run once it is done.
    struct Strike {
        std::optional<Fault> fault;
        std::vector<std::string> actions;
    };

    // Every request of the command meets the fault.
    void Always(std::uint8_t command, Fault fault);
    // The Nth request from now (N from 1) of the command, or of any when none is given, meets the fault once.
    void Arm(Fault fault, std::optional<std::uint8_t> command, std::size_t nth);
    // Once the Nth request from now of the command (or of any) is done, the control command is run.
    void ArmAction(std::string action, std::optional<std::uint8_t> command, std::size_t nth);

    // Counts a request of the command and says what strikes it. A fault armed for it wins over one for every
    // request of its command.
    Strike Next(std::uint8_t command);

private:
    struct Armed {
        std::optional<std::uint8_t> command;
        std::size_t remaining;
        std::optional<Fault> fault;
        std::string action;
    };

    std::vector<std::pair<std::uint8_t, Fault>> always;
    std::vector<Armed> armed;
};
