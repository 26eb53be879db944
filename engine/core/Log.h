#pragma once
// The engine log: one line per call, exactly the text given, to stderr, to an optional file
// and to any number of sinks (tests capture lines through a sink).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Debug {
public:
    using Sink = std::function<void(const std::string&)>;

    static void Log(std::string_view line);
    // Also writes every line to `path` (truncated at open). Returns false when it cannot be opened.
    static bool SetLogFile(const std::string& path);
    // Lines are no longer copied to stderr (tests keep their output short with this).
    static void SetStderrEnabled(bool enabled);
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
};

// Captures every log line while it lives; for tests and tools.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }
    int Count(std::string_view line) const;
    bool Contains(std::string_view line) const { return Count(line) > 0; }
    // Lines that start with `prefix`.
    std::vector<std::string> StartingWith(std::string_view prefix) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    int id_;
};

}  // namespace engine
