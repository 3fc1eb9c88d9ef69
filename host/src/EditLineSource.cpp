#include "EditLineSource.hpp"

#include <editline/readline.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quorvo::host {
namespace {

constexpr int kHistoryLength = 1000;

// Completes the first word of a line from the command names.
char* nextCommandName(const char* prefix, int state) {
    static std::vector<std::string> names;
    static std::size_t index = 0;
    if (state == 0) {
        names = CommandInterpreter::commandNames();
        index = 0;
    }
    const std::size_t length = std::strlen(prefix);
    while (index < names.size()) {
        const std::string& name = names[index++];
        if (name.compare(0, length, prefix) == 0) return strdup(name.c_str());
    }
    return nullptr;
}

char** completeLine(const char* text, int start, int) {
    rl_attempted_completion_over = 1;  // no file names
    if (start != 0) return nullptr;
    return rl_completion_matches(text, nextCommandName);
}

}  // namespace

EditLineSource::EditLineSource(std::filesystem::path historyFile) : historyFile_(std::move(historyFile)) {
    rl_readline_name = "quorvo";
    rl_attempted_completion_function = completeLine;
    using_history();
    stifle_history(kHistoryLength);
    read_history(historyFile_.c_str());
}

EditLineSource::~EditLineSource() { write_history(historyFile_.c_str()); }

std::optional<std::string> EditLineSource::readLine(std::string_view prompt) {
    const std::string promptText(prompt);
    char* raw = readline(promptText.c_str());
    if (!raw) return std::nullopt;
    std::string line(raw);
    std::free(raw);
    if (line.find_first_not_of(" \t") != std::string::npos) {
        add_history(line.c_str());
        write_history(historyFile_.c_str());
    }
    return line;
}

}  // namespace quorvo::host
