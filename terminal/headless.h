#pragma once
// A back end with no terminal: the keyboard is a script of bytes (lines
// separated by '\n'), the screen is the model alone. Serves the tests.
#include <string>
#include <string_view>

#include "terminal/backend.h"

namespace rarovar {

class HeadlessBackend : public ConsoleBackend {
public:
    explicit HeadlessBackend(std::string_view script = {});
    int read_byte() override;
    void flush() override {}
    void restore() override {}

    // Called once before each keyboard line is read, with the number of lines
    // read so far. Lets a test check the screen after every line.
    void (*before_line)(void* context, int lines_read) = nullptr;
    void* context = nullptr;

    // Used by the line input to tell the back end a new line begins.
    void line_starting() override;

private:
    std::string script_;
    size_t pos_ = 0;
    int lines_read_ = 0;
};

}  // namespace rarovar
