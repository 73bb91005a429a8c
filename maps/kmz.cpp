// A KMZ is a zip archive whose first entry, doc.kml, is the KML.
//
// The KML is made on a thread of its own and cut into chunks of 1 MiB,
// which are deflated on several cores at once: each chunk is
// deflated by itself, primed with the 32 KiB of text before it (so that it
// compresses as well as one stream would) and ended on a byte boundary (a
// sync flush; the last one ends the stream), so that the chunks joined in
// order are one deflate stream. Their CRCs are joined the same way. libzip
// takes the stream as data deflated already and writes it into the archive
// as it comes, so neither the KML nor its compressed form is held whole:
// at most a few chunks of each are in flight. The chunks are the same
// whatever the number of cores, and so are the archive's bytes.
//
// libzip writes an entry's header once the entry is done, seeking back to
// it: the archive goes straight into the stream when the stream can seek
// (a file the program made), and is held whole (a quarter of the KML's
// size or less) and copied out at the end when it may not (standard
// output, a pipe or a file opened to append).
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "maps/map_files.h"
#include "maps/zip_api.h"
#include "maps/zlib_api.h"

namespace rarovar::maps {

namespace {

constexpr size_t CHUNK = 1 << 20;     // text deflated by itself
constexpr size_t WINDOW = 32 * 1024;  // the text before a chunk that deflate may refer back to
constexpr int LEVEL = 6;              // rather than 9: half the time, for a file about 1 % larger

struct Chunk {
    std::string text;    // until it is deflated
    std::string before;  // the window of text just before it, until then
    std::string packed;  // deflated
    size_t size = 0;     // of the text
    uLong crc = 0;       // of the text
    bool last = false;   // ends the stream
    bool done = false;   // packed
};

// One deflate stream, reused chunk after chunk.
class Compressor {
public:
    explicit Compressor(const ZlibApi& z) : z_(z) {
        if (z_.deflateInit2_(&s_, LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION, int(sizeof s_)) != Z_OK)
            throw std::runtime_error("KMZ: zlib cannot start deflating");
    }
    ~Compressor() { z_.deflateEnd(&s_); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    void pack(Chunk& c) {
        if (z_.deflateReset(&s_) != Z_OK ||
            (!c.before.empty() && z_.deflateSetDictionary(&s_, reinterpret_cast<const Bytef*>(c.before.data()),
                                                          uInt(c.before.size())) != Z_OK))
            throw std::runtime_error("KMZ: zlib cannot deflate");
        c.size = c.text.size();
        c.crc = z_.crc32(0, reinterpret_cast<const Bytef*>(c.text.data()), uInt(c.text.size()));
        s_.next_in = reinterpret_cast<Bytef*>(c.text.data());
        s_.avail_in = uInt(c.text.size());
        c.packed.resize(c.text.size() / 3 + 4096);
        size_t used = 0;
        const int flush = c.last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            s_.next_out = reinterpret_cast<Bytef*>(c.packed.data() + used);
            s_.avail_out = uInt(c.packed.size() - used);
            const int r = z_.deflate(&s_, flush);
            if (r == Z_STREAM_ERROR) throw std::runtime_error("KMZ: zlib cannot deflate");
            used = c.packed.size() - s_.avail_out;
            // A sync flush is complete once it leaves room unused.
            if (c.last ? r == Z_STREAM_END : s_.avail_in == 0 && s_.avail_out != 0) break;
            c.packed.resize(c.packed.size() * 2);
        }
        c.packed.resize(used);
        std::string().swap(c.text);
        std::string().swap(c.before);
    }

private:
    const ZlibApi& z_;
    z_stream s_{};
};

// The KML's text, written into it as a stream, deflated chunk by chunk on
// worker threads and read out in order by libzip (which helps deflate
// while it waits).
class Deflater : public std::streambuf {
public:
    explicit Deflater(const ZlibApi& z) : z_(z) {
        piece_.reserve(CHUNK);
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned workers = std::clamp(cores, 2u, 8u) - 1;  // and the reader
        limit_ = 3 * (workers + 1);
        for (unsigned i = 0; i < workers; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // no thread to be had: the reader deflates what is left
            }
        }
    }
    ~Deflater() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            room_.notify_all();
        }
        work_.notify_all();
        for (std::thread& t : workers_) t.join();
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The writer's end: the last chunk goes, or the writer's failure.
    void finish(std::exception_ptr failure) {
        if (!failure) submit(true);
        std::lock_guard lock(mutex_);
        if (failure && !cancelled_) writer_failure_ = failure;
        writer_done_ = true;
        ready_.notify_all();
    }

