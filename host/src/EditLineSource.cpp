#include "EditLineSource.hpp"

#include <dlfcn.h>
#include <editline/readline.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace quorvo::host {
namespace {

constexpr int kHistoryLength = 1000;

// libedit, opened only when a console at a terminal needs it: a script or
// piped input never pays for loading it and the terminal libraries it brings.
struct EditLine {
    decltype(&::readline) readline = nullptr;
    decltype(&::using_history) usingHistory = nullptr;
    decltype(&::stifle_history) stifleHistory = nullptr;
    decltype(&::read_history) readHistory = nullptr;
    decltype(&::write_history) writeHistory = nullptr;
    decltype(&::add_history) addHistory = nullptr;
    decltype(&::rl_completion_matches) completionMatches = nullptr;
    decltype(&::rl_readline_name) readlineName = nullptr;
    decltype(&::rl_attempted_completion_function) attemptedCompletionFunction = nullptr;
    decltype(&::rl_attempted_completion_over) attemptedCompletionOver = nullptr;
};

const EditLine* editLine() {
    static const EditLine* loaded = []() -> const EditLine* {
        void* handle = ::dlopen(QUORVO_LIBEDIT_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static EditLine e;
        auto resolve = [handle](auto& pointer, const char* name) {
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(::dlsym(handle, name));
            return pointer != nullptr;
        };
        const bool ok = resolve(e.readline, "readline") && resolve(e.usingHistory, "using_history") &&
                        resolve(e.stifleHistory, "stifle_history") && resolve(e.readHistory, "read_history") &&
                        resolve(e.writeHistory, "write_history") && resolve(e.addHistory, "add_history") &&
                        resolve(e.completionMatches, "rl_completion_matches") &&
                        resolve(e.readlineName, "rl_readline_name") &&
                        resolve(e.attemptedCompletionFunction, "rl_attempted_completion_function") &&
                        resolve(e.attemptedCompletionOver, "rl_attempted_completion_over");
        return ok ? &e : nullptr;
    }();
    return loaded;
}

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
    const EditLine* e = editLine();
    *e->attemptedCompletionOver = 1;  // no file names
    if (start != 0) return nullptr;
    return e->completionMatches(text, nextCommandName);
}

}  // namespace

EditLineSource::EditLineSource(std::filesystem::path historyFile) : historyFile_(std::move(historyFile)) {
    const EditLine* e = editLine();
    if (!e) {
        std::cerr << "quorvo: line editing is not available (" QUORVO_LIBEDIT_SONAME " cannot be loaded)\n";
        return;
    }
    *e->readlineName = "quorvo";
    *e->attemptedCompletionFunction = completeLine;
    e->usingHistory();
    e->stifleHistory(kHistoryLength);
    e->readHistory(historyFile_.c_str());
}

EditLineSource::~EditLineSource() {
    if (const EditLine* e = editLine()) e->writeHistory(historyFile_.c_str());
}

std::optional<std::string> EditLineSource::readLine(std::string_view prompt) {
    const EditLine* e = editLine();
    if (!e) {
        // Plain lines without editing.
        std::cout << prompt << std::flush;
        std::string line;
        if (!std::getline(std::cin, line)) return std::nullopt;
        return line;
    }
    const std::string promptText(prompt);
    char* raw = e->readline(promptText.c_str());
    if (!raw) return std::nullopt;
    std::string line(raw);
    std::free(raw);
    if (line.find_first_not_of(" \t") != std::string::npos) {
        e->addHistory(line.c_str());
        e->writeHistory(historyFile_.c_str());
    }
    return line;
}

}  // namespace quorvo::host
