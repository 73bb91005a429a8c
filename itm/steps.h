#pragma once
// The model's steps, one function each and named as the method names
// them, over the state the steps hand one another. Not a stable interface:
// itm.h is. Seen by the tests, which check single steps against closed
// forms.
#include <complex>
#include <cstdint>
#include <span>

namespace rarovar::itm::detail {

// The path and its terminals: what the preparatory steps find and the
// propagation steps read.
struct Prop {
    double dist = 0;            // path length, m
    double hg[2] = {0, 0};      // antenna heights above ground, m
    double wn = 0;              // wave number, 1/m: f / 47.7 MHz m
    double dh = 0;              // terrain irregularity delta h, m
    double ens = 0;             // surface refractivity N_s, N-units
    double gme = 0;             // effective earth curvature gamma_e, 1/m
    std::complex<double> zgnd;  // surface transfer impedance of the ground
    double he[2] = {0, 0};      // effective antenna heights, m
    double dl[2] = {0, 0};      // horizon distances, m
    double the[2] = {0, 0};     // horizon elevation angles, rad
    double aref = 0;            // the median reference attenuation, dB
    uint32_t kwx = 0;           // warnings
    bool point_to_point = true;
};

// What lrprop derives from the path before it answers for a distance, and
// what its three regions keep between their first call (d = 0) and the
// next ones.
struct Propa {
    double dls[2] = {0, 0};            // smooth-earth horizon distances, m
    double dlsa = 0;                   // their sum: the end of line of sight
    double dla = 0;                    // the terrain horizons' distances summed
    double tha = 0;                    // the horizon angles summed
    double dmin = 0;                   // shortest path the antennas' height difference allows
    double xae = 0;                    // a scale distance of diffraction, m
    double aed = 0, emd = 0;           // the diffraction line: A = aed + emd d
    double ael = 0, ak1 = 0, ak2 = 0;  // line of sight: A = ael + ak1 d + ak2 ln d
    double aes = 0, ems = 0;           // the troposcatter line: A = aes + ems d
    double dx = 0;                     // where troposcatter takes over, m
    // adiff's constants for the path
    double wd1 = 0, xd1 = 0, afo = 0, qk = 0, aht = 0, xht = 0;
    // alos's weight of the two-ray term
    double wls = 0;
    // ascat's constants for the path and its last frequency gain
    double ad = 0, rr = 0, etq = 0, h0s = 0;
};

// Preparation: wave number, surface refractivity at the height zsys (m),
// effective earth curvature and the ground's surface impedance.
void qlrps(double fmhz, double zsys, double en0, int ipol, double eps, double sgm, Prop& prop);
// Preparation for a profile: horizons, terrain irregularity, effective
// heights; then lrprop for the profile's length.
void qlrpfl(std::span<const double> z, double xi, Prop& prop, Propa& propa);
// Preparation for area mode: effective heights and horizons from delta h
// and the siting criteria (0, 1, 2 for each end).
void qlra(const int kst[2], Prop& prop);

// The reference attenuation at distance d (area mode; point to point
// answers for prop.dist and ignores d): line of sight, diffraction or
// troposcatter.
void lrprop(double d, Prop& prop, Propa& propa);
double adiff(double d, const Prop& prop, Propa& propa);
double alos(double d, const Prop& prop, Propa& propa);
double ascat(double d, const Prop& prop, Propa& propa);

// The loss relative to free space at the standard normal deviates zzt,
// zzl, zzc of time, location and situation, for climate klim (1 to 7) and
// mode of variability mdvar.
double avar(double zzt, double zzl, double zzc, int klim, int mdvar, Prop& prop);

// Terrain steps over the profile z (z.size() - 1 intervals of xi metres).
void hzns(std::span<const double> z, double xi, Prop& prop);
// The least-squares line through z between x1 and x2 (m from the start),
// its heights at the two ends of the profile.
void zlsq1(std::span<const double> z, double xi, double x1, double x2, double& z0, double& zn);
// Delta h: the interdecile range of the terrain's departure from a line,
// between x1 and x2, corrected for a short range.
double dlthx(std::span<const double> z, double xi, double x1, double x2);
// The value that would be at index ir of a, sorted from the largest down
// (a is reordered).
double qtile(std::span<double> a, int ir);

// Helpers the steps share.
double qerfi(double q);  // x with Q(x) = q, Q the standard normal's upper tail
double fht(double x, double pk);
double aknfe(double v2);
double h0f(double r, double et);
double ahd(double td);
double curv(double c1, double c2, double x1, double x2, double x3, double de);

}  // namespace rarovar::itm::detail
