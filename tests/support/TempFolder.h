// A temporary folder per test, with helpers to write and read whole files in it. The one part of
// the support that needs GoogleTest: only the tests include it, never the fuzz targets.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "RunOutcome.h"

class TempFolder : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::path(testing::TempDir()) / "ravelind-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string PathOf(std::string_view name) const { return (folder_ / name).string(); }

    std::string Write(std::string_view name, std::string_view bytes) const {
        std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::string Read(const std::string& path) { return ReadWholeFile(path); }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    const std::filesystem::path& Folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
};
