/*
 * Turns typed text into the numbers a model takes, or throws a ValueError carrying the option's
 * name. The readers here parse first and then check the range, except for the HAAT, whose parsing,
 * unit and limits are all handed to height_value. The refusals print the same constants the checks
 * use, so changing a limit changes its message too.
 */
#include "propagation/station_values.h"

#include <cmath>
#include <string>

#include "engine/limits.h"
#include "engine/rarovar.h"
#include "inputs/text.h"

namespace rarovar::propagation {

using inputs::limit_text;
using inputs::number_value;
using inputs::quoted;
using inputs::trim;
using inputs::ValueError;

double erp_kw_value(std::string_view name, std::string_view text) {
    const double kw = number_value(name, text);
    if (!(kw > 0.0)) throw ValueError(name, "the ERP must be greater than 0 kW");
    if (kw < ERP_KW_MIN || kw > ERP_KW_MAX)
        throw ValueError(name, "outside " + limit_text(ERP_KW_MIN) + " to " + limit_text(ERP_KW_MAX) + " kW");
    return kw;
}

double erp_dbk_value(std::string_view name, std::string_view text) {
    const double dbk = number_value(name, text);
    // The limits are converted rather than the input, so the check and its message are both in
    // dBk, the unit typed.
    const double lo = dbk_from_kw(ERP_KW_MIN);
    const double hi = dbk_from_kw(ERP_KW_MAX);
    if (dbk < lo || dbk > hi) throw ValueError(name, "outside " + limit_text(lo) + " to " + limit_text(hi) + " dBk");
    return kw_from_dbk(dbk);
}

double haat_value(std::string_view name, std::string_view text, inputs::HeightUnit unit) {
    return inputs::height_value(name, text, HAAT_READ_M_MIN, HAAT_READ_M_MAX, unit);
}

int channel_value(std::string_view name, std::string_view text) {
    const double n = number_value(name, text);
    // The clamp comes before the cast because converting a double beyond int's range is undefined:
    // 1e12 becomes 1000, which is no channel, and is refused. A fraction such as 14.5 fails the
    // floor test instead of being cut to 14.
    if (n != std::floor(n) || !valid_channel(int(std::fmax(-1.0, std::fmin(n, 1000.0)))))
        throw ValueError(name, quoted(trim(text)) + " is not a TV channel " + std::to_string(TV_CHANNEL_FIRST) +
                                   " to " + std::to_string(TV_CHANNEL_LAST) + " or an FM channel " +
                                   std::to_string(FM_CHANNEL_FIRST) + " to " + std::to_string(FM_CHANNEL_LAST));
    return int(n);
}

int mhz_channel_value(std::string_view name, std::string_view text) {
    const double mhz = number_value(name, text);
    const auto channel = channel_for_mhz(mhz);
    if (!channel)
        throw ValueError(name, "no channel at " + inputs::shown(trim(text)) + " MHz (FM " + limit_text(FM_FIRST_MHZ) +
                                   " to " + limit_text(FM_LAST_MHZ) + " MHz in " + limit_text(FM_STEP_MHZ) +
                                   " MHz steps, or a TV channel's band)");
    return *channel;
}

}  // namespace rarovar::propagation
