// The back end in use, and the headless back end the tests drive.
#include "terminal/backend.h"
#include "terminal/headless.h"

namespace rarovar {

namespace {
HeadlessBackend default_backend;
ConsoleBackend* current = &default_backend;
}  // namespace

void set_backend(ConsoleBackend* backend) { current = backend != nullptr ? backend : &default_backend; }

ConsoleBackend& backend() { return *current; }

HeadlessBackend::HeadlessBackend(std::string_view script) : script_(script) {}

int HeadlessBackend::read_byte() {
    if (pos_ >= script_.size()) return -1;
    return static_cast<uint8_t>(script_[pos_++]);
}

void HeadlessBackend::line_starting() {
    if (before_line != nullptr) before_line(context, lines_read_);
    ++lines_read_;
}

}  // namespace rarovar
