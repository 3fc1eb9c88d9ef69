#pragma once
// The console's lines at a terminal: line editing, history (kept in a file
// across runs) and completion of command names, over libedit. Ctrl-C drops
// the line being typed and prompts again; at an empty prompt it ends the
// input, as Ctrl-D does, on a new line.
#include <filesystem>

#include "host/CommandInterpreter.hpp"

namespace quorvo::host {

class EditLineSource final : public LineSource {
public:
    /// `historyFile` is read now and written as lines are entered.
    explicit EditLineSource(std::filesystem::path historyFile);
    ~EditLineSource() override;
    EditLineSource(const EditLineSource&) = delete;
    EditLineSource& operator=(const EditLineSource&) = delete;

    std::optional<std::string> readLine(std::string_view prompt) override;

private:
    std::optional<std::string> plainLine(const std::string& prompt);

    std::filesystem::path historyFile_;
    bool plainInterruptedBefore_ = false;
};

}  // namespace quorvo::host
