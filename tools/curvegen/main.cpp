// curvegen: rebuilds the six curve tables from the printed rows and the
// published figures in its inputs file.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/curvegen/build.h"
#include "tools/curvegen/checks.h"
#include "tools/curvegen/crosscheck.h"
#include "tools/curvegen/inputs.h"
#include "tools/curvegen/svg.h"
#include "tools/curvegen/writer.h"

// Runs either the cross-check or the rebuild, where each further argument adds output: the table
// source, then the charts. Returns 2 for missing arguments, 1 when an exception is caught and 0
// otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: curvegen INPUTS [TABLE_SOURCE [DOCS_DIR]]\n"
                     "       curvegen --cross-check INPUTS [JOBS]\n");
        return 2;
    }
    try {
        // The cross-check mode returns before any table or chart is written.
        if (std::string(argv[1]) == "--cross-check" && argc >= 3) {
            const curvegen::Inputs inputs = curvegen::read_inputs(argv[2]);
            const int jobs = argc >= 4 ? std::atoi(argv[3]) : 4;
            for (const auto& line : curvegen::cross_check_report(curvegen::cross_check(inputs, jobs)))
                std::printf("%s\n", line.c_str());
            return 0;
        }
        const curvegen::Inputs inputs = curvegen::read_inputs(argv[1]);
        const curvegen::TableSet tables = curvegen::build_tables(inputs);
        for (const auto& line : tables.log) std::printf("%s\n", line.c_str());
        if (argc >= 3) {
            std::ofstream out(argv[2], std::ios::binary);
            out << curvegen::table_source(tables);
            // A stream that failed to open stays failed through the write, so this one test
            // catches that as well.
            if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
        }
        if (argc >= 4) {
            // The directory must already exist, since opening a file does not create it. Charts
            // written before a failure stay on disk.
            auto write = [&](const std::string& name, const std::string& text) {
                const std::string path = std::string(argv[3]) + "/" + name + ".svg";
                std::ofstream out(path, std::ios::binary);
                out << text;
                if (!out) throw std::runtime_error("cannot write " + path);
            };
            // One chart for each table, named after it and drawn with all the reference figures
            // passed in; choosing among them is left to the chart code.
            for (int id = 0; id < curvegen::NTABLES; ++id) {
                write(curvegen::table_name(id), curvegen::chart_svg(tables, id, inputs.refs));
            }
            // F(50,90) is drawn for the television bands, whose exhibits use it.
            for (int band = 1; band <= 2; ++band) {
                write(curvegen::f90_chart_name(band), curvegen::f90_chart_svg(tables, band, inputs.refs));
            }
        }
        // The checks come after the files are written and their lines are only printed, so what
        // they report does not alter the exit status; an exception from them would still give 1.
        const curvegen::Checks checks = curvegen::run_checks(tables, inputs);
        for (const auto& line : checks.lines) std::printf("%s\n", line.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "curvegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
