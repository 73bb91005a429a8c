// Reads a TopoJSON topology of US counties and states (the us-atlas
// layout: objects "counties" and "states" sharing one set of arcs) and
// writes every arc once as a line, marked S when it bounds a state (state
// lines, the national border and the coast) or C when it bounds counties
// only. The arcs stay quantized: each line holds the first position in the
// topology's integer grid and the steps between the following ones, as
// TopoJSON keeps them, and the header gives the transform that maps the
// grid to longitude and latitude.
//
//   topojson_lines TOPOLOGY.json > boundaries.txt
//
// Output:
//   scale SX SY
//   translate TX TY
//   S N X0 Y0 DX1 DY1 ... DX(N-1) DY(N-1)
//   C N ...
// where longitude = X * SX + TX and latitude = Y * SY + TY, X and Y summed
// from the steps.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Every arc index a geometry uses: ~i names arc i reversed.
void collect_arcs(const json& arcs, std::set<long>& used) {
    if (arcs.is_number_integer()) {
        const long i = arcs.get<long>();
        used.insert(i < 0 ? ~i : i);
        return;
    }
    for (const json& a : arcs) collect_arcs(a, used);
}

std::set<long> arcs_of(const json& object) {
    std::set<long> used;
    for (const json& g : object.at("geometries"))
        if (g.contains("arcs")) collect_arcs(g.at("arcs"), used);
    return used;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: topojson_lines TOPOLOGY.json\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "topojson_lines: " << argv[1] << ": cannot be read\n";
        return 2;
    }
    try {
        const json topo = json::parse(in);
        if (topo.at("type") != "Topology") throw std::runtime_error("not a Topology");
        const json& t = topo.at("transform");
        const json& arcs = topo.at("arcs");
        const std::set<long> state = arcs_of(topo.at("objects").at("states"));
        const std::set<long> county = arcs_of(topo.at("objects").at("counties"));
        std::printf("scale %.17g %.17g\ntranslate %.17g %.17g\n", t.at("scale")[0].get<double>(),
                    t.at("scale")[1].get<double>(), t.at("translate")[0].get<double>(),
                    t.at("translate")[1].get<double>());
        long lines = 0, points = 0;
        for (size_t i = 0; i < arcs.size(); ++i) {
            const bool is_state = state.count(long(i)) > 0;
            if (!is_state && county.count(long(i)) == 0) continue;
            const json& arc = arcs[i];
            if (arc.size() < 2) continue;
            // The first position of a quantized arc is absolute, the rest
            // are steps from the one before: decode them to check that the
            // arc stays on the grid, and write them as they are.
            long x = 0, y = 0;
            std::string row = std::string(is_state ? "S " : "C ") + std::to_string(arc.size());
            for (const json& p : arc) {
                const long dx = p.at(0).get<long>(), dy = p.at(1).get<long>();
                x += dx;
                y += dy;
                if (x < 0 || y < 0 || x > 1000000 || y > 1000000) throw std::runtime_error("an arc leaves the grid");
                row += ' ';
                row += std::to_string(dx);
                row += ' ';
                row += std::to_string(dy);
            }
            std::printf("%s\n", row.c_str());
            ++lines;
            points += long(arc.size());
        }
        std::fprintf(stderr, "topojson_lines: %ld lines, %ld positions\n", lines, points);
    } catch (const std::exception& e) {
        std::cerr << "topojson_lines: " << argv[1] << ": " << e.what() << "\n";
        return 2;
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
}
