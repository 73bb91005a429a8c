// The README says what the program does: every example runs as shown, the
// library snippet is the one the install test builds, and the engine's
// column of the published-figures table is what the engine answers.
//
// An example is an indented block whose first line is `    $ COMMAND` and
// one of whose commands names rarovar; each `$` line is a command (a line
// ending in a backslash goes on to the next), and the lines up to the next
// `$` are its exact standard output. The commands run with /bin/sh, in order, in a
// fresh folder that holds a copy of docs/, with the built rarovar first on
// the PATH. A file an example writes under the name of a file in docs/
// must be that file, byte for byte (so a picture shown is the one the
// example draws).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/rarovar.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> readme_lines() {
    std::istringstream in(slurp(README_PATH));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Example {
    int line;             // of the README, 1-based
    std::string command;  // as given to the shell
    std::string output;   // expected standard output
};

bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

bool names_rarovar(const std::string& command) {
    for (size_t at = command.find("rarovar"); at != std::string::npos; at = command.find("rarovar", at + 1)) {
        const bool start =
            at == 0 || !(std::isalnum(static_cast<unsigned char>(command[at - 1])) || command[at - 1] == '_');
        const size_t end = at + 7;
        const bool stop = end == command.size() || !(std::isalnum(static_cast<unsigned char>(command[end])) ||
                                                     command[end] == '_' || command[end] == '.');
        if (start && stop) return true;
    }
    return false;
}

// The examples of the README, block by block. Fenced blocks are skipped:
// what is inside them is shown, not run.
std::vector<std::vector<Example>> examples(const std::vector<std::string>& lines) {
    std::vector<std::vector<Example>> blocks;
    bool fenced = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (starts_with(lines[i], "```")) fenced = !fenced;
        const bool block_start = !fenced && starts_with(lines[i], "    $ ") && (i == 0 || lines[i - 1].empty());
        if (!block_start) continue;
        // The block: indented lines, and blank lines between them.
        size_t end = i;
        while (end < lines.size() && (starts_with(lines[end], "    ") || lines[end].empty())) ++end;
        while (end > i && lines[end - 1].empty()) --end;
        std::vector<Example> block;
        for (size_t k = i; k < end;) {
            if (!starts_with(lines[k], "    $ ")) {  // output before any command: not an example
                block.clear();
                break;
            }
            Example e{int(k + 1), lines[k].substr(6), ""};
            ++k;
            while (!e.command.empty() && e.command.back() == '\\' && k < end) e.command += "\n" + lines[k++];
            for (; k < end && !starts_with(lines[k], "    $ "); ++k)
                e.output += (lines[k].size() > 4 ? lines[k].substr(4) : "") + "\n";
            // A blank line before the next command only sets it apart.
            while (e.output.size() >= 2 && e.output.compare(e.output.size() - 2, 2, "\n\n") == 0) e.output.pop_back();
            block.push_back(std::move(e));
        }
        bool runs_rarovar = false;
        for (const Example& e : block) runs_rarovar = runs_rarovar || names_rarovar(e.command);
        if (runs_rarovar) blocks.push_back(std::move(block));
        i = end;
    }
    return blocks;
}

