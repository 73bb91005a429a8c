#pragma once
// Where keystrokes come from and where the screen model is shown.
#include <cstdint>

namespace rarovar {

class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;
    // The next input byte, or -1 at the end of input.
    virtual int read_byte() = 0;
    // Makes everything written to the screen model visible (called before
    // every keyboard wait).
    virtual void flush() = 0;
    // Gives the terminal back as it was found (called on every way out).
    virtual void restore() = 0;
    // Told by the line input that a new keyboard line begins (after the
    // flush). Does nothing unless a back end needs to know.
    virtual void line_starting() {}

    // Kept by the line input: the last line of this input ended with CR, so
    // an LF right after it belongs to the same line end (CR LF files).
    bool line_ended_by_cr = false;
};

// The back end in use. Until one is set, a headless back end with no input
// is used.
void set_backend(ConsoleBackend* backend);
ConsoleBackend& backend();

}  // namespace rarovar