    // libzip's side: up to `len` bytes of the deflated stream, 0 at its
    // end, -1 when the writer or the deflating failed.
    zip_int64_t read(void* data, zip_uint64_t len) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (failure_ || writer_failure_) return -1;
            if (complete_) return 0;
            if (!chunks_.empty() && chunks_.front()->done) {
                Chunk& c = *chunks_.front();
                if (reading_ < c.packed.size()) {
                    // Only this side drops a chunk: the front stays put unlocked.
                    lock.unlock();
                    const size_t n = std::min<size_t>(size_t(len), c.packed.size() - reading_);
                    std::memcpy(data, c.packed.data() + reading_, n);
                    reading_ += n;
                    return zip_int64_t(n);
                }
                crc_ = z_.crc32_combine(crc_, c.crc, z_off_t(c.size));
                size_ += c.size;
                packed_size_ += c.packed.size();
                complete_ = c.last;
                chunks_.pop_front();
                reading_ = 0;
                room_.notify_all();
                continue;
            }
            if (writer_done_ && chunks_.empty()) return -1;  // cut short
            if (!jobs_.empty()) {
                pack_one(lock, own_);
                continue;
            }
            ready_.wait(lock);
        }
    }

    // libzip is done (or gave up): the writer stops at its next chunk.
    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        room_.notify_all();
    }

    // Once the stream is read through: the text's size and CRC.
    bool complete() {
        std::lock_guard lock(mutex_);
        return complete_;
    }
    std::uint64_t size() const { return size_; }
    std::uint64_t packed_size() const { return packed_size_; }
    uLong crc() const { return crc_; }

    // What stopped the stream: the writer's failure, else the deflating's.
    std::exception_ptr failure() {
        std::lock_guard lock(mutex_);
        return writer_failure_ ? writer_failure_ : failure_;
    }

protected:
    // A chunk is handed over at every CHUNK bytes of text, however the
    // text is written.
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) piece_ += traits_type::to_char_type(ch);
        if (piece_.size() >= CHUNK && !submit(false)) return traits_type::eof();
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (size_t left = size_t(n); left > 0;) {
            const size_t take = std::min(left, CHUNK - piece_.size());
            piece_.append(s, take);
            s += take, left -= take;
            if (piece_.size() >= CHUNK && !submit(false)) return 0;
        }
        return n;
    }

private:
    // Hands the text written since the last chunk over as the next chunk,
    // once fewer than the limit are in flight; false when libzip is done.
    bool submit(bool last) {
        auto c = std::make_unique<Chunk>();
        c->last = last;
        c->before = tail_;
        if (piece_.size() >= WINDOW) {
            tail_.assign(piece_, piece_.size() - WINDOW, WINDOW);
        } else {
            tail_ += piece_;
            if (tail_.size() > WINDOW) tail_.erase(0, tail_.size() - WINDOW);
        }
        c->text = std::move(piece_);
        piece_ = std::string();
        piece_.reserve(CHUNK);
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return cancelled_ || stop_ || chunks_.size() < limit_; });
        if (cancelled_ || stop_) return false;
        jobs_.push_back(c.get());
        chunks_.push_back(std::move(c));
        work_.notify_one();
        ready_.notify_all();  // the reader may deflate it
        return true;
    }

    // Takes the oldest chunk waiting and deflates it, unlocked.
    void pack_one(std::unique_lock<std::mutex>& lock, std::unique_ptr<Compressor>& compressor) {
        Chunk* c = jobs_.front();
        jobs_.pop_front();
        lock.unlock();
        std::exception_ptr failed;
        try {
            if (!compressor) compressor = std::make_unique<Compressor>(z_);
            compressor->pack(*c);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        if (failed && !failure_) failure_ = failed;
        c->done = true;
        ready_.notify_all();
    }

    void work() {
        std::unique_ptr<Compressor> compressor;
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            pack_one(lock, compressor);
        }
    }

    const ZlibApi& z_;
    std::string piece_;  // the writer's, not yet handed over
    std::string tail_;   // the window of text before it
    std::mutex mutex_;
    std::condition_variable work_, ready_, room_;
    std::deque<std::unique_ptr<Chunk>> chunks_;  // in flight, in order
    std::deque<Chunk*> jobs_;                    // of those, the ones not yet taken to deflate
    size_t limit_ = 0;
    std::vector<std::thread> workers_;
    std::unique_ptr<Compressor> own_;  // the reader's
    size_t reading_ = 0;               // bytes of the front chunk already read
    uLong crc_ = 0;
    std::uint64_t size_ = 0, packed_size_ = 0;
    bool complete_ = false, writer_done_ = false, cancelled_ = false, stop_ = false;
    std::exception_ptr failure_, writer_failure_;
};

