/*
 * Turns each non-blank line of the inputs text into a printed row or a reference figure, its first
 * word choosing which. Lines are taken one at a time, with a distance figure's tolerance parsed on
 * the way, and the first line that does not fit its layout ends the reading with an exception.
 */
#include "tools/curvegen/inputs.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace curvegen {

namespace {

// "0.05km", "0.5%" or "1%,0.3km".
bool parse_tolerance(const std::string& text, Reference& r) {
    // Clears the default 0.05 km, which would otherwise override a small share: "0.5%" at 4 km
    // must give 0.02 km.
    r.tol_km = 0.0;
    r.tol_share = 0.0;
    std::istringstream in(text);
    std::string part;
    bool any = false;
    while (std::getline(in, part, ',')) {
        std::istringstream num(part);
        double v = 0;
        std::string unit;
        if (!(num >> v) || !(num >> unit) || v <= 0) return false;
        if (unit == "km") r.tol_km = v;
        else if (unit == "%") r.tol_share = v / 100.0;
        else return false;
        any = true;
    }
    return any;
}

}  // namespace

// With "1%,0.3km" a figure at 80 km gets 0.8 km, and one at 20 km gets 0.3 km.
double Reference::tolerance() const { return std::max(tol_km, tol_share * distance); }

int Reference::band() const {
    if (channel >= 7 && channel <= 13) return 1;
    if (channel >= 14 && channel <= 83) return 2;
    return 0;
}

// The first match wins if a row is repeated. The pointer leads into rows, so it goes stale once
// rows grows or the Inputs is destroyed.
const PrintedRow* Inputs::row(const std::string& table, int number) const {
    for (const PrintedRow& r : rows) {
        if (r.table == table && r.row == number) return &r;
    }
    return nullptr;
}

Inputs read_inputs(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    Inputs inputs;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        bool ok = false;
        if (kind == "row") {
            PrintedRow r;
            ok = static_cast<bool>(words >> r.table >> r.row);
            for (double& v : r.values) ok = ok && static_cast<bool>(words >> v);
            if (ok) inputs.rows.push_back(r);
        } else if (kind == "figure" || kind == "field") {
            Reference r;
            r.is_field = kind == "field";
            int curve = 0;
            ok = static_cast<bool>(words >> curve >> r.channel >> r.erp >> r.haat);
            r.curve = curve == 50 ? CURVE_F50 : curve == 10 ? CURVE_F10 : CURVE_F90;
            ok = ok && (curve == 50 || curve == 10 || curve == 90);
            if (r.is_field) {
                // A field line gives distance before field, the reverse of a distance figure, and
                // keeps the default tolerance.
                ok = ok && static_cast<bool>(words >> r.distance >> r.field);
            } else {
                std::string tol;
                ok = ok && static_cast<bool>(words >> r.field >> r.distance >> tol >> r.group) &&
                     parse_tolerance(tol, r);
                if (r.group == "-") r.group.clear();
                // The note takes the rest of the line, so only rows and field lines can fail the
                // leftover-word test below.
                std::getline(words >> std::ws, r.note);
            }
            if (ok) inputs.refs.push_back(r);
        }
        std::string extra;
        if (!ok || (words >> extra)) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": malformed line");
        }
    }
    return inputs;
}

}  // namespace curvegen
