// A KMZ is a zip archive whose first entry, doc.kml, is the KML.
//
// The KML is made on a thread of its own while libzip deflates it: the
// writer hands its text over 64 KiB at a time (at most four pieces waiting)
// and libzip reads them through a source callback, so the KML is never
// held whole. The compressed archive is held whole, in libzip's buffer,
// because libzip writes an entry's header once the entry is done, which
// takes a file it can seek in; it is a fifth of the KML's size or less.
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>

#include "maps/map_files.h"
#include "maps/zip_api.h"

namespace rarovar::maps {

namespace {

// The pieces of text between the thread that makes the KML and libzip.
class Pipe : public std::streambuf {
public:
    Pipe() { piece_.reserve(PIECE); }

    // The writer's side.
    void finish(std::exception_ptr failure) {
        flush_piece();
        std::lock_guard lock(mutex_);
        failure_ = failure;
        done_ = true;
        ready_.notify_all();
    }

    // libzip's side: up to `len` bytes into `data`, 0 at the end, -1 when
    // the writer failed.
    zip_int64_t read(void* data, zip_uint64_t len) {
        std::unique_lock lock(mutex_);
        while (reading_ == pieces_.front_size())
            if (!advance(lock)) return failure_ ? -1 : 0;
        const std::string& front = pieces_.front();
        const size_t n = std::min<size_t>(size_t(len), front.size() - reading_);
        std::memcpy(data, front.data() + reading_, n);
        reading_ += n;
        return zip_int64_t(n);
    }

    // Stops the writer for good (libzip gave up): what it writes after is lost.
    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        room_.notify_all();
    }

    std::exception_ptr failure() {
        std::lock_guard lock(mutex_);
        return failure_;
    }

protected:
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) piece_ += traits_type::to_char_type(ch);
        if (piece_.size() >= PIECE && !flush_piece()) return traits_type::eof();
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        piece_.append(s, size_t(n));
        if (piece_.size() >= PIECE && !flush_piece()) return 0;
        return n;
    }

private:
    static constexpr size_t PIECE = 1 << 16;
    static constexpr size_t WAITING = 4;

    // The pieces handed over and not yet read through.
    struct Queue {
        std::deque<std::string> items;
        size_t front_size() const { return items.empty() ? 0 : items.front().size(); }
        const std::string& front() const { return items.front(); }
    };

    bool flush_piece() {
        if (piece_.empty()) return true;
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return cancelled_ || pieces_.items.size() < WAITING; });
        if (cancelled_) return false;
        pieces_.items.push_back(std::move(piece_));
        piece_.clear();
        piece_.reserve(PIECE);
        ready_.notify_all();
        return true;
    }

    // Drops the piece read through and waits for the next; false when
    // there is none and the writer is done.
    bool advance(std::unique_lock<std::mutex>& lock) {
        if (!pieces_.items.empty() && reading_ == pieces_.front_size()) {
            pieces_.items.pop_front();
            reading_ = 0;
            room_.notify_all();
        }
        ready_.wait(lock, [&] { return done_ || !pieces_.items.empty(); });
        return !pieces_.items.empty();
    }

    std::string piece_;  // the writer's, not yet handed over
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    Queue pieces_;
    size_t reading_ = 0;  // bytes of the front piece already read
    bool done_ = false, cancelled_ = false;
    std::exception_ptr failure_;
};

zip_int64_t kml_source(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    Pipe& pipe = *static_cast<Pipe*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: return 0;
    case ZIP_SOURCE_READ: return pipe.read(data, len);
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        // The size is known only at the end.
        if (len < sizeof(zip_stat_t)) return -1;
        zip_stat_t* st = static_cast<zip_stat_t*>(data);
        std::memset(st, 0, sizeof *st);
        st->valid = 0;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: {
        if (len < 2 * sizeof(int)) return -1;
        int* e = static_cast<int*>(data);
        e[0] = ZIP_ER_INTERNAL;
        e[1] = 0;
        return 2 * sizeof(int);
    }
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
    default: return -1;
    }
}

}  // namespace

void write_kmz(const MapDocument& doc, std::ostream& out) {
    const ZipApi& z = zip_api();
    // A raster goes in the archive as an image the KML overlays.
    const std::string png = doc.raster ? raster_png(*doc.raster) : std::string();
    zip_error_t error;
    z.zip_error_init(&error);
    zip_source_t* buffer = z.zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) throw std::runtime_error("KMZ: " + std::string(z.zip_error_strerror(&error)));
    zip_t* archive = z.zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        z.zip_source_free(buffer);
        throw std::runtime_error("KMZ: " + std::string(z.zip_error_strerror(&error)));
    }
    z.zip_source_keep(buffer);  // kept past zip_close, to read the archive back
    const auto fail = [&](const char* why) {
        z.zip_discard(archive);
        z.zip_source_free(buffer);
        throw std::runtime_error(std::string("KMZ: ") + why);
    };
    Pipe pipe;
    zip_source_t* entry = z.zip_source_function(archive, kml_source, &pipe);
    const zip_int64_t index = entry ? z.zip_file_add(archive, "doc.kml", entry, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (entry) z.zip_source_free(entry);
        fail("cannot add doc.kml");
    }
    // Level 6 rather than libzip's 9: half the time, for a file about 1 %
    // larger.
    if (z.zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) != 0)
        fail("cannot set the compression");
    // A fixed time stamp keeps the file the same from run to run.
    z.zip_file_set_mtime(archive, zip_uint64_t(index), 0, 0);
    if (!png.empty()) {
        zip_source_t* image = z.zip_source_buffer(archive, png.data(), png.size(), 0);
        const zip_int64_t at = image ? z.zip_file_add(archive, "overlay.png", image, ZIP_FL_ENC_UTF_8) : -1;
        if (at < 0) {
            if (image) z.zip_source_free(image);
            fail("cannot add overlay.png");
        }
        z.zip_file_set_mtime(archive, zip_uint64_t(at), 0, 0);
    }
    std::thread writer([&] {
        std::exception_ptr failure;
        try {
            std::ostream kml(&pipe);
            write_kml(doc, kml, doc.raster ? "overlay.png" : "");
        } catch (...) {
            failure = std::current_exception();
        }
        pipe.finish(failure);
    });
    const int closed = z.zip_close(archive);
    pipe.cancel();
    writer.join();
    if (const std::exception_ptr failure = pipe.failure()) {
        if (closed != 0) z.zip_discard(archive);
        z.zip_source_free(buffer);
        std::rethrow_exception(failure);
    }
    if (closed != 0) fail("cannot close the archive");
    zip_stat_t st;
    bool copied = false;
    if (z.zip_source_stat(buffer, &st) == 0 && st.size > 0 && z.zip_source_open(buffer) == 0) {
        char piece[1 << 16];
        zip_uint64_t left = st.size;
        try {
            for (zip_int64_t n; left > 0 && (n = z.zip_source_read(buffer, piece, sizeof piece)) > 0;) {
                out.write(piece, std::streamsize(n));
                left -= zip_uint64_t(n);
            }
        } catch (...) {
            // A stream that throws on a failed write (a full disk).
            z.zip_source_close(buffer);
            z.zip_source_free(buffer);
            throw;
        }
        copied = left == 0;
        z.zip_source_close(buffer);
    }
    z.zip_source_free(buffer);
    if (!copied) throw std::runtime_error("KMZ: the archive is empty");
}

std::string kmz_bytes(const MapDocument& doc) {
    std::ostringstream out;
    write_kmz(doc, out);
    return std::move(out).str();
}

}  // namespace rarovar::maps
