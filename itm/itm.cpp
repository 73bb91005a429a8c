// The two ways into the model: each input checked, then the preparatory
// steps, lrprop for the reference attenuation and avar for the
// percentages asked.
#include "itm/itm.h"

#include <cmath>
#include <sstream>

#include "itm/steps.h"

namespace rarovar::itm {

namespace {

using detail::Prop;
using detail::Propa;

// Joins the pieces with single spaces, so a transmitter height of 0.2 gives "transmitter height
// 0.2 m is outside 0.5 to 3000 m". It never returns, so code after a check can rely on the value
// having passed.
[[noreturn]] void refuse(InputFault fault, const std::string& what, double value, const std::string& rule) {
    std::ostringstream text;
    text << what << ' ' << value << ' ' << rule;
    throw InputError(fault, text.str());
}

void check_height(InputFault fault, const char* what, double h) {
    // The range is tested in the positive and then negated, so that NaN, which fails both
    // comparisons, is refused too.
    if (!(h >= 0.5 && h <= 3000.0)) refuse(fault, what, h, "m is outside 0.5 to 3000 m");
}

void check_percent(InputFault fault, const char* what, double p) {
    if (!(p > 0.0 && p < 100.0)) refuse(fault, what, p, "% is not strictly between 0 and 100");
}

// Stops at the first fault, so the order here decides which one is reported when several inputs
// are wrong. Both entry points call it before any model step.
void check(const Parameters& p, double h_tx_m, double h_rx_m) {
    if (!(p.frequency_mhz >= 20.0 && p.frequency_mhz <= 20000.0))
        refuse(InputFault::Frequency, "frequency", p.frequency_mhz, "MHz is outside 20 to 20000 MHz");
    check_height(InputFault::TxHeight, "transmitter height", h_tx_m);
    check_height(InputFault::RxHeight, "receiver height", h_rx_m);
    // An enum can hold a number outside its enumerators, and avar uses this one less one as an
    // index into tables of seven entries.
    const int climate = static_cast<int>(p.climate);
    if (climate < 1 || climate > 7) refuse(InputFault::Climate, "climate", climate, "is not 1 to 7");
    if (!(p.n0 >= 250.0 && p.n0 <= 400.0))
        refuse(InputFault::Refractivity, "surface refractivity", p.n0, "N-units is outside 250 to 400");
    const int pol = static_cast<int>(p.polarization);
    if (pol != 0 && pol != 1)
        refuse(InputFault::Polarization, "polarization", pol, "is neither 0 (horizontal) nor 1 (vertical)");
    if (!(p.epsilon >= 1.0 && std::isfinite(p.epsilon)))
        refuse(InputFault::Permittivity, "relative permittivity", p.epsilon, "is below 1");
    // A conductivity above 0 keeps the surface impedance from vanishing: with a permittivity of
    // exactly 1 and no conductivity it would be 0, and adiff divides by its magnitude.
    if (!(p.sigma > 0.0 && std::isfinite(p.sigma)))
        refuse(InputFault::Conductivity, "conductivity", p.sigma, "S/m is not above 0");
    // avar takes the mode apart by subtraction: 20 or more drops the situation's own spread, a
    // further 10 drops the location spread, and the remainder 0 to 3 picks how the deviates
    // combine. So 32 means both drops with mode 2.
    if (!valid_mdvar(p.mdvar))
        refuse(InputFault::Mdvar, "mode of variability", p.mdvar, "is not 0 to 3, plus 10, 20 or 30");
    // The ends are excluded because the normal deviate of 0 or 100 percent is infinite.
    check_percent(InputFault::TimePercent, "time", p.time);
    check_percent(InputFault::LocationPercent, "location", p.location);
    check_percent(InputFault::SituationPercent, "situation", p.situation);
}

// Uses the same boundaries as lrprop, where a distance equal to either limit counts as
// diffraction. The line-of-sight test must come first, because lrprop does not compute dx on such
// a path.
Mode mode_of(const Prop& prop, const Propa& propa) {
    if (prop.dist < propa.dlsa) return Mode::LineOfSight;
    if (prop.dist > propa.dx) return Mode::Troposcatter;
    return Mode::Diffraction;
}

// Needs a Prop and Propa that lrprop has already filled, since avar starts from the reference
// attenuation and also reads the distance, delta h and effective heights.
Result finish(Prop& prop, const Propa& propa, const Parameters& p) {
    Result result;
    // qerfi gives the upper-tail deviate: 50 percent is about 0 and 90 percent about -1.28. avar
    // subtracts the deviates times their spreads, so asking for a higher percentage raises the
    // loss.
    const double avarv = detail::avar(detail::qerfi(p.time / 100.0), detail::qerfi(p.location / 100.0),
                                      detail::qerfi(p.situation / 100.0), static_cast<int>(p.climate), p.mdvar, prop);
    // The constant belongs to MHz and km, hence the division by 1000. At 100 MHz and 10 km this is
    // 32.45 + 40 + 20 = 92.45 dB.
    result.free_space_db = 32.45 + 20.0 * std::log10(p.frequency_mhz) + 20.0 * std::log10(prop.dist / 1000.0);
    result.loss_db = result.free_space_db + avarv;
    result.mode = mode_of(prop, propa);
    // Copied after the call to avar, which can still add the extreme-variability bit.
    result.warnings = prop.kwx;
    Intermediate& i = result.intermediate;
    for (int j = 0; j < 2; ++j) {
        i.theta_hzn_rad[j] = prop.the[j];
        i.d_hzn_m[j] = prop.dl[j];
        i.h_e_m[j] = prop.he[j];
    }
    i.n_s = prop.ens;
    i.gamma_e = prop.gme;
    i.delta_h_m = prop.dh;
    i.d_m = prop.dist;
    i.d_lsa_m = propa.dlsa;
    i.d_x_m = propa.dx;
    i.a_ref_db = prop.aref;
    // This already contains the reference attenuation, so adding a_ref_db to it would count that
    // part twice.
    i.variability_db = avarv;
    return result;
}

}  // namespace

std::string_view mode_name(Mode mode) {
    switch (mode) {
    case Mode::LineOfSight: return "line_of_sight";
    case Mode::Diffraction: return "diffraction";
    case Mode::Troposcatter: return "troposcatter";
    }
    return "unknown";
}

namespace {

// An entry's position in the table is its bit number. The views point at string literals, so those
// handed to callers stay valid for the whole run.
struct WarningText {
    std::string_view name;
    std::string_view meaning;
};

// In the order of the bits, from the lowest.
constexpr WarningText WARNINGS[] = {
    {"tx_height", "the transmitting antenna is below 1 m or above 1000 m"},
    {"rx_height", "the receiving antenna is below 1 m or above 1000 m"},
    {"frequency", "the frequency is outside 40 MHz to 10 GHz"},
    {"path_over_1000_km", "the path is longer than 1000 km"},
    {"path_over_2000_km", "the path is longer than 2000 km, beyond the model's range"},
    {"path_short_for_heights", "the path is short for the difference of the antenna heights"},
    {"path_under_1_km", "the path is shorter than 1 km, below the model's range"},
    {"tx_horizon_angle", "the transmitter's horizon angle is beyond 0.2 rad"},
    {"rx_horizon_angle", "the receiver's horizon angle is beyond 0.2 rad"},
    {"tx_horizon_near", "the transmitter's horizon is nearer than a tenth of its smooth-earth horizon"},
    {"rx_horizon_near", "the receiver's horizon is nearer than a tenth of its smooth-earth horizon"},
    {"tx_horizon_far", "the transmitter's horizon is beyond three times its smooth-earth horizon"},
    {"rx_horizon_far", "the receiver's horizon is beyond three times its smooth-earth horizon"},
    {"extreme_variability", "a percentage is beyond about 0.1 or 99.9"},
    {"surface_refractivity", "the surface refractivity at the path's height is outside 250 to 400 N-units"},
    {"ground_impedance", "the ground constants give a surface impedance the model does not expect"},
};

}  // namespace

// Names come out from the lowest bit up: 5 (bits 0 and 2) gives tx_height and frequency. Zero
// gives an empty list, and bits past the table's end are ignored.
std::vector<std::string_view> warning_names(uint32_t bits) {
    std::vector<std::string_view> out;
    for (size_t b = 0; b < std::size(WARNINGS); ++b)
        if (bits & (1u << b)) out.push_back(WARNINGS[b].name);
    return out;
}

// Matches one exact bit, so a combined mask, zero or an unknown bit gives an empty view. Callers
// must split a mask first.
std::string_view warning_meaning(uint32_t bit) {
    for (size_t b = 0; b < std::size(WARNINGS); ++b)
        if (bit == (1u << b)) return WARNINGS[b].meaning;
    return "";
}

// Field strength in dB above 1 uV/m from power, loss and frequency, where the power is relative to
// a dipole. With 1 kW, 92.45 dB and 100 MHz it is 32.15 - 92.45 + 40 + 107.2 = 86.9. Power and
// frequency must be above 0 for the logarithms and are not checked here.
double field_dbu(double erp_kw, double loss_db, double frequency_mhz) {
    // The dipole's gain over an isotropic antenna.
    constexpr double dipole_gain_db = 2.15;
    const double eirp_dbw = 10.0 * std::log10(erp_kw * 1000.0) + dipole_gain_db;
    return eirp_dbw - loss_db + 20.0 * std::log10(frequency_mhz) + 107.2;
}

Result point_to_point(std::span<const double> elevations_m, double step_m, double h_tx_m, double h_rx_m,
                      const Parameters& parameters) {
    check(parameters, h_tx_m, h_rx_m);
    // Three points make two intervals. The message counts intervals, and the empty case is handled
    // apart because size() - 1 would wrap round in unsigned arithmetic.
    if (elevations_m.size() < 3)
        refuse(InputFault::ProfileIntervals, "profile has",
               static_cast<double>(elevations_m.empty() ? 0 : elevations_m.size() - 1),
               "intervals, fewer than the 2 the model needs");
    if (!(step_m > 0.0 && std::isfinite(step_m)))
        refuse(InputFault::ProfileStep, "profile spacing", step_m, "m is not a positive number");
    // A single NaN or infinity would spread through the mean height and the fitted lines into the
    // result.
    for (size_t k = 0; k < elevations_m.size(); ++k)
        if (!std::isfinite(elevations_m[k]))
            refuse(InputFault::ProfileElevation, "profile elevation at point", static_cast<double>(k),
                   "is not a number");

    // The refractivity is taken at the path's mean height, its ends (a
    // tenth of the points at each) left out.
    const auto np = static_cast<int>(elevations_m.size()) - 1;
    // Truncated, so a profile of fewer than 10 intervals leaves nothing out. With 100 intervals it
    // is 10: the sum runs over points 10 to 90, and the divisor is 100 - 20 + 1 = 81.
    const int p10 = static_cast<int>(0.1 * np);
    double zsys = 0.0;
    for (int i = p10; i <= np - p10; ++i) zsys += elevations_m[static_cast<size_t>(i)];
    zsys /= (np - p10 * 2 + 1);

    // Fresh for each call, because the steps pass their results on through these two and warning
    // bits only accumulate.
    Prop prop;
    Propa propa;
    prop.hg[0] = h_tx_m;
    prop.hg[1] = h_rx_m;
    // Must precede qlrpfl, which needs the earth's curvature for the horizons and the wave number
    // and ground impedance for the attenuation.
    detail::qlrps(parameters.frequency_mhz, zsys, parameters.n0, static_cast<int>(parameters.polarization),
                  parameters.epsilon, parameters.sigma, prop);
    // Sets the distance, horizons, delta h and effective heights from the profile, then calls
    // lrprop itself, so no separate call follows as in area.
    detail::qlrpfl(elevations_m, step_m, prop, propa);
    return finish(prop, propa, parameters);
}

Result area(const AreaPath& path, const Parameters& parameters) {
    check(parameters, path.h_tx_m, path.h_rx_m);
    if (!(path.d_km > 0.0 && std::isfinite(path.d_km)))
        refuse(InputFault::Distance, "distance", path.d_km, "km is not a positive number");
    // Zero is accepted and means smooth terrain; qlra guards its own division by delta h.
    if (!(path.delta_h_m >= 0.0 && std::isfinite(path.delta_h_m)))
        refuse(InputFault::TerrainIrregularity, "terrain irregularity", path.delta_h_m, "m is below 0");
    const int kst[2] = {static_cast<int>(path.tx_siting), static_cast<int>(path.rx_siting)};
    if (kst[0] < 0 || kst[0] > 2) refuse(InputFault::TxSiting, "transmitter siting", kst[0], "is not 0, 1 or 2");
    if (kst[1] < 0 || kst[1] > 2) refuse(InputFault::RxSiting, "receiver siting", kst[1], "is not 0, 1 or 2");

    Prop prop;
    Propa propa;
    prop.hg[0] = path.h_tx_m;
    prop.hg[1] = path.h_rx_m;
    // Delta h is an input here rather than derived from a profile, and must be set before qlra,
    // which shapes the horizons with it.
    prop.dh = path.delta_h_m;
    // A height of 0 makes qlrps use the given refractivity unchanged, since there is no profile to
    // take a mean height from.
    detail::qlrps(parameters.frequency_mhz, 0.0, parameters.n0, static_cast<int>(parameters.polarization),
                  parameters.epsilon, parameters.sigma, prop);
    detail::qlra(kst, prop);
    // Must follow qlra, which clears point_to_point; only then does lrprop take its distance from
    // this argument, in metres.
    detail::lrprop(path.d_km * 1000.0, prop, propa);
    return finish(prop, propa, parameters);
}

}  // namespace rarovar::itm
