// The console device in use, and the one that drops everything.
#include "runtime/console_device.h"

namespace rarovar {

namespace {

class NoConsole final : public ConsoleDevice {
public:
    void teletype(int16_t) override {}
    void leave() override {}
};

NoConsole no_console;
ConsoleDevice* current = &no_console;

}  // namespace

void set_console_device(ConsoleDevice* device) { current = device != nullptr ? device : &no_console; }

ConsoleDevice& console_device() { return *current; }

}  // namespace rarovar
