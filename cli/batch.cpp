#include "cli/batch.h"

#include <algorithm>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "cli/commands.h"
#include "inputs/csv.h"
#include "inputs/files.h"
#include "inputs/jsonl.h"
#include "inputs/rows.h"
#include "inputs/text.h"

namespace rarovar::cli {

namespace {

using inputs::append_csv_field;
using inputs::CsvReader;
using inputs::CsvRecord;
using inputs::is_blank;
using inputs::trim;

// Where the columns the engine needs stand in a row.
struct Layout {
    std::vector<std::string> names;
    int erp = -1;
    bool erp_dbk = false;
    int haat = -1;
    HeightUnit haat_unit = HeightUnit::M;
    int channel = -1;
    bool mhz = false;
    int curve = -1;
    int distance = -1;  // the distance whose field is asked for
    int field = -1;     // the field whose distance is asked for
    DistanceUnit distance_unit = DistanceUnit::KM;
    FieldUnit field_unit = FieldUnit::DBU;
};

Layout read_header(const CsvRecord& record) {
    const inputs::Header header(record, {.max_columns = MAX_BATCH_COLUMNS, .once = {}});
    Layout L;
    L.names = header.names();
    for (const std::string& name : L.names)
        if (name == "result" || name == "unit" || name == "code" || name == "message")
            throw UsageError("header", "column '" + name + "' is written by the batch; rename it");
    const std::vector<size_t> at = header.columns(
        {"erp_kw|erp_dbk", "haat_m|haat_ft", "channel|mhz", "curve", "distance_km|distance_mi", "field_dbu|field_mvm"});
    // The index of each, -1 when absent; whether it is the named one.
    const auto index = [&](size_t k) { return at[k] == inputs::Header::npos ? -1 : int(at[k]); };
    const auto is = [&](size_t k, std::string_view name) {
        return at[k] != inputs::Header::npos && L.names[at[k]] == name;
    };
    L.erp = index(0);
    L.erp_dbk = is(0, "erp_dbk");
    L.haat = index(1);
    L.haat_unit = is(1, "haat_ft") ? HeightUnit::FT : HeightUnit::M;
    L.channel = index(2);
    L.mhz = is(2, "mhz");
    L.curve = index(3);
    L.distance = index(4);
    L.distance_unit = is(4, "distance_mi") ? DistanceUnit::MI : DistanceUnit::KM;
    L.field = index(5);
    L.field_unit = is(5, "field_mvm") ? FieldUnit::MVM : FieldUnit::DBU;
    if (L.erp < 0) throw UsageError("header", "no erp_kw or erp_dbk column");
    if (L.haat < 0) throw UsageError("header", "no haat_m or haat_ft column");
    if (L.channel < 0) throw UsageError("header", "no channel or mhz column");
    if (L.distance < 0 && L.field < 0)
        throw UsageError("header", "no distance_km, distance_mi, field_dbu or field_mvm column");
    return L;
}

// Whether every byte of `s` is printable ASCII (0x20 to 0x7E) other than
// a quote or a backslash, eight at a time: such a text holds no control
// character, and is its own JSON string between quotes.
bool plain_text(std::string_view s) {
    constexpr uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;
    const auto word_plain = [&](const char* at) {
        uint64_t w = 0;
        std::memcpy(&w, at, 8);
        const uint64_t below = (w - ONES * 0x20) & ~w & HIGH;           // a byte under 0x20
        const uint64_t above = ((w + ONES * (127 - 0x7E)) | w) & HIGH;  // a byte over 0x7E
        const uint64_t q = w ^ (ONES * '"'), b = w ^ (ONES * '\\');
        const uint64_t special = ((q - ONES) & ~q & HIGH) | ((b - ONES) & ~b & HIGH);  // a quote or a backslash
        return (below | above | special) == 0;
    };
    if (s.size() >= 8) {
        for (size_t i = 0; i + 8 <= s.size(); i += 8)
            if (!word_plain(s.data() + i)) return false;
        return word_plain(s.data() + s.size() - 8);  // the last bytes, overlapping
    }
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || c == '"' || c == '\\') return false;
    }
    return true;
}

// The curve cells met so far and the curves they name: a batch's curve
// column holds a few spellings, each read once. A cell that names no curve
// is not kept (it fails its row each time, with its message).
class CurveCells {
public:
    Curve read(std::string_view name, std::string_view text) {
        for (const auto& [cell, curve] : known_)
            if (cell == text) return curve;
        const Curve curve = curve_value(name, text);
        if (known_.size() < 8) known_.emplace_back(std::string(text), curve);
        return curve;
    }

private:
    std::vector<std::pair<std::string, Curve>> known_;
};

