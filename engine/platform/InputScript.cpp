/*
 * Turns the text of an input script into a list of commands ordered by frame, or into a single
 * error that names the file and line. LoadInputScript reads the file and passes its text to
 * ParseInputScript, which strips comments and blank lines and gives each remaining line to
 * ParseLine. Parsing works on views into the caller's text, and what a command keeps is copied
 * into it, so the text may go away afterwards. The first bad line ends the parse and no commands
 * are returned, so a script never runs in part.
 */
#include "engine/platform/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "engine/platform/Excerpt.h"

namespace engine {
namespace {

using Kind = ScriptCommand::Kind;

struct CommandInfo {
    const char* name;
    Kind kind;
};

// ParseLine searches this table by name and ScriptCommandName by kind, so a new kind needs a row
// here as well as a case in ParseLine.
constexpr CommandInfo kCommands[] = {
    {"press", Kind::Press},   {"release", Kind::Release}, {"key", Kind::Key},
    {"gyro", Kind::Gyro},     {"button", Kind::Button},   {"toggle", Kind::Toggle},
    {"dump", Kind::Dump},     {"screenshot", Kind::Screenshot}, {"state", Kind::State},
    {"layout", Kind::Layout}, {"quit", Kind::Quit},
};

// These spellings are stored in ScriptCommand::arg and matched again by KeyFromName in
// ScriptPlayer.cpp. A name added only here would parse but press nothing.
constexpr const char* kKeys[] = {"LEFT", "RIGHT", "UP", "DOWN", "ESCAPE"};

// Newline is absent because lines are already split when this runs. Counting '\r' as space lets
// files with Windows line ends parse.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Splits off the first word; `rest` keeps what follows, untrimmed on the right.
std::string_view NextWord(std::string_view& rest) {
    // Trimming before and after the split leaves `rest` without space at either end: " 10 press
    // 0.5 0.5 " gives the word "10" and the rest "press 0.5 0.5". When nothing is left, the word
    // is empty.
    rest = Trim(rest);
    size_t end = 0;
    while (end < rest.size() && !IsSpace(rest[end])) ++end;
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    rest = Trim(rest);
    return word;
}

// `rest` is taken by value, so the caller's view is not consumed. The words point into the script
// text and must not outlive it.
std::vector<std::string_view> Words(std::string_view rest) {
    std::vector<std::string_view> words;
    while (!(rest = Trim(rest)).empty()) words.push_back(NextWord(rest));
    return words;
}

std::string Quote(std::string_view s) { return QuoteExcerpt(s); }

// A coordinate or rate; an error message when it is not a finite number.
std::optional<std::string> ParseFloat(std::string_view word, const char* what, float& out) {
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, out);
    // from_chars accepts "nan" and "inf", so both need their own checks. Requiring `ptr == end`
    // rejects a number with a tail, such as "0.5x".
    if (ec == std::errc() && ptr == end && std::isnan(out)) return std::string(what) + " is NaN";
    if (ec != std::errc() || ptr != end || !std::isfinite(out)) {
        return std::string(what) + " " + Quote(word) + " is not a finite number";
    }
    return std::nullopt;
}

// Parses one line that has a command; returns an error message, or fills `cmd`.
std::optional<std::string> ParseLine(std::string_view line, ScriptCommand& cmd) {
    std::string_view rest = line;
    const std::string_view frameWord = NextWord(rest);
    {
        const char* end = frameWord.data() + frameWord.size();
        // Parsing into a wider type than the int that is stored lets 3000000000 be read and then
        // refused as too large, instead of wrapping. A number too long even for long long is
        // caught by result_out_of_range.
        long long frame = 0;
        const auto [ptr, ec] = std::from_chars(frameWord.data(), end, frame);
        if (ec == std::errc() && ptr == end && frame < 0) return "negative frame " + Quote(frameWord);
        if (ec == std::errc::result_out_of_range && ptr == end) return "frame " + Quote(frameWord) + " is too large";
        if (ec != std::errc() || ptr != end) {
            return "the line must start with a frame number, not " + Quote(frameWord);
        }
        if (frame > 2147483647LL) return "frame " + Quote(frameWord) + " is too large";
        cmd.frame = static_cast<int>(frame);
    }
    const std::string_view name = NextWord(rest);
    if (name.empty()) return std::string("missing command after the frame number");
    const CommandInfo* info = nullptr;
    for (const CommandInfo& c : kCommands) {
        if (name == c.name) info = &c;
    }
    if (info == nullptr) return "unknown command " + Quote(name);
    cmd.kind = info->kind;
    const std::string command = info->name;

    switch (cmd.kind) {
        case Kind::Release:
        case Kind::Dump:
        case Kind::State:
        case Kind::Layout:
        case Kind::Quit:
            if (!rest.empty()) return command + " takes no argument, got " + Quote(rest);
            return std::nullopt;
        case Kind::Button:
        case Kind::Toggle:
        case Kind::Screenshot:
            if (rest.empty()) {
                return command + (cmd.kind == Kind::Screenshot ? " needs a file name" : " needs a name");
            }
            // The whole rest of the line is the argument, inner spaces included: "button New Game"
            // looks for "New Game".
            cmd.arg = std::string(rest);
            return std::nullopt;
        case Kind::Key: {
            const auto words = Words(rest);
            if (words.empty()) return std::string("key needs one of LEFT, RIGHT, UP, DOWN, ESCAPE");
            if (words.size() > 1) return "key takes one key, got extra " + Quote(words[1]);
            for (const char* k : kKeys) {
                if (words[0] == k) {
                    cmd.arg = k;
                    return std::nullopt;
                }
            }
            return "unknown key " + Quote(words[0]) + " (LEFT, RIGHT, UP, DOWN or ESCAPE)";
        }
        case Kind::Press: {
            const auto words = Words(rest);
            if (words.empty()) return std::nullopt;  // the centre of the screen
            if (words.size() == 1) return std::string("press needs both X and Y, or neither");
            if (words.size() > 2) return "press takes X and Y only, got extra " + Quote(words[2]);
            if (auto e = ParseFloat(words[0], "X", cmd.x)) return e;
            if (auto e = ParseFloat(words[1], "Y", cmd.y)) return e;
            // The range is tested after both numbers are known to be finite. The edges 0 and 1 are
            // allowed.
            if (cmd.x < 0 || cmd.x > 1) return "X " + Quote(words[0]) + " is outside 0..1";
            if (cmd.y < 0 || cmd.y > 1) return "Y " + Quote(words[1]) + " is outside 0..1";
            return std::nullopt;
        }
        case Kind::Gyro: {
            // Rates have no range limit; they need only be finite, and negative ones turn the
            // other way.
            const auto words = Words(rest);
            if (words.size() < 3) return std::string("gyro needs three rates X Y Z (rad/s)");
            if (words.size() > 3) return "gyro takes three rates only, got extra " + Quote(words[3]);
            if (auto e = ParseFloat(words[0], "X", cmd.x)) return e;
            if (auto e = ParseFloat(words[1], "Y", cmd.y)) return e;
            if (auto e = ParseFloat(words[2], "Z", cmd.z)) return e;
            return std::nullopt;
        }
    }
    // Every current kind returns inside the switch, so this is reached only if a kind is added
    // without a case.
    return std::string("unknown command ") + Quote(name);
}

}  // namespace