std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TEST(Readme, ExamplesPrintWhatTheyShow) {
    const auto blocks = examples(readme_lines());
    ASSERT_GE(blocks.size(), 4u) << "the README's examples were not found";

    char dir_template[] = "/tmp/rarovar_readme_XXXXXX";
    const fs::path dir = mkdtemp(dir_template);
    fs::copy(fs::path(SOURCE_DIR) / "docs", dir / "docs", fs::copy_options::recursive);
    const std::string bin = fs::path(RAROVAR_BIN).parent_path().string();
    for (const auto& block : blocks) {
        for (const Example& e : block) {
            const std::string script = "PATH=" + shell_quoted(bin) + ":\"$PATH\"\n" + e.command + "\n";
            std::ofstream(dir / "example.sh") << script;
            const std::string run =
                "cd " + shell_quoted(dir.string()) + " && /bin/sh example.sh >example.out 2>example.err";
            std::system(run.c_str());
            EXPECT_EQ(slurp(dir / "example.out"), e.output)
                << "README.md:" << e.line << ": $ " << e.command << "\nstandard error: " << slurp(dir / "example.err");
        }
    }
    fs::remove(dir / "example.sh");
    fs::remove(dir / "example.out");
    fs::remove(dir / "example.err");
    for (const auto& entry : fs::directory_iterator(dir)) {
        const fs::path shown = fs::path(SOURCE_DIR) / "docs" / entry.path().filename();
        if (!entry.is_regular_file() || !fs::exists(shown)) continue;
        EXPECT_TRUE(slurp(entry.path()) == slurp(shown)) << "an example writes " << entry.path().filename()
                                                         << ", which differs from docs/" << entry.path().filename();
    }
    fs::remove_all(dir);
}

// `man rarovar` is where the README sends a user for the rest: every command
// that `rarovar --help` lists has its line in the synopsis and its entry.
TEST(Manual, NamesEveryCommandOfTheHelp) {
    const std::string manual = slurp(fs::path(SOURCE_DIR) / "docs" / "rarovar.1");
    FILE* p = popen((std::string(RAROVAR_BIN) + " --help").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string help;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) help.append(buf, n);
    pclose(p);
    std::istringstream lines(help.substr(help.find("Subcommands:\n") + 13));
    int commands = 0;
    for (std::string line; std::getline(lines, line) && !line.empty(); ++commands) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        EXPECT_NE(manual.find("\n.B rarovar " + name + "\n"), std::string::npos) << name << " not in the synopsis";
        EXPECT_NE(manual.find("\n.TP\n.B " + name + "\n"), std::string::npos) << name << " has no entry";
    }
    EXPECT_GE(commands, 5);
}

// The example of the library is the consumer that the install test builds
// against the installed package and runs.
TEST(Readme, LibrarySnippetIsTheInstalledConsumer) {
    const auto lines = readme_lines();
    std::string snippet;
    bool in = false;
    bool found = false;
    for (const std::string& line : lines) {
        if (!in && line == "```cpp") {
            in = true;
            found = true;
            continue;
        }
        if (in && line == "```") break;
        if (in) snippet += line + "\n";
    }
    ASSERT_TRUE(found) << "no ```cpp block in the README";
    EXPECT_EQ(snippet, slurp(fs::path(SOURCE_DIR) / "tests/install/consumer/main.cpp"));
}

// "| F(50,50) | 265 | 6 | 100 | 70 | 16.2 | 16.16 | ..." : the engine's
// distance, to two decimals, is the seventh column.
TEST(Readme, PublishedFiguresTableShowsTheEnginesDistances) {
    int rows = 0;
    for (const std::string& line : readme_lines()) {
        if (!starts_with(line, "| F(50,")) continue;
        std::vector<std::string> cells;
        std::istringstream in(line.substr(1));
        for (std::string cell; std::getline(in, cell, '|');) {
            while (!cell.empty() && cell.front() == ' ') cell.erase(0, 1);
            while (!cell.empty() && cell.back() == ' ') cell.pop_back();
            cells.push_back(cell);
        }
        ASSERT_GE(cells.size(), 7u) << line;
        const rarovar::Curve curve = cells[0] == "F(50,10)"   ? rarovar::Curve::F50_10
                                     : cells[0] == "F(50,90)" ? rarovar::Curve::F50_90
                                                              : rarovar::Curve::F50_50;
        const rarovar::Station station{std::stod(cells[2]), std::stod(cells[3]), std::stoi(cells[1])};
        const rarovar::Answer a = rarovar::distance_to(station, curve, std::stod(cells[4]));
        char engine[32];
        std::snprintf(engine, sizeof engine, "%.2f", a.value);
        EXPECT_EQ(cells[6], engine) << line;
        ++rows;
    }
    EXPECT_GE(rows, 50);
}

}  // namespace
