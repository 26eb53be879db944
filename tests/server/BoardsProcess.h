#pragma once
// tiltball-boards as a process of its own on a free loopback port, for the tests that stop it,
// kill it or run the game against it.
#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace boards_test {

class BoardsProcess {
public:
    // Starts the service (flags added to --db and --port) and waits until it listens; `port` 0:
    // any free one.
    BoardsProcess(const std::string& conninfo, int port = 0, std::vector<std::string> extra = {}) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> args{TILT_BOARDS_PATH, "--db", conninfo, "--port", std::to_string(port), "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        // The first line says where it listens: "... http://127.0.0.1:PORT".
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            if (poll(&p, 1, 200) <= 0) continue;
            char c[256];
            const ssize_t n = read(out[0], c, sizeof c);
            if (n <= 0) break;
            line.append(c, static_cast<std::size_t>(n));
        }
        close(out[0]);
        const auto colon = line.rfind(':');
        if (line.find("listening") == std::string::npos || colon == std::string::npos) {
            Kill(SIGKILL);
            throw std::runtime_error("tiltball-boards did not start: " + line);
        }
        port_ = std::stoi(line.substr(colon + 1));
        // Listening comes first; the schema is brought up to date right after.
        httplib::Client cli("127.0.0.1", port_);
        while (std::chrono::steady_clock::now() < until) {
            auto r = cli.Get("/health");
            if (r && r->status == 200) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Kill(SIGKILL);
        throw std::runtime_error("tiltball-boards did not get its database ready");
    }
    ~BoardsProcess() { Kill(SIGTERM); }

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Sends `sig` and waits for the process to end.
    void Kill(int sig) {
        if (pid_ <= 0) return;
        kill(pid_, sig);
        int st = 0;
        waitpid(pid_, &st, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace boards_test
