#include "EditLineSource.hpp"

#include "Termination.hpp"

#include <dlfcn.h>
#include <langinfo.h>
#include <editline/readline.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <fstream>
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
    decltype(&::rl_getc_function) getcFunction = nullptr;
    decltype(&::rl_catch_signals) catchSignals = nullptr;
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
                        resolve(e.attemptedCompletionOver, "rl_attempted_completion_over") &&
                        resolve(e.getcFunction, "rl_getc_function") && resolve(e.catchSignals, "rl_catch_signals");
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

// Ctrl-C while a line is read: the signal handler only notes it, and the
// character reader turns it into the end of the line (after moving to its
// end and showing "^C"), so the editor leaves its line and the terminal as
// after Enter.
volatile std::sig_atomic_t interruptNoted = 0;
void noteInterrupt(int) { interruptNoted = 1; }

// What the reader hands the editor after an interrupt: end of line (Ctrl-E),
// then the line feed.
enum class AfterInterrupt { nothing, lineFeed };
AfterInterrupt afterInterrupt = AfterInterrupt::nothing;
bool lineInterrupted = false;

constexpr int kEndOfLine = 0x05;  // Ctrl-E

// One byte of standard input, or EOF; waits in poll() so that a Ctrl-C ends
// the wait whatever the signal's restart flag.
int readByte(std::FILE* in) {
    const int fd = in ? ::fileno(in) : STDIN_FILENO;
    for (;;) {
        if (terminationSignal != 0) return EOF;  // the host is asked to end
        if (afterInterrupt == AfterInterrupt::lineFeed) {
            afterInterrupt = AfterInterrupt::nothing;
            std::fputs("^C", stdout);
            std::fflush(stdout);
            return '\n';
        }
        if (interruptNoted) {
            interruptNoted = 0;
            lineInterrupted = true;
            afterInterrupt = AfterInterrupt::lineFeed;
            return kEndOfLine;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return EOF;
        }
        unsigned char c = 0;
        const auto n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return EOF;
        return c;
    }
}

constexpr int kReplacementCharacter = 0xFFFD;

// One character for the editor, which takes a character (not a byte) from
// its reader: a UTF-8 sequence read whole and given as its code point; a
// malformed one is the replacement character.
int readCharacter(std::FILE* in) {
    const int first = readByte(in);
    if (first == EOF || first < 0x80) return first;
    const int length = (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 0;
    if (length == 0) return kReplacementCharacter;
    int point = first & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const int next = readByte(in);
        if (next == EOF) return EOF;
        if ((next & 0xC0) != 0x80) return kReplacementCharacter;
        point = (point << 6) | (next & 0x3F);
    }
    return point;
}

// The editor reads and writes text in the character encoding of LC_CTYPE:
// the terminal's when it is UTF-8, else UTF-8 all the same (the C locale
// would take every byte above 127 for a character of its own).
void useUTF8Characters() {
    const char* set = std::setlocale(LC_CTYPE, "");
    const std::string codeset = set ? ::nl_langinfo(CODESET) : "";
    if (codeset != "UTF-8" && !std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

// Ctrl-C is noted, not fatal, while a line is read; the previous handling
// comes back afterwards, so a Ctrl-C during a command still stops the host.
class InterruptsNoted {
public:
    InterruptsNoted() {
        interruptNoted = 0;
        struct sigaction noted {};
        noted.sa_handler = noteInterrupt;
        sigemptyset(&noted.sa_mask);
        noted.sa_flags = 0;  // no restart: the wait for input ends
        ::sigaction(SIGINT, &noted, &previous_);
    }
    ~InterruptsNoted() { ::sigaction(SIGINT, &previous_, nullptr); }
    InterruptsNoted(const InterruptsNoted&) = delete;
    InterruptsNoted& operator=(const InterruptsNoted&) = delete;

private:
    struct sigaction previous_ {};
};

// A line of the history file as typed: the editor writes each with its
// spaces, tabs and backslashes as octal escapes ("keys\040257670"); other
// escapes are left as they are, which keeps a command's name readable.
std::string historyLineText(std::string_view stored) {
    std::string text;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto octal = [&](std::size_t at) { return at < stored.size() && stored[at] >= '0' && stored[at] <= '7'; };
        if (stored[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            text += static_cast<char>((stored[i + 1] - '0') * 64 + (stored[i + 2] - '0') * 8 + (stored[i + 3] - '0'));
            i += 3;
        } else if (stored[i] == '\\' && i + 1 < stored.size() && stored[i + 1] == '\\') {
            text += '\\';
            ++i;
        } else {
            text += stored[i];
        }
    }
    return text;
}

// Rewrites the history file without the lines that carry a code or a token
// (kept by a host that wrote them all), before the editor reads it.
void dropSecretLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    std::string kept, line;
    bool dropped = false;
    while (std::getline(in, line)) {
        if (CommandInterpreter::keptInHistory(historyLineText(line))) {
            kept += line + "\n";
        } else {
            dropped = true;
        }
    }
    in.close();
    if (!dropped) return;
    const auto fresh = std::filesystem::path(file) += ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out << kept;
        if (!out.flush()) return;
    }
    std::error_code ec;
    std::filesystem::rename(fresh, file, ec);
}

}  // namespace

