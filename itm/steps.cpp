// The steps of the Irregular Terrain Model, in the method's own grouping of
// the arithmetic. Names follow the method: he effective heights, dl horizon
// distances, the horizon angles, dh delta h, gme the earth's effective
// curvature, wn the wave number, aref the reference attenuation.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "itm/itm.h"
#include "itm/steps.h"

namespace rarovar::itm::detail {

namespace {

constexpr double THIRD = 1.0 / 3.0;

// Fortran's positive difference, which the method uses throughout.
double dim(double x, double y) { return x > y ? x - y : 0.0; }

double sq(double x) { return x * x; }

void warn(Prop& prop, uint32_t bits) { prop.kwx |= bits; }

}  // namespace

void qlrps(double fmhz, double zsys, double en0, int ipol, double eps, double sgm, Prop& prop) {
    // The earth's actual curvature, 1/m (radius 6370 km).
    constexpr double gma = 157e-9;
    prop.wn = fmhz / 47.7;
    prop.ens = en0;
    // Refractivity falls off with height with a scale height of 9460 m.
    if (zsys != 0.0) prop.ens *= std::exp(-zsys / 9460.0);
    prop.gme = gma * (1.0 - 0.04665 * std::exp(prop.ens / 179.3));
    // 376.62 ohm is the impedance of free space; sigma / (omega epsilon_0)
    // becomes 376.62 sigma / wn with the wave number in 1/m.
    const std::complex<double> zq(eps, 376.62 * sgm / prop.wn);
    prop.zgnd = std::sqrt(zq - 1.0);
    if (ipol != 0) prop.zgnd = prop.zgnd / zq;
}

void hzns(std::span<const double> z, double xi, Prop& prop) {
    const auto np = static_cast<int>(z.size()) - 1;
    const double za = z[0] + prop.hg[0];
    const double zb = z[static_cast<size_t>(np)] + prop.hg[1];
    const double qc = 0.5 * prop.gme;
    double q = qc * prop.dist;
    prop.the[1] = (zb - za) / prop.dist;
    prop.the[0] = prop.the[1] - q;
    prop.the[1] = -prop.the[1] - q;
    prop.dl[0] = prop.dist;
    prop.dl[1] = prop.dist;
    if (np < 2) return;
    double sa = 0.0;
    double sb = prop.dist;
    // The receiver's horizon is looked for only once the transmitter's is
    // below the direct ray: on a line-of-sight path both stay the far end.
    bool wq = true;
    for (int i = 1; i < np; ++i) {
        sa += xi;
        sb -= xi;
        const double zi = z[static_cast<size_t>(i)];
        q = zi - (qc * sa + prop.the[0]) * sa - za;
        if (q > 0.0) {
            prop.the[0] += q / sa;
            prop.dl[0] = sa;
            wq = false;
        }
        if (!wq) {
            q = zi - (qc * sb + prop.the[1]) * sb - zb;
            if (q > 0.0) {
                prop.the[1] += q / sb;
                prop.dl[1] = sb;
            }
        }
    }
}

void zlsq1(std::span<const double> z, double xi, double x1, double x2, double& z0, double& zn) {
    const double xn = static_cast<double>(z.size() - 1);
    double xa = std::trunc(dim(x1 / xi, 0.0));
    double xb = xn - std::trunc(dim(xn, x2 / xi));
    if (xb <= xa) {
        xa = dim(xa, 1.0);
        xb = xn - dim(xn, xb + 1.0);
    }
    auto ja = static_cast<size_t>(xa);
    const auto jb = static_cast<size_t>(xb);
    const auto n = static_cast<int>(jb - ja);
    xa = xb - xa;
    double x = -0.5 * xa;
    xb += x;
    double a = 0.5 * (z[ja] + z[jb]);
    double b = 0.5 * (z[ja] - z[jb]) * x;
    for (int i = 2; i <= n; ++i) {
        ++ja;
        x += 1.0;
        a += z[ja];
        b += z[ja] * x;
    }
    a /= xa;
    b = b * 12.0 / ((xa * xa + 2.0) * xa);
    z0 = a - b * xb;
    zn = a + b * (xn - xb);
}

double qtile(std::span<double> a, int ir) {
    const int k = std::clamp(ir, 0, static_cast<int>(a.size()) - 1);
    std::nth_element(a.begin(), a.begin() + k, a.end(), std::greater<>());
    return a[static_cast<size_t>(k)];
}

double dlthx(std::span<const double> z, double xi, double x1, double x2) {
    const auto np = static_cast<int>(z.size()) - 1;
    double xa = x1 / xi;
    double xb = x2 / xi;
    if (xb - xa < 2.0) return 0.0;
    // Between 4 and 25 points a decile; the range is resampled at n points.
    int ka = static_cast<int>(0.1 * (xb - xa + 8.0));
    ka = std::min(std::max(4, ka), 25);
    const int n = 10 * ka - 5;
    const int kb = n - ka + 1;
    const double sn = n - 1;
    std::array<double, 10 * 25 - 5> s{};
    xb = (xb - xa) / sn;
    int k = static_cast<int>(xa + 1.0);
    xa -= static_cast<double>(k);
    for (int j = 0; j < n; ++j) {
        while (xa > 0.0 && k < np) {
            xa -= 1.0;
            ++k;
        }
        const auto uk = static_cast<size_t>(k);
        s[static_cast<size_t>(j)] = z[uk] + (z[uk] - z[uk - 1]) * xa;
        xa = xa + xb;
    }
    const std::span<double> samples(s.data(), static_cast<size_t>(n));
    zlsq1(samples, 1.0, 0.0, sn, xa, xb);
    xb = (xb - xa) / sn;
    for (int j = 0; j < n; ++j) {
        samples[static_cast<size_t>(j)] -= xa;
        xa = xa + xb;
    }
    double d1thxv = qtile(samples, ka - 1) - qtile(samples, kb - 1);
    // The interdecile range of a short stretch understates the terrain's.
    d1thxv /= 1.0 - 0.8 * std::exp(-(x2 - x1) / 50.0e3);
    return d1thxv;
}

void qlrpfl(std::span<const double> z, double xi, Prop& prop, Propa& propa) {
    const auto np = z.size() - 1;
    prop.dist = static_cast<double>(np) * xi;
    hzns(z, xi, prop);
    // Delta h is taken away from the antennas' foreground: from 15 antenna
    // heights out, or a tenth of the way to the horizon, whichever is less.
    double xl[2];
    for (int j = 0; j < 2; ++j) xl[j] = std::min(15.0 * prop.hg[j], 0.1 * prop.dl[j]);
    xl[1] = prop.dist - xl[1];
    prop.dh = dlthx(z, xi, xl[0], xl[1]);
    double za = 0;
    double zb = 0;
    double q = 0;
    if (prop.dl[0] + prop.dl[1] > 1.5 * prop.dist) {
        // Line of sight, or nearly: the effective heights stand on one line
        // fitted to the whole path, the horizons are those of smooth earth
        // roughened by delta h.
        zlsq1(z, xi, xl[0], xl[1], za, zb);
        prop.he[0] = prop.hg[0] + dim(z[0], za);
        prop.he[1] = prop.hg[1] + dim(z[np], zb);
        for (int j = 0; j < 2; ++j)
            prop.dl[j] = std::sqrt(2.0 * prop.he[j] / prop.gme) *
                         std::exp(-0.07 * std::sqrt(prop.dh / std::max(prop.he[j], 5.0)));
        q = prop.dl[0] + prop.dl[1];
        if (q <= prop.dist) {
            // Raise both heights until the horizons meet on the path.
            q = sq(prop.dist / q);
            for (int j = 0; j < 2; ++j) {
                prop.he[j] *= q;
                prop.dl[j] = std::sqrt(2.0 * prop.he[j] / prop.gme) *
                             std::exp(-0.07 * std::sqrt(prop.dh / std::max(prop.he[j], 5.0)));
            }
        }
        for (int j = 0; j < 2; ++j) {
            q = std::sqrt(2.0 * prop.he[j] / prop.gme);
            prop.the[j] = (0.65 * prop.dh * (q / prop.dl[j] - 1.0) - 2.0 * prop.he[j]) / q;
        }
    } else {
        // Beyond the horizon: each effective height stands on a line fitted
        // to its own foreground, up to 0.9 of the way to its horizon.
        zlsq1(z, xi, xl[0], 0.9 * prop.dl[0], za, q);
        zlsq1(z, xi, prop.dist - 0.9 * prop.dl[1], xl[1], q, zb);
        prop.he[0] = prop.hg[0] + dim(z[0], za);
        prop.he[1] = prop.hg[1] + dim(z[np], zb);
    }
    prop.point_to_point = true;
    lrprop(0.0, prop, propa);
}

void qlra(const int kst[2], Prop& prop) {
    for (int j = 0; j < 2; ++j) {
        if (kst[j] <= 0) {
            prop.he[j] = prop.hg[j];
        } else {
            // A sited antenna gains a height over its surroundings that
            // shrinks as it rises above the terrain's irregularity.
            double q = 4.0;
            if (kst[j] != 1) q = 9.0;
            if (prop.hg[j] < 5.0) q *= std::sin(0.3141593 * prop.hg[j]);
            prop.he[j] = prop.hg[j] + (1.0 + q) * std::exp(-std::min(20.0, 2.0 * prop.hg[j] / std::max(1e-3, prop.dh)));
        }
        const double q = std::sqrt(2.0 * prop.he[j] / prop.gme);
        prop.dl[j] = q * std::exp(-0.07 * std::sqrt(prop.dh / std::max(prop.he[j], 5.0)));
        prop.the[j] = (0.65 * prop.dh * (q / prop.dl[j] - 1.0) - 2.0 * prop.he[j]) / q;
    }
    prop.point_to_point = false;
}

double fht(double x, double pk) {
    double fhtv = 0;
    if (x < 200.0) {
        const double w = -std::log(pk);
        if (pk < 1e-5 || x * std::pow(w, 3.0) > 5495.0) {
            fhtv = -117.0;
            if (x > 1.0) fhtv = 17.372 * std::log(x) + fhtv;
        } else {
            fhtv = 2.5e-5 * x * x / pk - 8.686 * w - 15.0;
        }
    } else {
        fhtv = 0.05751 * x - 4.343 * std::log(x);
        if (x < 2000.0) {
            const double w = 0.0134 * x * std::exp(-0.005 * x);
            fhtv = (1.0 - w) * fhtv + w * (17.372 * std::log(x) - 117.0);
        }
    }
    return fhtv;
}

double aknfe(double v2) {
    // The knife edge's loss in dB against v squared, two fitted pieces.
    if (v2 < 5.76) return 6.02 + 9.11 * std::sqrt(v2) - 1.27 * v2;
    return 12.953 + 4.343 * std::log(v2);
}

double adiff(double d, const Prop& prop, Propa& propa) {
    if (d == 0.0) {
        double q = prop.hg[0] * prop.hg[1];
        propa.qk = prop.he[0] * prop.he[1] - q;
        if (prop.point_to_point) q += 10.0;
        propa.wd1 = std::sqrt(1.0 + propa.qk / q);
        propa.xd1 = propa.dla + propa.tha / prop.gme;
        q = (1.0 - 0.8 * std::exp(-propa.dlsa / 50e3)) * prop.dh;
        q *= 0.78 * std::exp(-std::pow(q / 16.0, 0.25));
        // The clutter's loss, at most 15 dB.
        propa.afo = std::min(15.0, 2.171 * std::log(1.0 + 4.77e-4 * prop.hg[0] * prop.hg[1] * prop.wn * q));
        propa.qk = 1.0 / std::abs(prop.zgnd);
        propa.aht = 20.0;
        propa.xht = 0.0;
        for (int j = 0; j < 2; ++j) {
            const double a = 0.5 * sq(prop.dl[j]) / prop.he[j];
            const double wa = std::pow(a * prop.wn, THIRD);
            const double pk = propa.qk / wa;
            q = (1.607 - pk) * 151.0 * wa * prop.dl[j] / a;
            propa.xht += q;
            propa.aht += fht(q, pk);
        }
        return 0.0;
    }
    const double th = propa.tha + d * prop.gme;
    const double ds = d - propa.dla;
    double q = 0.0795775 * prop.wn * ds * sq(th);
    // Two knife edges, one at each horizon ...
    double adiffv = aknfe(q * prop.dl[0] / (ds + prop.dl[0])) + aknfe(q * prop.dl[1] / (ds + prop.dl[1]));
    // ... and the smooth rounded earth, weighted by how rough the path is.
    const double a = ds / th;
    const double wa = std::pow(a * prop.wn, THIRD);
    const double pk = propa.qk / wa;
    q = (1.607 - pk) * 151.0 * wa * th + propa.xht;
    const double ar = 0.05751 * q - 4.343 * std::log(q) - propa.aht;
    q = (propa.wd1 + propa.xd1 / d) * std::min(((1.0 - 0.8 * std::exp(-d / 50e3)) * prop.dh * prop.wn), 6283.2);
    const double wd = 25.1 / (25.1 + std::sqrt(q));
    return ar * wd + (1.0 - wd) * adiffv + propa.afo;
}

double alos(double d, const Prop& prop, Propa& propa) {
    if (d == 0.0) {
        propa.wls = 0.021 / (0.021 + prop.wn * prop.dh / std::max(10e3, propa.dlsa));
        return 0.0;
    }
    double q = (1.0 - 0.8 * std::exp(-d / 50e3)) * prop.dh;
    // The terrain's roughness, which scatters the reflected ray.
    const double s = 0.78 * q * std::exp(-std::pow(q / 16.0, 0.25));
    q = prop.he[0] + prop.he[1];
    const double sps = q / std::sqrt(d * d + q * q);
    std::complex<double> r = (sps - prop.zgnd) / (sps + prop.zgnd) * std::exp(-std::min(10.0, prop.wn * s * sps));
    q = std::norm(r);
    if (q < 0.25 || q < sps) r = r * std::sqrt(sps / q);
    double alosv = propa.emd * d + propa.aed;
    q = prop.wn * prop.he[0] * prop.he[1] * 2.0 / d;
    // Past the last lobe the phase difference is held below pi.
    if (q > 1.57) q = 3.14 - 2.4649 / q;
    alosv =
        (-4.343 * std::log(std::norm(std::complex<double>(std::cos(q), -std::sin(q)) + r)) - alosv) * propa.wls + alosv;
    return alosv;
}

double h0f(double r, double et) {
    // The frequency gain function at whole values 1 to 5 of eta_s, read
    // between them linearly.
    static constexpr double a[5] = {25.0, 80.0, 177.0, 395.0, 705.0};
    static constexpr double b[5] = {24.0, 45.0, 68.0, 80.0, 105.0};
    int it = static_cast<int>(et);
    double q = 0;
    if (it <= 0) {
        it = 1;
        q = 0.0;
    } else if (it >= 5) {
        it = 5;
        q = 0.0;
    } else {
        q = et - it;
    }
    const double x = sq(1.0 / r);
    const auto i = static_cast<size_t>(it - 1);
    double h0fv = 4.343 * std::log((a[i] * x + b[i]) * x + 1.0);
    if (q != 0.0) h0fv = (1.0 - q) * h0fv + q * 4.343 * std::log((a[i + 1] * x + b[i + 1]) * x + 1.0);
    return h0fv;
}

double ahd(double td) {
    // The attenuation function F(theta d), three pieces.
    static constexpr double a[3] = {133.4, 104.6, 71.8};
    static constexpr double b[3] = {0.332e-3, 0.212e-3, 0.157e-3};
    static constexpr double c[3] = {-4.343, -1.086, 2.171};
    size_t i = 2;
    if (td <= 10e3) i = 0;
    else if (td <= 70e3) i = 1;
    return a[i] + b[i] * td + c[i] * std::log(td);
}

double ascat(double d, const Prop& prop, Propa& propa) {
    if (d == 0.0) {
        propa.ad = prop.dl[0] - prop.dl[1];
        propa.rr = prop.he[1] / prop.he[0];
        if (propa.ad < 0.0) {
            propa.ad = -propa.ad;
            propa.rr = 1.0 / propa.rr;
        }
        propa.etq = (5.67e-6 * prop.ens - 2.32e-3) * prop.ens + 0.031;
        propa.h0s = -15.0;
        return 0.0;
    }
    double h0 = 0;
    if (propa.h0s > 15.0) {
        h0 = propa.h0s;
    } else {
        double th = prop.the[0] + prop.the[1] + d * prop.gme;
        double r2 = 2.0 * prop.wn * th;
        const double r1 = r2 * prop.he[0];
        r2 *= prop.he[1];
        // Both antennas too low for the common volume: no scatter answer.
        if (r1 < 0.2 && r2 < 0.2) return 1001.0;
        double ss = (d - propa.ad) / (d + propa.ad);
        double q = propa.rr / ss;
        ss = std::max(0.1, ss);
        q = std::min(std::max(0.1, q), 10.0);
        const double z0 = (d - propa.ad) * (d + propa.ad) * th * 0.25 / d;
        // The height of the scattering volume against the atmosphere's
        // scale height of 1.7556 km, cut off above 8 km.
        const double temp = std::pow(std::min(1.7, z0 / 8.0e3), 6.0);
        const double et = (propa.etq * std::exp(-temp) + 1.0) * z0 / 1.7556e3;
        const double ett = std::max(et, 1.0);
        h0 = (h0f(r1, ett) + h0f(r2, ett)) * 0.5;
        h0 += std::min(h0, (1.38 - std::log(ett)) * std::log(ss) * std::log(q) * 0.49);
        h0 = dim(h0, 0.0);
        if (et < 1.0)
            h0 = et * h0 + (1.0 - et) * 4.343 *
                               std::log(sq((1.0 + 1.4142 / r1) * (1.0 + 1.4142 / r2)) * (r1 + r2) / (r1 + r2 + 2.8284));
        if (h0 > 15.0 && propa.h0s >= 0.0) h0 = propa.h0s;
    }
    propa.h0s = h0;
    const double th = propa.tha + d * prop.gme;
    return ahd(th * d) + 4.343 * std::log(47.7 * prop.wn * std::pow(th, 4.0)) -
           0.1 * (prop.ens - 301.0) * std::exp(-th * d / 40e3) + h0;
}

void lrprop(double d, Prop& prop, Propa& propa) {
    // What the path allows, before any distance.
    for (int j = 0; j < 2; ++j) propa.dls[j] = std::sqrt(2.0 * prop.he[j] / prop.gme);
    propa.dlsa = propa.dls[0] + propa.dls[1];
    propa.dla = prop.dl[0] + prop.dl[1];
    propa.tha = std::max(prop.the[0] + prop.the[1], -propa.dla * prop.gme);
    if (prop.wn < 0.838 || prop.wn > 210.0) warn(prop, WarnFrequency);
    if (prop.hg[0] < 1.0 || prop.hg[0] > 1000.0) warn(prop, WarnTxHeight);
    if (prop.hg[1] < 1.0 || prop.hg[1] > 1000.0) warn(prop, WarnRxHeight);
    constexpr uint32_t angle[2] = {WarnTxHorizonAngle, WarnRxHorizonAngle};
    constexpr uint32_t near[2] = {WarnTxHorizonNear, WarnRxHorizonNear};
    constexpr uint32_t far[2] = {WarnTxHorizonFar, WarnRxHorizonFar};
    for (int j = 0; j < 2; ++j) {
        if (std::abs(prop.the[j]) > 200e-3) warn(prop, angle[j]);
        if (prop.dl[j] < 0.1 * propa.dls[j]) warn(prop, near[j]);
        if (prop.dl[j] > 3.0 * propa.dls[j]) warn(prop, far[j]);
    }
    if (prop.ens < 250.0 || prop.ens > 400.0 || prop.gme < 75e-9 || prop.gme > 250e-9)
        warn(prop, WarnSurfaceRefractivity);
    if (prop.zgnd.real() <= std::abs(prop.zgnd.imag())) warn(prop, WarnGroundImpedance);
    propa.dmin = std::abs(prop.he[0] - prop.he[1]) / 200e-3;

    // Diffraction: a straight line through two distances past the horizons.
    adiff(0.0, prop, propa);
    propa.xae = std::pow(prop.wn * sq(prop.gme), -THIRD);
    const double d3 = std::max(propa.dlsa, 1.3787 * propa.xae + propa.dla);
    const double d4 = d3 + 2.7574 * propa.xae;
    const double a3 = adiff(d3, prop, propa);
    const double a4 = adiff(d4, prop, propa);
    propa.emd = (a4 - a3) / (d4 - d3);
    propa.aed = a3 - propa.emd * d3;

    if (!prop.point_to_point) prop.dist = d;
    if (prop.dist > 0.0) {
        if (prop.dist > 1000e3) warn(prop, WarnPathOver1000Km);
        if (prop.dist < propa.dmin) warn(prop, WarnPathShortForHeights);
        if (prop.dist < 1e3) warn(prop, WarnPathUnder1Km);
        if (prop.dist > 2000e3) warn(prop, WarnPathOver2000Km);
    }

    if (prop.dist < propa.dlsa) {
        // Line of sight: A = ael + ak1 d + ak2 ln d through the two-ray
        // loss at d0 and d1 and the diffraction line at the horizon, d2.
        alos(0.0, prop, propa);
        const double d2 = propa.dlsa;
        const double a2 = propa.aed + d2 * propa.emd;
        double d0 = 1.908 * prop.wn * prop.he[0] * prop.he[1];
        double d1 = 0;
        if (propa.aed >= 0.0) {
            d0 = std::min(d0, 0.5 * propa.dla);
            d1 = d0 + 0.25 * (propa.dla - d0);
        } else {
            d1 = std::max(-propa.aed / propa.emd, 0.25 * propa.dla);
        }
        const double a1 = alos(d1, prop, propa);
        bool wq = false;
        if (d0 < d1) {
            const double a0 = alos(d0, prop, propa);
            const double q = std::log(d2 / d0);
            propa.ak2 = std::max(
                0.0, ((d2 - d0) * (a1 - a0) - (d1 - d0) * (a2 - a0)) / ((d2 - d0) * std::log(d1 / d0) - (d1 - d0) * q));
            wq = propa.aed >= 0.0 || propa.ak2 > 0.0;
            if (wq) {
                propa.ak1 = (a2 - a0 - propa.ak2 * q) / (d2 - d0);
                if (propa.ak1 < 0.0) {
                    propa.ak1 = 0.0;
                    propa.ak2 = dim(a2, a0) / q;
                    if (propa.ak2 == 0.0) propa.ak1 = propa.emd;
                }
            }
        }
        if (!wq) {
            propa.ak1 = dim(a2, a1) / (d2 - d1);
            propa.ak2 = 0.0;
            if (propa.ak1 == 0.0) propa.ak1 = propa.emd;
        }
        propa.ael = a2 - propa.ak1 * d2 - propa.ak2 * std::log(d2);
        if (prop.dist > 0.0) prop.aref = propa.ael + propa.ak1 * prop.dist + propa.ak2 * std::log(prop.dist);
    }
    if (prop.dist <= 0.0 || prop.dist >= propa.dlsa) {
        // Beyond: the diffraction line, until the troposcatter line
        // through two distances 200 km apart gives less.
        ascat(0.0, prop, propa);
        const double d5 = propa.dla + 200e3;
        const double d6 = d5 + 200e3;
        const double a6 = ascat(d6, prop, propa);
        const double a5 = ascat(d5, prop, propa);
        if (a5 < 1000.0) {
            propa.ems = (a6 - a5) / 200e3;
            propa.dx = std::max(propa.dlsa, std::max(propa.dla + 0.3 * propa.xae * std::log(47.7 * prop.wn),
                                                     (a5 - propa.aed - propa.ems * d5) / (propa.emd - propa.ems)));
            propa.aes = (propa.emd - propa.ems) * propa.dx + propa.aed;
        } else {
            propa.ems = propa.emd;
            propa.aes = propa.aed;
            propa.dx = 10.e6;
        }
        if (prop.dist > propa.dx) prop.aref = propa.aes + propa.ems * prop.dist;
        else prop.aref = propa.aed + propa.emd * prop.dist;
    }
    prop.aref = std::max(prop.aref, 0.0);
}

double curv(double c1, double c2, double x1, double x2, double x3, double de) {
    return (c1 + c2 / (1.0 + sq((de - x2) / x3))) * sq(de / x1) / (1.0 + sq(de / x1));
}

double avar(double zzt, double zzl, double zzc, int klim, int mdvar, Prop& prop) {
    // The climates' curves of the median's shift (bv, xv), the spread
    // below (bsm, xsm) and above the median (bsp, xsp) against the
    // effective distance, and the frequency factors (bfm, bfp).
    static constexpr double bv1[7] = {-9.67, -0.62, 1.26, -9.21, -0.62, -0.39, 3.15};
    static constexpr double bv2[7] = {12.7, 9.19, 15.5, 9.05, 9.19, 2.86, 857.9};
    static constexpr double xv1[7] = {144.9e3, 228.9e3, 262.6e3, 84.1e3, 228.9e3, 141.7e3, 2222.e3};
    static constexpr double xv2[7] = {190.3e3, 205.2e3, 185.2e3, 101.1e3, 205.2e3, 315.9e3, 164.8e3};
    static constexpr double xv3[7] = {133.8e3, 143.6e3, 99.8e3, 98.6e3, 143.6e3, 167.4e3, 116.3e3};
    static constexpr double bsm1[7] = {2.13, 2.66, 6.11, 1.98, 2.68, 6.86, 8.51};
    static constexpr double bsm2[7] = {159.5, 7.67, 6.65, 13.11, 7.16, 10.38, 169.8};
    static constexpr double xsm1[7] = {762.2e3, 100.4e3, 138.2e3, 139.1e3, 93.7e3, 187.8e3, 609.8e3};
    static constexpr double xsm2[7] = {123.6e3, 172.5e3, 242.2e3, 132.7e3, 186.8e3, 169.6e3, 119.9e3};
    static constexpr double xsm3[7] = {94.5e3, 136.4e3, 178.6e3, 193.5e3, 133.5e3, 108.9e3, 106.6e3};
    static constexpr double bsp1[7] = {2.11, 6.87, 10.08, 3.68, 4.75, 8.58, 8.43};
    static constexpr double bsp2[7] = {102.3, 15.53, 9.60, 159.3, 8.12, 13.97, 8.19};
    static constexpr double xsp1[7] = {636.9e3, 138.7e3, 165.3e3, 464.4e3, 93.2e3, 216.0e3, 136.2e3};
    static constexpr double xsp2[7] = {134.8e3, 143.7e3, 225.7e3, 93.1e3, 135.9e3, 152.0e3, 188.5e3};
    static constexpr double xsp3[7] = {95.6e3, 98.6e3, 129.7e3, 94.2e3, 113.4e3, 122.7e3, 122.9e3};
    // The spread's ratio and corner deviate for very high percentages.
    static constexpr double bsd1[7] = {1.224, 0.801, 1.380, 1.000, 1.224, 1.518, 1.518};
    static constexpr double bzd1[7] = {1.282, 2.161, 1.282, 20., 1.282, 1.282, 1.282};
    static constexpr double bfm1[7] = {1.0, 1.0, 1.0, 1.0, 0.92, 1.0, 1.0};
    static constexpr double bfm2[7] = {0.0, 0.0, 0.0, 0.0, 0.25, 0.0, 0.0};
    static constexpr double bfm3[7] = {0.0, 0.0, 0.0, 0.0, 1.77, 0.0, 0.0};
    static constexpr double bfp1[7] = {1.0, 0.93, 1.0, 0.93, 0.93, 1.0, 1.0};
    static constexpr double bfp2[7] = {0.0, 0.31, 0.0, 0.19, 0.31, 0.0, 0.0};
    static constexpr double bfp3[7] = {0.0, 2.00, 0.0, 1.79, 2.00, 0.0, 0.0};
    // The part of the time variance that the situation's variance shares.
    constexpr double rt = 7.8;
    constexpr double rl = 24.0;

    const auto k = static_cast<size_t>(klim - 1);
    int kdv = mdvar;
    const bool ws = kdv >= 20;
    if (ws) kdv -= 20;
    const bool w1 = kdv >= 10;
    if (w1) kdv -= 10;

    double q = std::log(0.133 * prop.wn);
    const double gm = bfm1[k] + bfm2[k] / (sq(bfm3[k] * q) + 1.0);
    const double gp = bfp1[k] + bfp2[k] / (sq(bfp3[k] * q) + 1.0);
    // The effective distance: 130 km where the antennas' horizons over a
    // 9000 km earth and a frequency's scatter distance add up.
    const double dexa =
        std::sqrt(18e6 * prop.he[0]) + std::sqrt(18e6 * prop.he[1]) + std::pow((575.7e12 / prop.wn), THIRD);
    double de = 0;
    if (prop.dist < dexa) de = 130e3 * prop.dist / dexa;
    else de = 130e3 + prop.dist - dexa;
    const double vmd = curv(bv1[k], bv2[k], xv1[k], xv2[k], xv3[k], de);
    const double sgtm = curv(bsm1[k], bsm2[k], xsm1[k], xsm2[k], xsm3[k], de) * gm;
    const double sgtp = curv(bsp1[k], bsp2[k], xsp1[k], xsp2[k], xsp3[k], de) * gp;
    const double sgtd = sgtp * bsd1[k];
    const double tgtd = (sgtp - sgtd) * bzd1[k];
    double sgl = 0;
    if (!w1) {
        q = (1.0 - 0.8 * std::exp(-prop.dist / 50e3)) * prop.dh * prop.wn;
        sgl = 10.0 * q / (q + 13.0);
    }
    double vs0 = 0;
    if (!ws) vs0 = sq(5.0 + 3.0 * std::exp(-de / 100e3));

    double zt = zzt;
    double zl = zzl;
    const double zc = zzc;
    switch (kdv) {
    case 0:
        zt = zc;
        zl = zc;
        break;
    case 1: zl = zc; break;
    case 2: zl = zt; break;
    default: break;
    }
    if (std::abs(zt) > 3.1 || std::abs(zl) > 3.1 || std::abs(zc) > 3.1) warn(prop, WarnExtremeVariability);
    double sgt = 0;
    if (zt < 0.0) sgt = sgtm;
    else if (zt <= bzd1[k]) sgt = sgtp;
    else sgt = sgtd + tgtd / zt;
    const double vs = vs0 + sq(sgt * zt) / (rt + zc * zc) + sq(sgl * zl) / (rl + zc * zc);
    double yr = 0;
    double sgc = 0;
    if (kdv == 0) {
        yr = 0.0;
        sgc = std::sqrt(sgt * sgt + sgl * sgl + vs);
    } else if (kdv == 1) {
        yr = sgt * zt;
        sgc = std::sqrt(sgl * sgl + vs);
    } else if (kdv == 2) {
        yr = std::sqrt(sgt * sgt + sgl * sgl) * zt;
        sgc = std::sqrt(vs);
    } else {
        yr = sgt * zt + sgl * zl;
        sgc = std::sqrt(vs);
    }
    double avarv = prop.aref - vmd - yr - sgc * zc;
    // A gain over free space is compressed toward at most 2.9 dB.
    if (avarv < 0.0) avarv = avarv * (29.0 - avarv) / (29.0 - 10.0 * avarv);
    return avarv;
}

double qerfi(double q) {
    // A rational approximation of the normal's inverse, good to 4.5e-4.
    constexpr double c0 = 2.515516698;
    constexpr double c1 = 0.802853;
    constexpr double c2 = 0.010328;
    constexpr double d1 = 1.432788;
    constexpr double d2 = 0.189269;
    constexpr double d3 = 0.001308;
    const double x = 0.5 - q;
    double t = std::max(0.5 - std::abs(x), 0.000001);
    t = std::sqrt(-2.0 * std::log(t));
    double v = t - ((c2 * t + c1) * t + c0) / (((d3 * t + d2) * t + d1) * t + 1.0);
    if (x < 0.0) v = -v;
    return v;
}

}  // namespace rarovar::itm::detail
