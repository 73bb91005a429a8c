/*
 * Test fixture that makes a directory in SetUp, resolves every helper's names except read's
 * against it, and deletes the whole tree in TearDown.
 */
#pragma once
// A fresh directory for one test's files, removed afterwards, with the
// small file helpers the tests share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (std::filesystem::temp_directory_path() / "rarovar-test-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so t must be writable; dir_ is set only on success.
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir_ = t;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // An absolute name would replace dir_ in the join.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories((dir_ / name).parent_path());
        // The temporary stream closes at the semicolon, so the bytes are flushed before the path
        // is returned.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every name in the directory, temporaries included.
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) n.push_back(e.path().filename().string());
        // Directory iteration has no fixed order; sorting lets tests compare whole lists.
        std::sort(n.begin(), n.end());
        return n;
    }

    std::filesystem::path dir_;
};

}  // namespace test_support
