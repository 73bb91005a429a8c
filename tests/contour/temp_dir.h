#pragma once
// The contour tests' fixture: a fresh directory for their files, and
// `rarovar contour` run in-process with its output caught.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../support/run_command.h"
#include "../support/temp_dir.h"

class TempDir : public test_support::TempDir {
protected:
    using Run = test_support::CommandRun;
    static Run run(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), "contour");
        return test_support::run_rarovar(std::move(args), input);
    }
};
