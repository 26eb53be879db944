#pragma once
// Runs the built game binary and collects what it printed and how it ended.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "TempFolder.h"

struct GameRun {
    int status = -1;     // exit status
    std::string output;  // stdout and stderr together
    bool Has(const std::string& s) const { return output.find(s) != std::string::npos; }
};

inline std::string GameBinary() {
    // Appended, not added: GCC 12 at -O2 warns falsely (array-bounds) on some folders' lengths.
    std::string binary(TILT_BINARY_DIR);
    binary.append("/app/tiltball");
    return binary;
}

// `env`: extra VAR=value settings for this run, space separated.
inline GameRun RunGame(const std::string& args, const std::string& env = "") {
    GameRun r;
    std::string cmd = "ALSOFT_DRIVERS=null MESA_GLES_VERSION_OVERRIDE=3.0 " + env + " " + GameBinary() + " " + args +
                      " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A fresh folder for one test's saved data and scripts (see TempFolder.h).
inline TempFolder TempDir(const std::string& name) {
    return FreshTempFolder("tiltball-e2e-" + name + "-");
}

inline std::string WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p) << text;
    return p.string();
}
