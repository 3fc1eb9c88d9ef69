/*
 * Sends console lines to one process-wide sink, or to stderr when none is set. print() and log()
 * both build a Line and hand it to write(), which looks up the sink at the moment of the call.
 * Capture swaps in a sink that stores lines in itself and puts the previous one back when
 * destroyed, so captures have to nest.
 */
#include "platform/core/Console.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>

namespace platform::console {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Sink& currentSink() {
    static Sink sink;
    return sink;
}

void defaultSink(const Line& line) {
    std::string out;
    if (line.level == Level::print) {
        out = line.text;
    } else if (line.subsystem.empty()) {
        out = fmt::format("[{}] {}", name(line.level), line.text);
    } else {
        // An error "boom" from subsystem "Sub", category "cat" becomes "[error] [Sub:cat] boom";
        // an empty category drops the colon as well.
        out = fmt::format("[{}] [{}{}{}] {}", name(line.level), line.subsystem,
                          line.category.empty() ? "" : ":", line.category, line.text);
    }
    out.push_back('\n');
    // The newline is already in the buffer, so a single call writes the whole line.
    std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace

std::string_view name(Level level) noexcept {
    switch (level) {
        case Level::print: return "print";
        case Level::debug: return "debug";
        case Level::info: return "info";
        case Level::error: return "error";
        case Level::fault: return "fault";
    }
    return "print";
}

Sink setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    // The slot is in a moved-from state until the next line assigns it, so both steps belong under
    // one lock.
    auto previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void write(Line line) {
    Sink sink;
    {
        std::lock_guard lock(sinkMutex());
        // Copied so that the sink runs unlocked; one that calls setSink() would otherwise
        // deadlock.
        sink = currentSink();
    }
    if (sink) {
        sink(line);
    } else {
        defaultSink(line);
    }
}

void print(std::string_view text) { write(Line{Level::print, {}, {}, std::string(text)}); }

void log(Level level, std::string_view text, std::string_view subsystem, std::string_view category) {
    write(Line{level, std::string(subsystem), std::string(category), std::string(text)});
}

Capture::Capture() {
    // The sink keeps this object's address, so a Capture must stay in place while installed.
    previous_ = setSink([this](const Line& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    });
}

Capture::~Capture() { setSink(std::move(previous_)); }

std::vector<Line> Capture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> Capture::texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const auto& l : lines_) out.push_back(l.text);
    return out;
}

bool Capture::contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.text.find(fragment) != std::string::npos;
    });
}

void Capture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace platform::console
