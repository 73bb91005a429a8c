/*
 * Writes a study's rows as aligned text, CSV or JSON, one record per pair. write_table picks the
 * format; text and CSV share their column names and cells through Columns and row_cells, while
 * JSON sets its own keys and keeps more decimals. Places are optional in all three: an empty list
 * means they are not written, and otherwise the list must hold one entry per row, in row order,
 * because the writers index it by row without a check.
 */
#include "study/study_table.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "contour/contour.h"
#include "contour/contour_places.h"
#include "inputs/csv.h"
#include "inputs/numbers.h"
#include "inputs/text.h"
#include "study/rules.h"

namespace rarovar::study {

namespace {

// A pointer to the function, through which default arguments are not available, so each call
// passes the decimals.
constexpr auto fixed = inputs::fixed_text;

// The MHz of an FM channel, as written: channel 200 is 87.9 MHz, and each
// channel 0.2 MHz above the one before.
std::string mhz_text(int channel) {
    // Counted in whole tenths of a MHz, so no binary fraction can creep in: channel 201 gives 879
    // + 2 = 881, written as 88.1.
    const int tenths = 879 + 2 * (channel - 200);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// An azimuth in [0, 360) to `decimals`, where rounding up to 360 is 0.
double bearing_rounded(double deg, int decimals) {
    // Rounded as text first, because the wrap shows only afterwards: 359.97 to one decimal becomes
    // 360.0 and so 0, but to three decimals it stays 359.97.
    const double v = std::stod(fixed(deg, decimals));
    return v >= 360.0 ? 0.0 : v;
}

// With --places, the places inside each row's overlap; empty without.
using RowPlaces = std::vector<OverlapPlaces>;

// The columns of a row in every format. The MHz columns are written when
// the stations file named channels by MHz.
struct Columns {
    bool mhz = false;
    std::vector<std::string> names() const {
        std::vector<std::string> n = {"protected_id", "interfering_id", "protected_channel", "interfering_channel"};
        // The order here is matched by position in row_cells, so a column added or moved in one
        // must be changed in the other too: 13 columns without the MHz pair, 15 with it.
        if (mhz) n.insert(n.end(), {"protected_mhz", "interfering_mhz"});
        n.insert(n.end(), {"protected_class", "interfering_class", "channel_offset", "protected_dbu", "interfering_dbu",
                           "distance_km", "bearing_deg", "overlap_km2", "deepest_km"});
        return n;
    }
    // Names and classes, which the text table sets to the left.
    bool is_name(const std::string& column) const { return column.ends_with("_id") || column.ends_with("_class"); }
};

std::string class_name(int cls) { return std::string(station_classes()[size_t(cls)].name); }

// A row's cells as text, in the order of Columns::names; `none` stands for
// a bearing between two stations at one point.
std::vector<std::string> row_cells(const StudyResult& R, const PairRow& r, const Columns& columns,
                                   const std::string& none) {
    const StudyStation &p = R.stations[r.protected_station], &q = R.stations[r.interfering_station];
    std::vector<std::string> c = {p.id, q.id, std::to_string(p.channel), std::to_string(q.channel)};
    if (columns.mhz) c.insert(c.end(), {mhz_text(p.channel), mhz_text(q.channel)});
    // The bearing is optional and is read only when present; the caller chooses what stands in its
    // place, a dash in the text table and an empty field in CSV.
    c.insert(c.end(), {class_name(p.cls), class_name(q.cls), std::to_string(r.channel_offset),
                       contour::number_text(r.protected_dbu, 2), contour::number_text(r.interfering_dbu, 2),
                       fixed(r.distance_km, 2), r.bearing_deg ? fixed(bearing_rounded(*r.bearing_deg, 1), 1) : none,
                       fixed(r.overlap_km2, 2), fixed(r.deepest_km, 2)});
    return c;
}

// The table for a terminal: every cell as messages show text (a control
// character escaped), padded by the columns it takes on the screen.
void write_text(std::ostream& out, const StudyResult& R, const Columns& columns, const RowPlaces& places) {
    if (!R.rows.empty()) {
        const std::vector<std::string> names = columns.names();
        std::vector<std::vector<std::string>> cells;
        std::vector<size_t> width;
        // The headings set the smallest widths, and the rows below can only widen them.
        for (const std::string& h : names) width.push_back(h.size());
        for (const PairRow& r : R.rows) {
            cells.push_back(row_cells(R, r, columns, "-"));
            for (size_t i = 0; i < width.size(); ++i) {
                // Escaped before it is measured, since escaping can change the width, and stored
                // back so that the printed cell is the measured one.
                cells.back()[i] = inputs::shown(cells.back()[i]);
                width[i] = std::max(width[i], inputs::display_width(cells.back()[i]));
            }
        }
        // Names to the left, numbers to the right.
        const auto line = [&](const std::vector<std::string>& c) {
            std::string s;
            for (size_t i = 0; i < c.size(); ++i) {
                // Each width is the largest of its column, so this difference does not fall below
                // zero. Padding by display width rather than by bytes keeps names with accented
                // letters in line.
                const std::string pad(width[i] - inputs::display_width(c[i]), ' ');
                s += i == 0 ? "" : "  ";
                s += columns.is_name(names[i]) ? c[i] + pad : pad + c[i];
            }
            while (!s.empty() && s.back() == ' ') s.pop_back();
            out << s << "\n";
        };
        line(names);
        for (const auto& c : cells) line(c);
    }
    // The summary is written even when there are no rows and no table above it.
    out << R.studied << (R.studied == 1 ? " station" : " stations") << " studied, " << R.pairs_considered
        << (R.pairs_considered == 1 ? " pair" : " pairs") << " considered, " << R.overlaps
        << (R.overlaps == 1 ? " overlap" : " overlaps") << "\n";
    if (places.empty()) return;
    out << "\nPlaces inside each overlap (" << contour::PLACES_NOTE << "):\n";
    for (size_t i = 0; i < R.rows.size(); ++i) {
        const PairRow& r = R.rows[i];
        // Skipped by area without renumbering, since i must go on matching the row's entry in
        // places.
        if (r.overlap_km2 <= 0.0) continue;
        out << R.stations[r.protected_station].id << " / " << R.stations[r.interfering_station].id << ": "
            << places[i].found.size() << (places[i].found.size() == 1 ? " place" : " places") << ", population "
            << places[i].population;
        if (!places[i].found.empty()) out << ": " << places_text(places[i]);
        out << "\n";
    }
}

void write_csv(std::ostream& out, const StudyResult& R, const Columns& columns, const RowPlaces& places) {
    std::string s;
    // The string is empty only before the first name, so the comma goes between names and not in
    // front.
    for (const std::string& h : columns.names()) s += (s.empty() ? "" : ",") + h;
    // The places inside the overlap as "Name, ST (population); ...".
    if (!places.empty()) s += ",places_population,places";
    out << s << "\n";
    for (size_t k = 0; k < R.rows.size(); ++k) {
        const PairRow& r = R.rows[k];
        s.clear();
        std::vector<std::string> c = row_cells(R, r, columns, "");
        if (!places.empty()) {
            // These two cells follow the order of the two headings added above.
            c.push_back(std::to_string(places[k].population));
            c.push_back(places_text(places[k]));
        }
        for (size_t i = 0; i < c.size(); ++i) {
            if (i) s += ',';
            // Each field passes through the CSV helper because ids and place texts can hold
            // commas, as in "Alpha, AA (1200)".
            inputs::append_csv_field(s, c[i]);
        }
        out << s << "\n";
    }
}

void write_json(std::ostream& out, const StudyResult& R, const Columns& columns, const RowPlaces& places) {
    // One object per line with no array around them, so a study without rows writes nothing.
    for (size_t k = 0; k < R.rows.size(); ++k) {
        const PairRow& r = R.rows[k];
        const StudyStation &p = R.stations[r.protected_station], &q = R.stations[r.interfering_station];
        // The ordered type keeps the keys in the order they are set; the plain json type would
        // sort them by name.
        nlohmann::ordered_json j;
        j["protected_id"] = p.id;
        j["interfering_id"] = q.id;
        j["protected_channel"] = p.channel;
        j["interfering_channel"] = q.channel;
        if (columns.mhz) {
            // Parsed back from the text so that the value is a JSON number, 88.1 and not "88.1".
            j["protected_mhz"] = std::stod(mhz_text(p.channel));
            j["interfering_mhz"] = std::stod(mhz_text(q.channel));
        }
        j["protected_class"] = class_name(p.cls);
        j["interfering_class"] = class_name(q.cls);
        j["channel_offset"] = r.channel_offset;
        j["protected_dbu"] = r.protected_dbu;
        j["interfering_dbu"] = r.interfering_dbu;
        // Rounded through text to three decimals: 12.34567 is written as 12.346. The field
        // strengths above go out unrounded.
        j["distance_km"] = std::stod(fixed(r.distance_km, 3));
        // Two stations at one point have no bearing, which is null here; the key is still present.
        j["bearing_deg"] = r.bearing_deg ? nlohmann::ordered_json(bearing_rounded(*r.bearing_deg, 3)) : nullptr;
        j["overlap_km2"] = std::stod(fixed(r.overlap_km2, 3));
        j["deepest_km"] = std::stod(fixed(r.deepest_km, 3));
        // With places, the three keys are set on every row, and a row with nothing inside gets an
        // empty array.
        if (!places.empty()) {
            // Distance and bearing from the protected station.
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const places::PlaceInside& f : places[k].found)
                list.push_back({{"name", f.place->name},
                                {"region", f.place->region},
                                {"country", f.place->country},
                                {"population", f.place->population},
                                {"distance_km", std::stod(fixed(f.distance_km, 3))},
                                {"bearing_deg", std::stod(fixed(f.bearing_deg, 1))}});
            j["places"] = std::move(list);
            j["population"] = places[k].population;
            j["counts"] = contour::PLACES_NOTE;
        }
        // An indent of -1 keeps the object on one line, which the line-by-line output depends on.
        // UTF-8 is written as it is, and invalid bytes become the replacement character, where the
        // default handler would throw partway through the output.
        out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
}

}  // namespace

void write_table(std::ostream& out, const StudyResult& result, const TableOptions& options,
                 const std::vector<OverlapPlaces>& places) {
    // The MHz choice is made once here and handed to whichever writer runs, so headings and cells
    // agree on it.
    const Columns columns{.mhz = options.mhz};
    switch (options.format) {
    case TableFormat::Csv: write_csv(out, result, columns, places); break;
    case TableFormat::Json: write_json(out, result, columns, places); break;
    case TableFormat::Text: write_text(out, result, columns, places); break;
    }
}

}  // namespace rarovar::study
