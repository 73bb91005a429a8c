#pragma once
// Runs the whole program on the headless back end with a script of typed
// lines, and keeps what the user saw before each line was read: the entry
// row, the cursor and the screen rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/program.h"
#include "runtime/report.h"
#include "terminal/headless.h"
#include "terminal/screen.h"
#include "tests/terminal/screen_text.h"

namespace rarovar {

inline bool screen_shows(std::string_view text) {
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        if (row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
}

// What stood on the screen when one keyboard line was about to be read.
struct Wait {
    std::string entry;  // row 23 without trailing blanks
    std::string line;   // row 23, all 80 columns
    int column;
    int row;
};

class ProgramRun : public ::testing::Test {
protected:
    void TearDown() override {
        set_backend(nullptr);
        set_exit_hook(nullptr);
    }

    // Runs the program until it ends; true when it ended by quitting (no
    // runtime report on the screen).
    bool run(std::string_view script) {
        waits.clear();
        backend_ = std::make_unique<HeadlessBackend>(script);
        backend_->context = this;
        backend_->before_line = [](void* self, int) {
            static_cast<ProgramRun*>(self)->waits.push_back(
                {row_trimmed(23), row_text(23), cursor_column(), cursor_row()});
        };
        set_backend(backend_.get());
        set_exit_hook([] { throw ProgramExit{}; });
        try {
            run_program();
        } catch (const ProgramExit&) {
        }
        return !screen_shows("RUNTIME ERROR");
    }

    // The entry rows shown before each line, in order.
    std::vector<std::string> prompts() const {
        std::vector<std::string> p;
        for (const Wait& w : waits) p.push_back(w.entry);
        return p;
    }

    std::vector<Wait> waits;

private:
    std::unique_ptr<HeadlessBackend> backend_;
};

// The parameters the program starts with, untouched.
inline void expect_starting_parameters() {
    const ProgramState& s = program_state();
    EXPECT_EQ(s.CURVE, 0);
    EXPECT_EQ(s.SWITCH, 1);
    EXPECT_EQ(s.CHANNEL, 265);
    EXPECT_FLOAT_EQ(s.ERP, 6.0f);
    EXPECT_FLOAT_EQ(s.HAAT, 100.0f);
    EXPECT_FLOAT_EQ(s.DISTANCE, 28.0f);
}

inline const std::string MENU = "ENTER <1>CURVE <2>FIND <3>CHAN <4>HAAT <5>POWER <6>DIST/FLD <Q>QUIT:";

}  // namespace rarovar