struct RowAnswer {
    Answer answer;
    bool find_field = true;  // the question the row asked
    std::string error;       // a row that could not be read
    // Every cell printable ASCII with no quote or backslash: written into
    // CSV and JSON as it was read.
    bool plain = false;
};

RowAnswer answer_row(const Layout& L, const CsvRecord& r, CurveCells& curves) {
    RowAnswer out;
    out.find_field = L.field < 0;
    try {
        if (!r.error.empty()) throw UsageError("line " + std::to_string(r.line), r.error);
        if (r.fields.size() != L.names.size())
            throw UsageError(
                "line " + std::to_string(r.line),
                std::to_string(r.fields.size()) + " fields where the header has " + std::to_string(L.names.size()));
        auto cell = [&](int i) { return r.fields[size_t(i)]; };
        auto name = [&](int i) { return std::string_view(L.names[size_t(i)]); };
        // Every cell is carried into the output, so a control character in
        // any of them refuses the row (and the cell is written empty). A
        // record without quotes is its cells and the commas between them,
        // so one look at its text clears them all.
        out.plain = !r.quoted && plain_text(r.text);
        if (!out.plain)
            for (size_t i = 0; i < r.fields.size(); ++i)
                if (inputs::find_control(r.fields[i]) != std::string_view::npos)
                    throw UsageError(name(int(i)), inputs::control_fault(r.fields[i]));
        // With both a distance and a field column, the row answers the one
        // it fills.
        if (L.distance >= 0 && L.field >= 0) {
            const bool distance_given = !trim(cell(L.distance)).empty();
            const bool field_given = !trim(cell(L.field)).empty();
            if (distance_given == field_given)
                throw UsageError(
                    distance_given ? name(L.distance) : "line " + std::to_string(r.line),
                    distance_given
                        ? "give " + std::string(name(L.distance)) + " or " + std::string(name(L.field)) + ", not both"
                        : "no " + std::string(name(L.distance)) + " or " + std::string(name(L.field)) + " given");
            out.find_field = distance_given;
        }
        Station s;
        s.erp_kw = L.erp_dbk ? erp_dbk_value(name(L.erp), cell(L.erp)) : erp_kw_value(name(L.erp), cell(L.erp));
        s.haat_m = haat_value(name(L.haat), cell(L.haat), L.haat_unit);
        s.channel = L.mhz ? mhz_channel_value(name(L.channel), cell(L.channel))
                          : channel_value(name(L.channel), cell(L.channel));
        // An empty curve cell is the default curve.
        const Curve curve =
            L.curve < 0 || trim(cell(L.curve)).empty() ? Curve::F50_50 : curves.read(name(L.curve), cell(L.curve));
        if (out.find_field) {
            const double km = distance_km_value(name(L.distance), cell(L.distance), L.distance_unit);
            out.answer = field_at(s, curve, km);
        } else {
            const double dbu = field_dbu_value(name(L.field), cell(L.field), L.field_unit);
            out.answer = distance_to(s, curve, dbu);
        }
    } catch (const UsageError& e) {
        out.error = e.what();
        if (out.error.rfind("line ", 0) != 0) out.error = "line " + std::to_string(r.line) + ": " + out.error;
    }
    return out;
}

// Output in blocks, so that a large batch is written as it goes.
class Sink {
public:
    explicit Sink(std::ostream& os) : os_(os) { buffer.reserve(1 << 17); }
    ~Sink() { flush(); }
    void maybe_flush() {
        if (buffer.size() >= (1 << 16)) flush();
    }
    void flush() {
        if (buffer.empty()) return;
        os_.write(buffer.data(), std::streamsize(buffer.size()));
        buffer.clear();
    }
    void flush_stream() {
        flush();
        os_.flush();
    }
    std::string buffer;

private:
    std::ostream& os_;
};

// A source that may keep the reader waiting (a pipe) has every answer so
// far written out first: a row in, its answer out.
class FlushingSource : public inputs::ByteSource {
public:
    FlushingSource(inputs::ByteSource& source, Sink& sink) : source_(source), sink_(sink) {}
    size_t read(char* buffer, size_t size) override {
        if (source_.may_wait()) sink_.flush_stream();
        return source_.read(buffer, size);
    }

private:
    inputs::ByteSource& source_;
    Sink& sink_;
};

void append_integer(std::string& out, long v) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, size_t(r.ptr - b));  // a length, not a range: the range form goes through replace
}

// The message column of each code, quoted once for CSV.
std::string csv_message(int code) {
    std::string m;
    append_csv_field(m, message(Code(code)));
    return m;
}

