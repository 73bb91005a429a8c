#pragma once
// The limits of the engine, each with the reason for its value, in one
// place: the engine, the form, the command line, the batch and the contour
// all read them from here.
#include <cstdint>

namespace rarovar {

// ---------------------------------------------------------------------------
// Height above average terrain (m).

// The curves' height grid runs from 100 ft (30.48 m) to 5000 ft (1524 m).
// The engine reads them with any height from 30 m to 1600 m, a little past
// both ends where the interpolation still follows the curves' trend; a
// height outside is read at the nearer of these two, with a warning. The
// form takes exactly this range.
inline constexpr float HAAT_M_MIN = 30.0f;
inline constexpr float HAAT_M_MAX = 1600.0f;
// The heights a reader takes (options, batch cells, HAAT files, station
// files), before the engine limits them: what an antenna on Earth can have.
// Its radiation centre stands between the lowest dry land (430 m below sea
// level) and the highest summit (8849 m) with the tallest mast on it; its
// height above the ground between 0 and that mast; its HAAT, the centre
// less the average of terrain within the same span, no further out. A
// value beyond these is a typing or unit slip, and a file of such values
// would make the interpolation between rows overflow.
inline constexpr double RCAMSL_M_MIN = -500.0;
inline constexpr double RCAMSL_M_MAX = 12000.0;
inline constexpr double AGL_M_MIN = 0.0;
inline constexpr double AGL_M_MAX = 10000.0;
inline constexpr double HAAT_READ_M_MIN = -12000.0;
inline constexpr double HAAT_READ_M_MAX = 12000.0;

// ---------------------------------------------------------------------------
// Distance (km).

// The F(50,50) curves start at 1 mile (1.609 km). Inside 1.5 km the field
// is the free-space field, and the distance to a field stronger than the
// curves give at 1.5 km is the free-space distance (never beyond 1.5 km).
inline constexpr float FREE_SPACE_END_KM = 1.5f;

// The F(50,10) tables start at 10 miles (16.09 km): an F(50,10) reading
// closer than 15 km is served from the F(50,50) table, where the two
// families meet (time variability matters little so near the station).
inline constexpr float F50_10_START_KM = 15.0f;

// The ends of the curves: 300 km for F(50,50) (and F(50,90), which is made
// from it), 500 km for F(50,10). An answer beyond its curves' end stands,
// with a warning, up to DISTANCE_KM_MAX.
inline constexpr float F50_50_END_KM = 300.0f;
inline constexpr float F50_10_END_KM = 500.0f;

// The distances a caller may ask a field for: from 1 mm, where the free-
// space field is still a normal single-precision number for any power in
// the ERP range, to the end of the furthest curves, 500 km. Beyond it the
// curves are only their straight continuation past the last rows, which
// no published curve supports: no answer at all is better. The form takes
// distances up to the same 500 km, and the distance search looks no
// farther.
inline constexpr double DISTANCE_KM_MIN = 1e-6;
inline constexpr double DISTANCE_KM_MAX = 500.0;

// ---------------------------------------------------------------------------
// Effective radiated power (kW).

// What the library takes: 1 microwatt to 1 terawatt. Within this range the
// single-precision arithmetic of the engine neither overflows nor gives a
// result too small to be a normal number. A power of 0 or less is the
// engine's own refusal (code 6), not a range error.
inline constexpr double ERP_KW_MIN = 1e-9;
inline constexpr double ERP_KW_MAX = 1e9;

// What the interactive form takes: the powers of real broadcast stations,
// 10 W to 100 kW, which fit its 7-character power item.
inline constexpr float FORM_ERP_KW_MIN = 0.01f;
inline constexpr float FORM_ERP_KW_MAX = 100.0f;

// ---------------------------------------------------------------------------
// Field strength (dBu).

// What the library takes for the distance to a field: far beyond any field
// met in practice, and within what the engine's free-space distance can
// still express (a normal single-precision number or 0).
inline constexpr double FIELD_DBU_MIN = -1000.0;
inline constexpr double FIELD_DBU_MAX = 1000.0;

// What the form takes: 0 dBu (1 microvolt per metre) to the library's top.
inline constexpr float FORM_FIELD_DBU_MIN = 0.0f;
inline constexpr float FORM_FIELD_DBU_MAX = 1000.0f;

// ---------------------------------------------------------------------------
// Channels and their bands.

// TV channels 2 to 83 (54 to 890 MHz) and FM channels 200 to 300 (87.9 to
// 107.9 MHz); 84 to 199 are no channels.
inline constexpr int TV_CHANNEL_FIRST = 2;
inline constexpr int TV_CHANNEL_LAST = 83;
inline constexpr int FM_CHANNEL_FIRST = 200;
inline constexpr int FM_CHANNEL_LAST = 300;

// The FM raster: channel 200 is 87.9 MHz, one channel every 0.2 MHz, so
// channel 300 is 107.9 MHz.
inline constexpr double FM_FIRST_MHZ = 87.9;
inline constexpr double FM_LAST_MHZ = 107.9;
inline constexpr double FM_STEP_MHZ = 0.2;

// Each band has its own pair of curve tables: low VHF (TV 2 to 6, 54 to
// 88 MHz) shares its tables with FM (88 to 108 MHz) next to it; high VHF
// is TV 7 to 13 (174 to 216 MHz); UHF is TV 14 to 83 (470 to 890 MHz).
enum class Band : int16_t { LOW_VHF_FM = 0, HIGH_VHF = 1, UHF = 2 };
inline constexpr int HIGH_VHF_FIRST = 7;
inline constexpr int HIGH_VHF_LAST = 13;
inline constexpr int UHF_FIRST = 14;

// Whether a channel is an FM channel.
constexpr bool is_fm_channel(int channel) { return channel >= FM_CHANNEL_FIRST && channel <= FM_CHANNEL_LAST; }

// Whether a channel is one the engine takes.
constexpr bool valid_channel(int channel) {
    return (channel >= TV_CHANNEL_FIRST && channel <= TV_CHANNEL_LAST) || is_fm_channel(channel);
}

// The band of a valid channel.
constexpr Band band_of_channel(int channel) {
    if (channel >= HIGH_VHF_FIRST && channel <= HIGH_VHF_LAST) return Band::HIGH_VHF;
    if (channel >= UHF_FIRST && channel <= TV_CHANNEL_LAST) return Band::UHF;
    return Band::LOW_VHF_FM;
}

}  // namespace rarovar