ScriptParseResult ParseInputScript(std::string_view text, const std::string& fileName) {
    ScriptParseResult result;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 mark from some editors
    int lineNumber = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line seen in an editor.
        ++lineNumber;
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The last line may lack a newline; then all remaining text is removed and the loop ends.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // A '#' anywhere starts the comment, even inside a name: "button A#1" asks for the button
        // "A".
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        ScriptCommand cmd;
        cmd.line = lineNumber;
        std::optional<std::string> error;
        if (line.find('\0') != std::string_view::npos) {
            error = "the line holds a NUL byte";
        } else {
            error = ParseLine(line, cmd);
        }
        if (error) {
            // A fresh result drops the commands gathered so far and keeps `ok` false.
            ScriptParseResult failed;
            failed.error = fileName + ":" + std::to_string(lineNumber) + ": " + *error;
            return failed;
        }
        result.commands.push_back(std::move(cmd));
    }
    // ScriptPlayer walks the list forward and needs it ordered by frame. The sort is stable so
    // that commands of one frame keep their script order: frames 5, 2, 5 become 2, 5, 5, with the
    // two 5s as written.
    std::stable_sort(result.commands.begin(), result.commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
    result.ok = true;
    return result;
}

ScriptParseResult LoadInputScript(const std::string& path) {
    std::error_code ec;
    // Tested first because opening a directory as a stream can succeed on some systems. A missing
    // path gives false here and is reported by the open below.
    if (std::filesystem::is_directory(path, ec)) {
        ScriptParseResult result;
        result.error = "tiltball: cannot read input script '" + path + "': it is a directory";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScriptParseResult result;
        result.error = "tiltball: cannot read input script '" + path + "': " + std::strerror(errno);
        return result;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        ScriptParseResult result;
        result.error = "tiltball: cannot read input script '" + path + "'";
        return result;
    }
    return ParseInputScript(text, path);
}

bool ScriptHasGyro(const std::vector<ScriptCommand>& commands) {
    return std::any_of(commands.begin(), commands.end(),
                       [](const ScriptCommand& c) { return c.kind == Kind::Gyro; });
}

const char* ScriptCommandName(ScriptCommand::Kind kind) {
    for (const CommandInfo& c : kCommands) {
        if (c.kind == kind) return c.name;
    }
    return "?";
}

}  // namespace engine
