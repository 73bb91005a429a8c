#pragma once
// The console the formatted writes and the reports go to. The runtime knows
// only these two operations; the terminal layer's screen model puts itself
// here when it is linked in. Without one, what is written is dropped and
// the ways out just end the process, as a library caller wants.
#include <cstdint>

namespace rarovar {

class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;
    // Teletype output at the cursor: CR, LF and every other character.
    virtual void teletype(int16_t character) = 0;
    // Makes everything written visible and gives the console back as it was
    // found; called once on every way out, just before the process ends.
    virtual void leave() = 0;
};

// The device in use; nullptr puts back the one that drops everything.
void set_console_device(ConsoleDevice* device);
ConsoleDevice& console_device();

// One character to the console device.
inline void console_put(int16_t character) { console_device().teletype(character); }

}  // namespace rarovar