EditLineSource::EditLineSource(std::filesystem::path historyFile) : historyFile_(std::move(historyFile)) {
    useUTF8Characters();
    const EditLine* e = editLine();
    if (!e) {
        std::cerr << "quorvo: line editing is not available (" QUORVO_LIBEDIT_SONAME " cannot be loaded)\n";
        return;
    }
    *e->readlineName = "quorvo";
    *e->catchSignals = 0;  // Ctrl-C is ours (readByte), not the editor's
    *e->getcFunction = readCharacter;
    *e->attemptedCompletionFunction = completeLine;
    e->usingHistory();
    e->stifleHistory(kHistoryLength);
    dropSecretLines(historyFile_);
    e->readHistory(historyFile_.c_str());
}

EditLineSource::~EditLineSource() {
    if (const EditLine* e = editLine()) e->writeHistory(historyFile_.c_str());
}

std::optional<std::string> EditLineSource::readLine(std::string_view prompt) {
    // Ctrl-C drops the line being typed and asks again; at an empty prompt it
    // leaves, as Ctrl-D does. Either way the terminal is left on a new line.
    InterruptsNoted interrupts;
    const EditLine* e = editLine();
    const std::string promptText(prompt);
    for (;;) {
        lineInterrupted = false;
        afterInterrupt = AfterInterrupt::nothing;
        std::optional<std::string> line;
        if (e) {
            char* raw = e->readline(promptText.c_str());
            if (raw) {
                line.emplace(raw);
                std::free(raw);
            }
        } else {
            line = plainLine(promptText);
        }
        if (!line) {
            std::cout << "\n" << std::flush;
            return std::nullopt;
        }
        if (lineInterrupted) {
            if (line->find_first_not_of(" \t") == std::string::npos) return std::nullopt;
            continue;
        }
        if (e && line->find_first_not_of(" \t") != std::string::npos && CommandInterpreter::keptInHistory(*line)) {
            e->addHistory(line->c_str());
            e->writeHistory(historyFile_.c_str());
        }
        return line;
    }
}

// Without the editor: the terminal's own line editing, read a byte at a
// time through the same reader. The terminal drops the typed text at Ctrl-C,
// so the line reads as empty: a Ctrl-C asks again and a second one in a row
// leaves.
std::optional<std::string> EditLineSource::plainLine(const std::string& prompt) {
    std::cout << prompt << std::flush;
    std::string line;
    for (;;) {
        const int c = readByte(stdin);
        if (c == EOF) return line.empty() ? std::nullopt : std::optional(line);
        if (lineInterrupted) {
            afterInterrupt = AfterInterrupt::nothing;
            std::cout << "\n" << std::flush;
            if (plainInterruptedBefore_) return std::string();
            plainInterruptedBefore_ = true;
            lineInterrupted = false;
            line.clear();
            std::cout << prompt << std::flush;
            continue;
        }
        if (c == '\n') {
            plainInterruptedBefore_ = false;
            return line;
        }
        line += static_cast<char>(c);
    }
}

}  // namespace quorvo::host
