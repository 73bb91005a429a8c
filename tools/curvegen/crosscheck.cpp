/*
 * Splits the distance figures into groups, then rebuilds all the tables once per group without
 * that group's figures and asks the engine for the missing answers. The rebuilds are dealt out to
 * forked children, which send back bare doubles through one pipe each. Parent and children walk
 * the same group list with the same stride, so the order of the bytes alone tells which figure an
 * answer belongs to. The report then formats the collected rows and sums them up by band.
 */
#include "tools/curvegen/crosscheck.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "engine/curve_tables.h"
#include "tools/curvegen/build.h"
#include "tools/curvegen/checks.h"
#include "tools/curvegen/probe.h"

using namespace rarovar;

namespace curvegen {

namespace {

// The groups left out in turn: a named group as a whole, every other
// distance figure on its own. Each is a list of indices into inputs.refs.
std::vector<std::vector<size_t>> groups_of(const Inputs& in) {
    std::vector<std::vector<size_t>> groups;
    std::map<std::string, size_t> named;
    for (size_t k = 0; k < in.refs.size(); ++k) {
        const Reference& r = in.refs[k];
        // Field figures are not predicted, but they belong to no group and so stay among the
        // inputs of every build.
        if (r.is_field) continue;
        if (r.group.empty()) {
            groups.push_back({k});
            continue;
        }
        auto it = named.find(r.group);
        if (it == named.end()) {
            // The size is taken before the push, so it is the index the new group is about to get.
            named[r.group] = groups.size();
            groups.push_back({k});
        } else {
            groups[it->second].push_back(k);
        }
    }
    return groups;
}

// Builds the tables without one group and answers its figures.
std::vector<double> predict(const Inputs& in, const std::vector<size_t>& group) {
    // Figures are dropped by index, not by value, so an equal figure outside the group stays in.
    // All tables are loaded before the first question, and this overwrites the engine's tables for
    // the whole process.
    Inputs without = in;
    without.refs.clear();
    for (size_t k = 0; k < in.refs.size(); ++k) {
        if (std::find(group.begin(), group.end(), k) == group.end()) without.refs.push_back(in.refs[k]);
    }
    const TableSet tables = build_tables(without);
    for (int id = 0; id < NTABLES; ++id) {
        StoredTable t(tables.tenths[id].size());
        for (size_t c = 0; c < t.size(); ++c) t[c] = static_cast<float>(tables.tenths[id][c] / 10.0);
        load_table(table_band(id), table_curve(id), t);
    }
    std::vector<double> out;
    for (size_t k : group) out.push_back(engine_answer(in.refs[k]));
    return out;
}

// A pipe may take fewer bytes than asked, so the loop goes on from where the last write stopped.
bool write_all(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// A read of 0 means the child closed its end before sending everything, which counts as failure
// just like an error.
bool read_all(int fd, void* data, size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

}  // namespace

std::vector<Prediction> cross_check(const Inputs& in, int jobs) {
    const std::vector<std::vector<size_t>> groups = groups_of(in);
    // Indexed like in.refs; the slots of field figures keep 0.0 and never reach the rows.
    std::vector<double> predicted(in.refs.size(), 0.0);
    // No more processes than groups, but at least one, which also keeps the stride below from
    // being zero.
    jobs = std::max(1, std::min<int>(jobs, static_cast<int>(groups.size())));
    // The engine keeps one set of working tables, so the builds run in
    // processes of their own; each sends its answers back through a pipe.
    struct Child {
        pid_t pid;
        int fd;
        int job;
    };
    std::vector<Child> children;
    for (int job = 0; job < jobs; ++job) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("cannot make a pipe");
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("cannot start a process");
        if (pid == 0) {
            ::close(fds[0]);
            bool ok = true;
            // With 3 jobs and 8 groups, job 1 builds groups 1, 4 and 7.
            for (size_t g = static_cast<size_t>(job); g < groups.size() && ok; g += static_cast<size_t>(jobs)) {
                std::vector<double> answers;
                try {
                    answers = predict(in, groups[g]);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "curvegen: without %s: %s\n", figure_line(in.refs[groups[g][0]], 0.0).c_str(),
                                 e.what());
                    ::_exit(1);
                }
                ok = write_all(fds[1], answers.data(), answers.size() * sizeof(double));
            }
            ::_exit(ok ? 0 : 1);
        }
        ::close(fds[1]);
        // The parent's write end is closed before the next fork, so no later child inherits it and
        // a child that dies early shows up as end of file.
        children.push_back({pid, fds[0], job});
    }
    bool ok = true;
    for (const Child& c : children) {
        for (size_t g = static_cast<size_t>(c.job); g < groups.size(); g += static_cast<size_t>(jobs)) {
            std::vector<double> answers(groups[g].size());
            // After a failure nothing more is read, yet the loop still closes each pipe and waits
            // for each child before the throw.
            ok = ok && read_all(c.fd, answers.data(), answers.size() * sizeof(double));
            for (size_t k = 0; ok && k < groups[g].size(); ++k) predicted[groups[g][k]] = answers[k];
        }
        ::close(c.fd);
        int status = 0;
        ::waitpid(c.pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!ok) throw std::runtime_error("a cross-check build failed");
    std::vector<Prediction> rows;
    for (const std::vector<size_t>& g : groups) {
        // Rows follow the groups, so a named group's figures stand together at the place of its
        // first one.
        for (size_t k : g) rows.push_back({in.refs[k], predicted[k]});
    }
    return rows;
}

std::vector<std::string> cross_check_report(const std::vector<Prediction>& rows) {
    std::vector<std::string> out;
    out.push_back("Leave-one-out: each figure (a TV exhibit as a whole) predicted by tables built without it:");
    out.push_back("  curve    channel   ERP kW  HAAT m  field  published  predicted   error km  error %");
    std::vector<double> fm, tv;
    for (const Prediction& p : rows) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "  %s  %3d  %8.3f  %6.1f  %5.1f  %9.3f  %9.3f  %+9.3f  %+7.2f",
                      curve_name(p.ref.curve), p.ref.channel, p.ref.erp, p.ref.haat, p.ref.field, p.ref.distance,
                      p.predicted, p.error_km(), 100.0 * p.error_share());
        out.push_back(buf);
        (p.ref.band() == 0 ? fm : tv).push_back(std::fabs(100.0 * p.error_share()));
    }
    // Takes its own copy to sort, leaving the worst error last. Of five values the median is the
    // third, of four the mean of the second and third; an empty set gets no line.
    auto summary = [&](const char* what, std::vector<double> v) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        const double median = n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
        char buf[160];
        std::snprintf(buf, sizeof buf, "  %s: %zu figures, worst %.2f %%, median %.2f %%", what, n, v.back(), median);
        out.push_back(buf);
    };
    summary("FM and low VHF", fm);
    summary("TV", tv);
    return out;
}

}  // namespace curvegen