// Whether the record's text is what append_csv_field writes for its
// fields: no quote in it, so no field holds a comma, a quote or a line end,
// and no field starts or ends with a blank.
bool copies_as_written(const CsvRecord& record, size_t columns, bool plain) {
    if (record.quoted || record.fields.size() != columns) return false;
    // Plain text without a space has no blank at all.
    if (plain && record.text.find(' ') == std::string_view::npos) return true;
    for (const std::string_view f : record.fields)
        if (!f.empty() && (is_blank(f.front()) || is_blank(f.back()))) return false;
    return true;
}

// A row's error; for a row longer than the header, with the fields beyond
// it, quoted as messages quote what was read, so that they are not lost
// from an output that has no column for them.
// The list stops at about 1,000 bytes, so that a row of a million commas
// does not make a message four times its size: the rest are counted.
std::string row_error(const Layout& L, const CsvRecord& record, const RowAnswer& a) {
    std::string m = a.error;
    if (record.fields.size() <= L.names.size()) return m;
    m += "; the extra fields were ";
    const size_t start = m.size();
    size_t i = L.names.size();
    for (; i < record.fields.size() && m.size() - start < 1000; ++i)
        m += (i > L.names.size() ? ", " : "") + inputs::quoted(record.fields[i]);
    if (i < record.fields.size()) {
        const bool all_empty = std::all_of(record.fields.begin() + long(i), record.fields.end(),
                                           [](std::string_view f) { return f.empty(); });
        m += ", and " + std::to_string(record.fields.size() - i) + " more" + (all_empty ? ", all empty" : "");
    }
    return m;
}

// An input cell as the output carries it: empty when it holds a control
// character (the row is refused, and its message shows the cell escaped).
std::string_view carried(std::string_view cell) {
    return plain_text(cell) || inputs::find_control(cell) == std::string_view::npos ? cell : std::string_view();
}

void count(BatchCounts& counts, const CsvRecord& record, const RowAnswer& a) {
    ++counts.failed;
    if (!a.error.empty()) ++counts.unreadable;
    if (counts.failed > 1) return;
    counts.first_failure =
        a.error.empty() ? "line " + std::to_string(record.line) + ": " + std::string(message(a.answer.code)) : a.error;
}

template <class Rows>
void write_csv(const Layout& L, Rows& reader, CsvRecord& record, const BatchOptions& options, Sink& sink,
               BatchCounts& counts) {
    std::string& out = sink.buffer;
    for (size_t i = 0; i < L.names.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_csv_field(out, L.names[i]);
    }
    out.append(L.names.empty() ? "result,unit,code,message\n" : ",result,unit,code,message\n");
    const std::string field_unit(unit_name(options.units.field)), distance_unit(unit_name(options.units.distance));
    // The end of an answered row for each code, written once: ",code,message\n".
    std::string tails[11];
    for (int c = 0; c <= 10; ++c) {
        tails[c].push_back(',');
        append_integer(tails[c], c);
        tails[c].push_back(',');
        tails[c] += csv_message(c);
        tails[c].push_back('\n');
    }
    CurveCells curves;
    while (reader.next(record)) {
        ++counts.rows;
        const RowAnswer a = answer_row(L, record, curves);
        // Every input column, as read; a short row is padded, so that the
        // output stays rectangular. A full row that needs no quoting is
        // copied as it was written.
        if (a.error.empty() && copies_as_written(record, L.names.size(), a.plain)) {
            out.append(record.text);
        } else {
            for (size_t i = 0; i < L.names.size(); ++i) {
                if (i > 0) out.push_back(',');
                if (i < record.fields.size()) append_csv_field(out, carried(record.fields[i]));
            }
        }
        if (!a.error.empty()) {
            out.append(",,,,");
            append_csv_field(out, row_error(L, record, a));
            out.push_back('\n');
            count(counts, record, a);
        } else {
            out.push_back(',');
            if (a.answer.answered) {
                if (a.find_field) append_field(out, a.answer.value, options.units);
                else append_distance(out, a.answer.value, options.units);
            } else {
                count(counts, record, a);
            }
            out.push_back(',');
            out.append(a.find_field ? field_unit : distance_unit);
            const int code = code_number(a.answer.code);
            if (code >= 0 && code <= 10) {
                out.append(tails[code]);
            } else {
                out.push_back(',');
                append_integer(out, code);
                out.push_back(',');
                append_csv_field(out, message(a.answer.code));
                out.push_back('\n');
            }
        }
        sink.maybe_flush();
    }
}

