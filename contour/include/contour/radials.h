#pragma once
// A station's contour, radial by radial: the ERP toward each azimuth (from
// one ERP and a horizontal pattern, or from the HAAT file's own column), the
// HAAT along it, and the model's distance to the contour field.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contour/inputs.h"
#include "engine/rarovar.h"
#include "propagation/propagation.h"
#include "terrain/terrain.h"

namespace rarovar::contour {

struct ContourRequest {
    double lat_deg = 0.0;  // WGS84, north positive
    double lon_deg = 0.0;  // WGS84, east positive
    int channel = 0;
    // The propagation model that finds each radial's distance.
    std::shared_ptr<const propagation::Model> model = propagation::curves(rarovar::Curve::F50_50);
    double field_dbu = 0.0;

    // ERP: `erp_kw` times the square of the pattern's relative field, or,
    // when the HAAT file has an erp_kw column, that column.
    double erp_kw = 0.0;
    std::optional<AzimuthTable> pattern;
    // HAAT: `haat_m` on every radial, or the HAAT file.
    double haat_m = 0.0;
    std::optional<HaatFile> haat_file;

    std::vector<double> azimuths;  // the radials, degrees true, ascending

    // Names of the inputs as given, for captions and properties.
    std::string haat_source;     // "" for one HAAT
    std::string pattern_source;  // "" for no pattern
    // How far the pattern was turned clockwise as it was read (`pattern` is
    // already in degrees true); for captions and properties.
    double pattern_rotation_deg = 0.0;

    // With the HAAT from terrain (then `haat_file` holds each radial's): the
    // terrain as given, the radiation centre above sea level and the
    // station's HAAT on 8 radials. The terrain and the RCAMSL are handed to
    // the model with each radial, for a model that reads the terrain itself.
    std::string terrain_source;  // "" when the HAAT was given
    std::shared_ptr<const terrain::Terrain> terrain;
    double rcamsl_m = 0.0;
    double station_haat_m = 0.0;

    // The unit the table and the caption write heights in.
    inputs::HeightUnit heights = inputs::HeightUnit::M;
};

struct Radial {
    double azimuth_deg = 0.0;
    double erp_kw = 0.0;
    double haat_m = 0.0;
    propagation::Answer answer;  // the distance in km, the model's code and warnings
};

// N radials evenly round from 0 degrees true are terrain::radial_azimuths
// (terrain/haat.h), the one generator the HAAT, the contour and the study
// share. A step instead: 0, step, 2 step, ... below 360.
std::vector<double> stepped_azimuths(double step_deg);

// The ERP toward an azimuth of a station of `erp_kw` where its horizontal
// pattern is 1: erp_kw times the square of the pattern's relative field
// there (the field interpolated, the power its square); erp_kw itself with
// no pattern. Every contour's and every study's radial is given its ERP by
// this one function.
double erp_toward(double erp_kw, const AzimuthTable* pattern, double azimuth_deg);
// A contour's: the HAAT file's erp_kw column where it has one, else the
// above with the request's ERP and pattern.
double erp_toward(const ContourRequest& request, double azimuth_deg);
double haat_toward(const ContourRequest& request, double azimuth_deg);

std::vector<Radial> compute_radials(const ContourRequest& request);

}  // namespace rarovar::contour
