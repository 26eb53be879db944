/*
 * Sends each log line to stderr, a file and the registered sinks, all held in one shared state.
 * LogCapture is such a sink, collecting lines between its construction and destruction.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>

namespace engine {
namespace {
struct LogState {
    std::FILE* file = nullptr;
    bool toStderr = true;
    int nextId = 1;
    // Ordered by id, and ids only go up, so sinks are called in the order they were added.
    std::map<int, Debug::Sink> sinks;
    ~LogState() {
        if (file) std::fclose(file);
    }
};
LogState& State() {
    static LogState s;
    return s;
}
}  // namespace

void Debug::Log(std::string_view line) {
    LogState& s = State();
    if (s.toStderr) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (s.file) {
        std::fwrite(line.data(), 1, line.size(), s.file);
        std::fputc('\n', s.file);
        // Flushed line by line, so the lines before a crash are still in the file.
        std::fflush(s.file);
    }
    if (!s.sinks.empty()) {
        // Sinks take a std::string, so the copy is made only when there is one to call.
        std::string text(line);
        for (auto& [id, sink] : s.sinks) sink(text);
    }
}

bool Debug::SetLogFile(const std::string& path) {
    LogState& s = State();
    // The old file is closed first; if the new one cannot be opened, file logging stays off.
    if (s.file) std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "w");
    return s.file != nullptr;
}

void Debug::SetStderrEnabled(bool enabled) { State().toStderr = enabled; }

int Debug::AddSink(Sink sink) {
    LogState& s = State();
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Debug::RemoveSink(int id) { State().sinks.erase(id); }

// The sink captures `this`, so it must be removed before the object goes away, and the class
// cannot be copied.
LogCapture::LogCapture() : id_(Debug::AddSink([this](const std::string& l) { lines_.push_back(l); })) {}
LogCapture::~LogCapture() { Debug::RemoveSink(id_); }

int LogCapture::Count(std::string_view line) const {
    int n = 0;
    for (const auto& l : lines_) n += (l == line);
    return n;
}

std::vector<std::string> LogCapture::StartingWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.starts_with(prefix)) out.push_back(l);
    return out;
}

}  // namespace engine
