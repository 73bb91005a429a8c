// A KMZ is a zip archive whose first entry, doc.kml, is the KML.
#include <zip.h>

#include <cstring>
#include <stdexcept>

#include "maps/map_files.h"

namespace rarovar::maps {

std::string kmz_bytes(const MapDocument& doc) {
    const std::string kml = kml_text(doc);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) throw std::runtime_error("KMZ: " + std::string(zip_error_strerror(&error)));
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        throw std::runtime_error("KMZ: " + std::string(zip_error_strerror(&error)));
    }
    zip_source_keep(buffer);  // kept past zip_close, to read the archive back
    zip_source_t* entry = zip_source_buffer(archive, kml.data(), kml.size(), 0);
    const zip_int64_t index = entry ? zip_file_add(archive, "doc.kml", entry, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (entry) zip_source_free(entry);
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("KMZ: cannot add doc.kml");
    }
    // A fixed time stamp keeps the file the same from run to run.
    zip_file_set_mtime(archive, zip_uint64_t(index), 0, 0);
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("KMZ: cannot close the archive");
    }
    std::string bytes;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(size_t(st.size));
        const zip_int64_t n = zip_source_read(buffer, bytes.data(), st.size);
        zip_source_close(buffer);
        bytes.resize(n < 0 ? 0 : size_t(n));
    }
    zip_source_free(buffer);
    if (bytes.empty()) throw std::runtime_error("KMZ: the archive is empty");
    return bytes;
}

}  // namespace rarovar::maps