// Appends `s` as a JSON string, exactly as nlohmann's dump (no ASCII
// escaping, invalid UTF-8 replaced) writes it. Printable ASCII, the common
// case, is escaped here; a string with any byte past ASCII goes through the
// library, so that the replacement of bytes that are not UTF-8 stays its own.
void append_json_string(std::string& out, std::string_view s) {
    if (plain_text(s)) {
        out.push_back('"');
        out.append(s.data(), s.size());
        out.push_back('"');
        return;
    }
    if (std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    size_t plain = 0;  // the start of the run not yet copied
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        out.push_back('\\');
        switch (c) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '\b': out.push_back('b'); break;
        case '\f': out.push_back('f'); break;
        case '\n': out.push_back('n'); break;
        case '\r': out.push_back('r'); break;
        case '\t': out.push_back('t'); break;
        default:
            out.append("u00");
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out.push_back('"');
}

// A number as nlohmann writes a double: its shortest round-trip form, ".0"
// on a whole number, null when not finite.
void append_json_number(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out.append("null");
        return;
    }
    char b[64];
    const char* end = nlohmann::detail::to_chars(b, b + sizeof b, v);
    out.append(b, size_t(end - b));
}

// One object a row, written directly in the order "line", "input",
// "result", "unit", "code", "message" (what an ordered_json filled in that
// order would dump). "input" is the row itself, every column as the text
// it was read as (the JSON form of the CSV's input columns), not the values
// read from it that field and distance echo as "inputs".
template <class Rows>
void write_jsonl(const Layout& L, Rows& reader, CsvRecord& record, const BatchOptions& options, Sink& sink,
                 BatchCounts& counts) {
    const Units& u = options.units;
    std::string& out = sink.buffer;
    // The header's keys, each escaped once with its colon: ("name":).
    std::vector<std::string> keys(L.names.size());
    for (size_t i = 0; i < L.names.size(); ++i) {
        append_json_string(keys[i], L.names[i]);
        keys[i].push_back(':');
    }
    const bool names_distinct =
        std::unordered_set<std::string_view>(L.names.begin(), L.names.end()).size() == L.names.size();
    std::string unit_tail[2];  // ,"unit":"..." for a distance's field, for a field's distance
    for (int find_field = 0; find_field < 2; ++find_field) {
        unit_tail[find_field] = ",\"unit\":";
        append_json_string(unit_tail[find_field], find_field ? unit_name(u.field) : unit_name(u.distance));
    }
    // ,"code":N,"message":"..."} for each code, written once.
    std::unordered_map<int, std::string> code_tails;
    auto code_tail = [&](Code code) -> const std::string& {
        const int n = code_number(code);
        auto [at, fresh] = code_tails.try_emplace(n);
        if (fresh) {
            at->second = ",\"code\":";
            append_integer(at->second, n);
            at->second.append(",\"message\":");
            append_json_string(at->second, message(code));
            at->second.append("}\n");
        }
        return at->second;
    };
    // The (key, value) pairs of a row that has fields beyond the header or
    // a name given twice: a name given twice keeps its first place and its
    // last value.
    std::vector<std::pair<std::string, std::string_view>> members;
    std::unordered_map<std::string, size_t> place;
    CurveCells curves;
    while (reader.next(record)) {
        ++counts.rows;
        const RowAnswer a = answer_row(L, record, curves);
        out.append("{\"line\":");
        append_integer(out, record.line);
        out.append(",\"input\":{");
        // JSON holds only valid UTF-8: a byte that is not is written as
        // U+FFFD (the text "\xFF" would read as what a user might have
        // typed).
        if (a.plain && names_distinct && record.fields.size() <= L.names.size()) {
            // "key":"cell" pairs written through one cursor.
            size_t size = 0;
            for (size_t i = 0; i < record.fields.size(); ++i) size += keys[i].size() + record.fields[i].size() + 3;
            const size_t at = out.size();
            out.resize(at + size);
            char* p = out.data() + at;
            for (size_t i = 0; i < record.fields.size(); ++i) {
                if (i > 0) *p++ = ',';
                std::memcpy(p, keys[i].data(), keys[i].size());
                p += keys[i].size();
                *p++ = '"';
                std::memcpy(p, record.fields[i].data(), record.fields[i].size());
                p += record.fields[i].size();
                *p++ = '"';
            }
            out.resize(size_t(p - out.data()));
        } else if (names_distinct && record.fields.size() <= L.names.size()) {
            for (size_t i = 0; i < record.fields.size(); ++i) {
                if (i > 0) out.push_back(',');
                out.append(keys[i]);
                append_json_string(out, carried(record.fields[i]));
            }
        } else {
            members.clear();
            place.clear();
            for (size_t i = 0; i < record.fields.size(); ++i) {
                std::string key = i < L.names.size() ? L.names[i] : "field_" + std::to_string(i + 1);
                const std::string_view value = carried(record.fields[i]);
                const auto [at, fresh] = place.emplace(key, members.size());
                if (fresh) members.emplace_back(std::move(key), value);
                else members[at->second].second = value;
            }
            for (size_t i = 0; i < members.size(); ++i) {
                if (i > 0) out.push_back(',');
                append_json_string(out, members[i].first);
                out.push_back(':');
                append_json_string(out, members[i].second);
            }
        }
        out.append("},\"result\":");
        const bool answered = a.error.empty() && a.answer.answered;
        if (!answered) out.append("null");
        else if (a.find_field)
            append_json_number(out, json_value(field_in(a.answer.value, u.field), u.field == FieldUnit::MVM));
        else
            append_json_number(out,
                               json_value(distance_in(a.answer.value, u.distance), u.distance == DistanceUnit::MI));
        out.append(unit_tail[a.find_field ? 1 : 0]);
        if (a.error.empty()) {
            out.append(code_tail(a.answer.code));
        } else {
            out.append(",\"code\":null,\"message\":");
            append_json_string(out, inputs::valid_utf8(row_error(L, record, a)));
            out.append("}\n");
        }
        if (!answered) count(counts, record, a);
        sink.maybe_flush();
    }
}

