#include "cli/batch.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/commands.h"
#include "cli/csv.h"

namespace rarovar::cli {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
    return t;
}

// Where the columns the engine needs stand in a row.
struct Layout {
    std::vector<std::string> names;
    int erp = -1;
    bool erp_dbk = false;
    int haat = -1;
    int channel = -1;
    bool mhz = false;
    int curve = -1;
    int input = -1;  // the distance or the field
    bool find_field = true;
    DistanceUnit distance_unit = DistanceUnit::KM;
    FieldUnit field_unit = FieldUnit::DBU;
};

Layout read_header(const CsvRecord& header) {
    if (!header.error.empty()) throw UsageError("header, line " + std::to_string(header.line), header.error);
    Layout L;
    auto take = [&](int& slot, int index, std::string_view name) {
        if (slot >= 0)
            throw UsageError("header", "column '" + std::string(name) + "' conflicts with '" +
                                           L.names[size_t(slot)] + "'");
        slot = index;
    };
    for (size_t i = 0; i < header.fields.size(); ++i) {
        const std::string_view name = trimmed(header.fields[i]);
        const int index = int(i);
        for (const std::string& seen : L.names)
            if (seen == name && !name.empty()) throw UsageError("header", "column '" + seen + "' named twice");
        L.names.emplace_back(name);
        if (name == "result" || name == "code" || name == "message")
            throw UsageError("header", "column '" + std::string(name) + "' is written by the batch; rename it");
        if (name == "erp_kw" || name == "erp_dbk") {
            take(L.erp, index, name);
            L.erp_dbk = name == "erp_dbk";
        } else if (name == "haat_m") {
            take(L.haat, index, name);
        } else if (name == "channel" || name == "mhz") {
            take(L.channel, index, name);
            L.mhz = name == "mhz";
        } else if (name == "curve") {
            take(L.curve, index, name);
        } else if (name == "distance_km" || name == "distance_mi" || name == "field_dbu" || name == "field_mvm") {
            take(L.input, index, name);
            L.find_field = name.substr(0, 8) == "distance";
            L.distance_unit = name == "distance_mi" ? DistanceUnit::MI : DistanceUnit::KM;
            L.field_unit = name == "field_mvm" ? FieldUnit::MVM : FieldUnit::DBU;
        }
    }
    if (L.erp < 0) throw UsageError("header", "no erp_kw or erp_dbk column");
    if (L.haat < 0) throw UsageError("header", "no haat_m column");
    if (L.channel < 0) throw UsageError("header", "no channel or mhz column");
    if (L.input < 0) throw UsageError("header", "no distance_km, distance_mi, field_dbu or field_mvm column");
    return L;
}

struct RowAnswer {
    Answer answer;
    std::string error;  // a row that could not be read
};

RowAnswer answer_row(const Layout& L, const CsvRecord& r) {
    RowAnswer out;
    try {
        if (!r.error.empty()) throw UsageError("line " + std::to_string(r.line), r.error);
        if (r.fields.size() != L.names.size())
            throw UsageError("line " + std::to_string(r.line), std::to_string(r.fields.size()) +
                                                                   " fields where the header has " +
                                                                   std::to_string(L.names.size()));
        auto cell = [&](int i) { return r.fields[size_t(i)]; };
        auto name = [&](int i) { return std::string_view(L.names[size_t(i)]); };
        Station s;
        s.erp_kw = L.erp_dbk ? erp_dbk_value(name(L.erp), cell(L.erp)) : erp_kw_value(name(L.erp), cell(L.erp));
        s.haat_m = haat_value(name(L.haat), cell(L.haat));
        s.channel = L.mhz ? mhz_channel_value(name(L.channel), cell(L.channel))
                          : channel_value(name(L.channel), cell(L.channel));
        const Curve curve = L.curve < 0 ? Curve::F50_50 : curve_value(name(L.curve), cell(L.curve));
        if (L.find_field) {
            const double km = distance_km_value(name(L.input), cell(L.input), L.distance_unit);
            out.answer = field_at(s, curve, km);
        } else {
            const double dbu = field_dbu_value(name(L.input), cell(L.input), L.field_unit);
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
        os_.write(buffer.data(), std::streamsize(buffer.size()));
        buffer.clear();
    }
    std::string buffer;

private:
    std::ostream& os_;
};

void append_integer(std::string& out, long v) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, r.ptr);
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
bool copies_as_written(const CsvRecord& record, size_t columns) {
    if (record.quoted || record.fields.size() != columns) return false;
    for (const std::string_view f : record.fields)
        if (!f.empty() && (is_blank(f.front()) || is_blank(f.back()))) return false;
    return true;
}

