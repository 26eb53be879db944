#pragma once
// A throw-away PostgreSQL cluster for the leaderboard service's tests: made in a fresh folder
// under the system's temp folder by server/local-db (socket only, no port to clash over),
// stopped and removed when the test program is done (kept on failure, for its log).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace boards_test {

inline std::string Shell(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + cmd);
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int st = pclose(p);
    if (status) *status = st;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class PgCluster {
public:
    PgCluster() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tiltball-pg-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temp folder");
        dir_ = tmpl;
        Run("init", " --fast");
        Start();
        conninfo_ = Shell(Script() + " conninfo " + dir_);
    }
    ~PgCluster() {
        Stop();
        const auto* unit = ::testing::UnitTest::GetInstance();
        if (unit && unit->failed_test_count() > 0) {
            std::fprintf(stderr, "PostgreSQL cluster kept in %s\n", dir_.c_str());
        } else {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    void Start() {
        Run("start");
        running_ = true;
    }
    void Stop() {
        if (!running_) return;
        Run("stop");
        running_ = false;
    }
    const std::string& conninfo() const { return conninfo_; }
    const std::string& dir() const { return dir_; }
    // Runs SQL through psql, returning its unaligned output.
    std::string Psql(const std::string& sql) const {
        return Shell("psql -X -q -A -t -v ON_ERROR_STOP=1 \"" + conninfo_ + "\" -c \"" + sql + "\" 2>&1");
    }

private:
    static std::string Script() { return std::string(TILT_SOURCE_DIR) + "/server/local-db"; }
    void Run(const char* cmd, const std::string& extra = "") {
        int st = 0;
        const std::string out = Shell(Script() + " " + cmd + " " + dir_ + extra + " 2>&1", &st);
        if (st != 0) throw std::runtime_error(std::string("local-db ") + cmd + " failed: " + out);
    }
    std::string dir_;
    std::string conninfo_;
    bool running_ = false;
};

}  // namespace boards_test
