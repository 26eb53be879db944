#pragma once
// A fresh folder under the temporary directory for one test's files. It goes when it goes out of
// scope in a test that has passed so far; after a failure it stays, and its path is printed, for
// a look at what the test left.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>

#include <gtest/gtest.h>

class TempFolder : public std::filesystem::path {
public:
    explicit TempFolder(std::filesystem::path p) : path(std::move(p)) {
        std::filesystem::remove_all(*this);
        std::filesystem::create_directories(*this);
    }
    TempFolder(TempFolder&& o) noexcept : path(std::move(o)) { o.clear(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    TempFolder& operator=(TempFolder&&) = delete;
    ~TempFolder() {
        if (empty()) return;
        if (::testing::Test::HasFailure()) {
            std::cerr << "kept for a look: " << string() << std::endl;
            return;
        }
        std::error_code ec;
        std::filesystem::remove_all(*this, ec);
    }
};

// "<temporary directory>/<prefix><this process>".
inline TempFolder FreshTempFolder(const std::string& prefix) {
    return TempFolder(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid())));
}