void write_csv(const Layout& L, CsvReader& reader, CsvRecord& record, const BatchOptions& options,
               Sink& sink, BatchCounts& counts) {
    std::string& out = sink.buffer;
    for (size_t i = 0; i < L.names.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_csv_field(out, L.names[i]);
    }
    out.append(L.names.empty() ? "result,code,message\n" : ",result,code,message\n");
    std::string messages[11];
    for (int c = 0; c <= 10; ++c) messages[c] = csv_message(c);
    while (reader.next(record)) {
        ++counts.rows;
        const RowAnswer a = answer_row(L, record);
        // Every input column, as read; a short row is padded, so that the
        // output stays rectangular. A full row that needs no quoting is
        // copied as it was written.
        if (copies_as_written(record, L.names.size())) {
            out.append(record.text);
        } else {
            for (size_t i = 0; i < L.names.size(); ++i) {
                if (i > 0) out.push_back(',');
                if (i < record.fields.size()) append_csv_field(out, record.fields[i]);
            }
        }
        if (record.fields.size() > L.names.size()) {
            // The extra fields go on in the message rather than being lost.
            std::string extra;
            for (size_t i = L.names.size(); i < record.fields.size(); ++i) {
                extra.push_back(',');
                append_csv_field(extra, record.fields[i]);
            }
            out.append(",,,");
            append_csv_field(out, a.error + "; the extra fields were:" + extra);
            out.push_back('\n');
            ++counts.failed;
        } else if (!a.error.empty()) {
            out.append(",,,");
            append_csv_field(out, a.error);
            out.push_back('\n');
            ++counts.failed;
        } else {
            out.push_back(',');
            if (a.answer.answered) {
                if (L.find_field) append_field(out, a.answer.value, options.units);
                else append_distance(out, a.answer.value, options.units);
            } else {
                ++counts.failed;
            }
            out.push_back(',');
            append_integer(out, code_number(a.answer.code));
            out.push_back(',');
            const int code = code_number(a.answer.code);
            if (code >= 0 && code <= 10) out.append(messages[code]);
            else append_csv_field(out, message(a.answer.code));
            out.push_back('\n');
        }
        sink.maybe_flush();
    }
}

void write_jsonl(const Layout& L, CsvReader& reader, CsvRecord& record, const BatchOptions& options,
                 Sink& sink, BatchCounts& counts) {
    const Units& u = options.units;
    while (reader.next(record)) {
        ++counts.rows;
        const RowAnswer a = answer_row(L, record);
        nlohmann::ordered_json j;
        j["line"] = record.line;
        nlohmann::ordered_json input = nlohmann::ordered_json::object();
        for (size_t i = 0; i < record.fields.size(); ++i) {
            const std::string key = i < L.names.size() ? L.names[i] : "field_" + std::to_string(i + 1);
            input[key] = std::string(record.fields[i]);
        }
        j["input"] = input;
        const bool answered = a.error.empty() && a.answer.answered;
        if (!answered) j["result"] = nullptr;
        else if (L.find_field) j["result"] = json_value(field_in(a.answer.value, u.field), u.field == FieldUnit::MVM);
        else j["result"] = json_value(distance_in(a.answer.value, u.distance), u.distance == DistanceUnit::MI);
        j["unit"] = L.find_field ? unit_name(u.field) : unit_name(u.distance);
        if (a.error.empty()) {
            j["code"] = code_number(a.answer.code);
            j["message"] = message(a.answer.code);
        } else {
            j["code"] = nullptr;
            j["message"] = a.error;
        }
        if (!answered) ++counts.failed;
        sink.buffer += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        sink.buffer.push_back('\n');
        sink.maybe_flush();
    }
}

struct BatchArgs {
    BatchOptions options;
    std::string file;
};

std::string read_all(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

BatchCounts run_batch(std::string_view input, const BatchOptions& options, std::ostream& out) {
    CsvReader reader(input);
    CsvRecord record;
    if (!reader.next(record)) throw UsageError("header", "no header row");
    const Layout L = read_header(record);
    BatchCounts counts;
    Sink sink(out);
    if (options.format == "jsonl") write_jsonl(L, reader, record, options, sink, counts);
    else write_csv(L, reader, record, options, sink, counts);
    return counts;
}

Runner setup_batch(CLI::App& sub) {
    auto args = std::make_shared<BatchArgs>();
    sub.add_option("file", args->file, "the CSV file (standard input when absent or -)")->option_text("FILE");
    add_unit_options(sub, args->options.units);
    add_format_option(sub, args->options.format, {"csv", "jsonl"});
    sub.footer(R"(
Columns: erp_kw or erp_dbk, haat_m, channel or mhz, curve (optional; 50,50,
50,10 or 50,90), and distance_km or distance_mi (to find the field) or
field_dbu or field_mvm (to find the distance). Other columns are carried
through; result, code and message are added. --mi and --mvm set the unit
of the result column.

Example:
  printf 'erp_kw,haat_m,channel,distance_km\n6,100,265,28\n' | rarovar batch
  erp_kw,haat_m,channel,distance_km,result,code,message
  6,100,265,28,60.20,0,)");
    return [args](Io& io) {
        std::string text;
        if (args->file.empty() || args->file == "-") {
            text = read_all(io.in);
        } else {
            std::ifstream f(args->file, std::ios::binary);
            if (!f) throw UsageError(args->file, "cannot be read");
            text = read_all(f);
            if (f.bad()) throw UsageError(args->file, "cannot be read");
        }
        const BatchCounts counts = run_batch(text, args->options, io.out);
        io.out.flush();
        return counts.failed > 0 ? 1 : 0;
    };
}

}  // namespace rarovar::cli