zip_int64_t error_data(void* data, zip_uint64_t len, int zip_error, int system_error) {
    if (len < 2 * sizeof(int)) return -1;
    int* e = static_cast<int*>(data);
    e[0] = zip_error;
    e[1] = system_error;
    return 2 * sizeof(int);
}

zip_int64_t kml_source(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    Deflater& deflater = *static_cast<Deflater*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: return 0;
    case ZIP_SOURCE_READ: return deflater.read(data, len);
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        // Deflated already; the sizes and CRC are known only at the end.
        if (len < sizeof(zip_stat_t)) return -1;
        zip_stat_t* st = static_cast<zip_stat_t*>(data);
        std::memset(st, 0, sizeof *st);
        st->valid = ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        if (deflater.complete()) {
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
            st->size = deflater.size();
            st->comp_size = deflater.packed_size();
            st->crc = zip_uint32_t(deflater.crc());
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return error_data(data, len, ZIP_ER_INTERNAL, 0);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
    default: return -1;
    }
}

// The archive libzip writes, into the stream: straight in where the stream
// seeks, else held and copied out at the end. A stream that throws on a
// failed write (a full disk) stops libzip; the exception is kept for the
// caller. A failed write that only marks the stream bad is the stream's to
// report, as with any other writer.
class Sink {
public:
    Sink(std::ostream& out, bool seekable) : out_(out) {
        if (!seekable) return;
        const auto at = out.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::out);
        seekable_ = at != std::streampos(std::streamoff(-1));
        if (seekable_) base_ = at;
    }

    std::exception_ptr failure() const { return failure_; }

    zip_int64_t command(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_ROLLBACK_WRITE: return 0;
        case ZIP_SOURCE_READ:  // nothing to read back: the archive is new
        case ZIP_SOURCE_TELL: return 0;
        case ZIP_SOURCE_SEEK: return 0;
        case ZIP_SOURCE_STAT: {
            if (len < sizeof(zip_stat_t)) return -1;
            zip_stat_t* st = static_cast<zip_stat_t*>(data);
            std::memset(st, 0, sizeof *st);
            st->valid = ZIP_STAT_SIZE;
            st->size = size_;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return error_data(data, len, error_, 0);
        case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_BEGIN_WRITE: pos_ = 0; return 0;
        case ZIP_SOURCE_TELL_WRITE: return zip_int64_t(pos_);
        case ZIP_SOURCE_SEEK_WRITE: {
            if (len < sizeof(zip_source_args_seek_t)) return fail(ZIP_ER_INVAL);
            const auto* a = static_cast<const zip_source_args_seek_t*>(data);
            const std::int64_t from = a->whence == SEEK_SET   ? 0
                                      : a->whence == SEEK_CUR ? std::int64_t(pos_)
                                      : a->whence == SEEK_END ? std::int64_t(size_)
                                                              : -1;
            if (from < 0 || from + a->offset < 0) return fail(ZIP_ER_INVAL);
            pos_ = std::uint64_t(from + a->offset);
            return 0;
        }
        case ZIP_SOURCE_WRITE: return write(static_cast<const char*>(data), len);
        case ZIP_SOURCE_COMMIT_WRITE: return commit();
        default: return -1;
        }
    }

