#pragma once
// The Irregular Terrain Model (Longley-Rice): the median basic transmission
// loss over irregular terrain, 20 MHz to 20 GHz, with its variability in
// time, location and situation.
//
// Two ways to describe the path:
// - point to point: the terrain profile from the transmitter to the
//   receiver (equally spaced elevations, the first under the transmitter);
// - area: the path length and the terrain irregularity delta h alone, with
//   how carefully each antenna is sited.
//
// Pure numerics: no I/O, no globals, nothing cached between calls. Every
// function here is reentrant, so one process may run them on every core at
// once. An input outside the model's domain throws InputError naming it;
// an input the model accepts but does not vouch for is computed and
// reported in Result::warnings, never dropped.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rarovar::itm {

enum class Polarization { Horizontal = 0, Vertical = 1 };

// The radio climates, as the model numbers them.
enum class Climate {
    Equatorial = 1,
    ContinentalSubtropical = 2,
    MaritimeSubtropical = 3,
    Desert = 4,
    ContinentalTemperate = 5,
    MaritimeTemperateOverLand = 6,
    MaritimeTemperateOverSea = 7,
};

// The mode of variability: how the time, location and situation
// percentages are combined. 0 single message, 1 accidental, 2 mobile,
// 3 broadcast; add 10 to leave out location variability (point to point,
// where the locations are fixed), 20 to leave out direct situation
// variability, 30 for both.
constexpr bool valid_mdvar(int mdvar) { return mdvar >= 0 && mdvar <= 33 && mdvar % 10 <= 3; }

// Which of the model's three regions the distance falls in. Line of sight
// runs to the sum of the two smooth-earth horizon distances (from the
// effective heights), so a path that terrain blocks close to one end is
// still line of sight when it is short enough: the loss there blends the
// two-ray and the diffraction answers. Diffraction runs from there to the
// distance where troposcatter gives less loss.
enum class Mode { LineOfSight = 1, Diffraction = 2, Troposcatter = 3 };
std::string_view mode_name(Mode mode);  // "line_of_sight", "diffraction", "troposcatter"

// The model's warnings: the answer is computed, but an input or a quantity
// derived from it lies where the model was not fitted. One bit each.
enum Warning : uint32_t {
    WarnTxHeight = 1u << 0,              // transmitter antenna below 1 m or above 1000 m
    WarnRxHeight = 1u << 1,              // receiver antenna below 1 m or above 1000 m
    WarnFrequency = 1u << 2,             // outside 40 MHz to 10 GHz
    WarnPathOver1000Km = 1u << 3,        // the path is longer than 1000 km
    WarnPathOver2000Km = 1u << 4,        // longer than 2000 km: beyond the model's range
    WarnPathShortForHeights = 1u << 5,   // shorter than the antennas' height difference allows at 0.2 rad
    WarnPathUnder1Km = 1u << 6,          // shorter than 1 km: below the model's range
    WarnTxHorizonAngle = 1u << 7,        // transmitter's horizon elevation angle beyond 0.2 rad
    WarnRxHorizonAngle = 1u << 8,        // receiver's horizon elevation angle beyond 0.2 rad
    WarnTxHorizonNear = 1u << 9,         // transmitter's horizon nearer than 0.1 of its smooth-earth horizon
    WarnRxHorizonNear = 1u << 10,        // receiver's horizon nearer than 0.1 of its smooth-earth horizon
    WarnTxHorizonFar = 1u << 11,         // transmitter's horizon beyond 3 times its smooth-earth horizon
    WarnRxHorizonFar = 1u << 12,         // receiver's horizon beyond 3 times its smooth-earth horizon
    WarnExtremeVariability = 1u << 13,   // a percentage beyond about 0.1 or 99.9 (a deviate beyond 3.1)
    WarnSurfaceRefractivity = 1u << 14,  // surface refractivity at the path's height outside 250 to 400 N-units
    WarnGroundImpedance = 1u << 15,      // ground constants whose surface impedance the model does not expect
};
// The names of the warnings set in `bits`, lowest bit first, e.g. "tx_height".
std::vector<std::string_view> warning_names(uint32_t bits);
// What one warning means, in words ("" for a value that is not one bit of
// the list above).
std::string_view warning_meaning(uint32_t bit);