template <class Rows>
BatchCounts run(Rows& reader, const BatchOptions& options, Sink& sink) {
    CsvRecord record;
    if (!reader.next(record)) throw UsageError("header", "no header row");
    const Layout L = read_header(record);
    BatchCounts counts;
    if (options.format == "jsonl") write_jsonl(L, reader, record, options, sink, counts);
    else write_csv(L, reader, record, options, sink, counts);
    sink.flush();
    return counts;
}

struct BatchArgs {
    BatchOptions options;
    std::string file;
};

}  // namespace

BatchCounts run_batch(inputs::ByteSource& input, const BatchOptions& options, std::ostream& out) {
    Sink sink(out);
    FlushingSource flushing(input, sink);
    inputs::PeekedSource source(flushing);
    if (inputs::looks_like_jsonl(source.head())) {
        inputs::JsonlRecords rows(source);
        return run(rows, options, sink);
    }
    CsvReader reader(source);
    return run(reader, options, sink);
}

BatchCounts run_batch(std::string_view input, const BatchOptions& options, std::ostream& out) {
    Sink sink(out);
    if (inputs::looks_like_jsonl(input)) {
        inputs::JsonlRecords rows(input);
        return run(rows, options, sink);
    }
    CsvReader reader(input);
    return run(reader, options, sink);
}

int batch_status(const BatchCounts& counts) { return counts.unreadable > 0 ? 2 : counts.failed > 0 ? 1 : 0; }

Runner setup_batch(CLI::App& sub) {
    auto args = std::make_shared<BatchArgs>();
    sub.add_option("file", args->file, "the CSV file (standard input when absent or -)")->option_text("FILE");
    add_unit_options(sub, args->options.units);
    add_format_option(sub, args->options.format, {"csv", "jsonl"});
    sub.footer(R"(
Columns: erp_kw or erp_dbk, haat_m or haat_ft, channel or mhz, curve (optional; 50,50,
50,10 or 50,90; empty is 50,50), and distance_km or distance_mi (to find the
field) and/or field_dbu or field_mvm (to find the distance; with both
columns each row fills one). Other columns are carried through; result,
unit, code and message are added. --mi and --mvm set the unit of the result
column. A cell holding a control character (ESC and the like) fails its row.
The rows may also be JSON Lines, one object a line ({"erp_kw":6,...}); the
first object's keys are the columns.

Example:
  printf 'erp_kw,haat_m,channel,distance_km\n6,100,265,28\n' | rarovar batch
  erp_kw,haat_m,channel,distance_km,result,unit,code,message
  6,100,265,28,60.20,dBu,0,)");
    return [args](Io& io) {
        const std::unique_ptr<inputs::ByteSource> source =
            args->file.empty() || args->file == "-" ? inputs::stream_input(io.in) : inputs::open_input(args->file);
        const BatchCounts counts = run_batch(*source, args->options, io.out);
        io.out.flush();
        if (counts.failed > 0)
            io.err << "rarovar batch: " << counts.failed << " of " << counts.rows
                   << " rows failed; first: " << counts.first_failure << "\n";
        return batch_status(counts);
    };
}

}  // namespace rarovar::cli
