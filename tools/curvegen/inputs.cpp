#include "tools/curvegen/inputs.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace curvegen {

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
        } else if (kind == "distance" || kind == "field") {
            Reference r;
            r.is_field = kind == "field";
            ok = static_cast<bool>(words >> r.curve >> r.erp >> r.haat);
            if (r.is_field) {
                ok = ok && static_cast<bool>(words >> r.distance >> r.field);
            } else {
                ok = ok && static_cast<bool>(words >> r.field >> r.distance);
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