// Why an input was refused. `what()` names the input and its value.
enum class InputFault {
    Frequency,  // not 20 to 20000 MHz
    TxHeight,   // antenna height not 0.5 to 3000 m
    RxHeight,
    Climate,       // not 1 to 7
    Refractivity,  // n0 not 250 to 400 N-units
    Polarization,  // neither horizontal nor vertical
    Permittivity,  // relative permittivity below 1
    Conductivity,  // conductivity not above 0 S/m
    Mdvar,         // not a mode of variability (see valid_mdvar)
    TimePercent,   // not strictly between 0 and 100
    LocationPercent,
    SituationPercent,
    ProfileIntervals,     // fewer than 2 intervals
    ProfileStep,          // spacing not a positive finite number of metres
    ProfileElevation,     // an elevation that is not a finite number
    Distance,             // area mode: not a positive finite distance
    TerrainIrregularity,  // area mode: delta h below 0
    TxSiting,             // area mode: siting criterion not 0, 1 or 2
    RxSiting,
};

class InputError : public std::invalid_argument {
public:
    InputError(InputFault fault, const std::string& message) : std::invalid_argument(message), fault_(fault) {}
    InputFault fault() const { return fault_; }

private:
    InputFault fault_;
};

// What describes the radio system and the climate, in either mode.
struct Parameters {
    double frequency_mhz = 100.0;
    Polarization polarization = Polarization::Horizontal;
    double epsilon = 15.0;  // relative permittivity of the ground
    double sigma = 0.005;   // conductivity of the ground, S/m
    double n0 = 301.0;      // surface refractivity at sea level, N-units
    Climate climate = Climate::ContinentalTemperate;
    int mdvar = 3;  // broadcast
    // Percentages, strictly between 0 and 100: the loss is not exceeded
    // this much of the time, at this fraction of locations, with this
    // confidence.
    double time = 50.0;
    double location = 50.0;
    double situation = 50.0;
};

// The values on the way to the loss, for tests and for the curious user.
// Index 0 is the transmitter's end, 1 the receiver's.
struct Intermediate {
    double theta_hzn_rad[2] = {0, 0};  // horizon elevation angles
    double d_hzn_m[2] = {0, 0};        // horizon distances
    double h_e_m[2] = {0, 0};          // effective antenna heights
    double n_s = 0;                    // surface refractivity at the path's height, N-units
    double gamma_e = 0;                // effective earth curvature, 1/m
    double delta_h_m = 0;              // terrain irregularity
    double d_m = 0;                    // path length
    double d_lsa_m = 0;                // the smooth-earth horizon distances summed: end of line of sight
    double d_x_m = 0;                  // where troposcatter takes over from diffraction
    double a_ref_db = 0;               // the median loss relative to free space
    double variability_db = 0;         // the loss relative to free space at the percentages asked
};

struct Result {
    double loss_db = 0;        // basic transmission loss
    double free_space_db = 0;  // the free-space loss over the same distance
    Mode mode = Mode::LineOfSight;
    uint32_t warnings = 0;
    Intermediate intermediate;
};

// Point to point over `elevations_m`: at least 3 elevations (2 intervals),
// `step_m` apart, the first under the transmitter and the last under the
// receiver. Antenna heights above ground, 0.5 to 3000 m. Throws InputError.
Result point_to_point(std::span<const double> elevations_m, double step_m, double h_tx_m, double h_rx_m,
                      const Parameters& parameters);

// The field strength in dBu at the receiver for a basic transmission loss
// `loss_db` at `frequency_mhz`, from an effective radiated power `erp_kw`
// over a half-wave dipole: E = EIRP(dBW) - L_b + 20 log10(f) + 107.2, with
// EIRP = ERP + 2.15 dB.
double field_dbu(double erp_kw, double loss_db, double frequency_mhz);

// How carefully an antenna is sited, in area mode: raised above the
// terrain around it by chance, with care, or with great care.
enum class Siting { Random = 0, Careful = 1, VeryCareful = 2 };

struct AreaPath {
    double d_km = 10.0;
    double delta_h_m = 90.0;  // the terrain irregularity; 90 m is the model's average terrain
    double h_tx_m = 10.0;
    double h_rx_m = 10.0;
    Siting tx_siting = Siting::Random;
    Siting rx_siting = Siting::Random;
};

// Area mode. Throws InputError.
Result area(const AreaPath& path, const Parameters& parameters);

}  // namespace rarovar::itm