private:
    zip_int64_t fail(int error) {
        error_ = error;
        return -1;
    }

    zip_int64_t write(const char* data, zip_uint64_t len) {
        if (!seekable_) {
            if (held_.size() < pos_ + len) held_.resize(pos_ + len);
            std::memcpy(held_.data() + pos_, data, len);
        } else {
            try {
                if (at_ != pos_ && !seek(pos_)) return fail(ZIP_ER_SEEK);
                out_.write(data, std::streamsize(len));
                at_ = pos_ + len;
            } catch (...) {
                failure_ = std::current_exception();
                return fail(ZIP_ER_WRITE);
            }
        }
        pos_ += len;
        size_ = std::max(size_, pos_);
        return zip_int64_t(len);
    }

    zip_int64_t commit() {
        try {
            if (!seekable_) {
                out_.write(held_.data(), std::streamsize(held_.size()));
                std::string().swap(held_);
            } else if (at_ != size_ && !seek(size_)) {
                return fail(ZIP_ER_SEEK);
            }
        } catch (...) {
            failure_ = std::current_exception();
            return fail(ZIP_ER_WRITE);
        }
        return 0;
    }

    bool seek(std::uint64_t to) {
        if (!out_) return true;  // the stream failed: its state says so
        const auto at = out_.rdbuf()->pubseekpos(base_ + std::streamoff(to), std::ios::out);
        if (at == std::streampos(std::streamoff(-1))) return false;
        at_ = to;
        return true;
    }

    std::ostream& out_;
    bool seekable_ = false;
    std::streampos base_ = 0;  // where the archive begins in the stream
    std::uint64_t pos_ = 0;    // where libzip writes next
    std::uint64_t at_ = 0;     // where the stream writes next
    std::uint64_t size_ = 0;
    std::string held_;  // the archive, when the stream cannot seek
    int error_ = ZIP_ER_WRITE;
    std::exception_ptr failure_;
};

zip_int64_t archive_sink(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<Sink*>(user)->command(data, len, cmd);
}

}  // namespace

void write_kmz(const MapDocument& doc, std::ostream& out, bool seekable) {
    const ZipApi& z = zip_api();
    const ZlibApi& zlib = zlib_api();
    // A raster goes in the archive as an image the KML overlays.
    const std::string png = doc.raster ? raster_png(*doc.raster) : std::string();
    zip_error_t error;
    z.zip_error_init(&error);
    Sink sink(out, seekable);
    zip_source_t* target = z.zip_source_function_create(archive_sink, &sink, &error);
    if (!target) throw std::runtime_error("KMZ: " + std::string(z.zip_error_strerror(&error)));
    zip_t* archive = z.zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        z.zip_source_free(target);
        throw std::runtime_error("KMZ: " + std::string(z.zip_error_strerror(&error)));
    }
    const auto fail = [&](const char* why) {
        z.zip_discard(archive);
        throw std::runtime_error(std::string("KMZ: ") + why);
    };
    Deflater deflater(zlib);
    zip_source_t* entry = z.zip_source_function(archive, kml_source, &deflater);
    const zip_int64_t index = entry ? z.zip_file_add(archive, "doc.kml", entry, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (entry) z.zip_source_free(entry);
        fail("cannot add doc.kml");
    }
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
            std::ostream kml(&deflater);
            kml.exceptions(std::ios::badbit);  // stopped once libzip is done
            write_kml(doc, kml, doc.raster ? "overlay.png" : "");
        } catch (...) {
            failure = std::current_exception();
        }
        deflater.finish(failure);
    });
    const int closed = z.zip_close(archive);
    deflater.cancel();
    writer.join();
    if (closed == 0) return;
    z.zip_discard(archive);
    // What stopped libzip: the KML's writer, the stream, or the deflating.
    if (const std::exception_ptr failure = deflater.failure()) std::rethrow_exception(failure);
    if (const std::exception_ptr failure = sink.failure()) std::rethrow_exception(failure);
    throw std::runtime_error("KMZ: cannot write the archive");
}

std::string kmz_bytes(const MapDocument& doc) {
    std::ostringstream out;
    write_kmz(doc, out, true);
    return std::move(out).str();
}

}  // namespace rarovar::maps
