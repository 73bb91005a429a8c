// A KMZ is a zip archive whose first entry, doc.kml, is the KML.
#include <cstring>
#include <stdexcept>

#include "maps/map_files.h"
#include "maps/zip_api.h"

namespace rarovar::maps {

std::string kmz_bytes(const MapDocument& doc) {
    const ZipApi& z = zip_api();
    // A raster goes in the archive as an image the KML overlays.
    const std::string png = doc.raster ? raster_png(*doc.raster) : std::string();
    const std::string kml = kml_text(doc, doc.raster ? "overlay.png" : "");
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
    zip_source_t* entry = z.zip_source_buffer(archive, kml.data(), kml.size(), 0);
    const zip_int64_t index = entry ? z.zip_file_add(archive, "doc.kml", entry, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (entry) z.zip_source_free(entry);
        z.zip_discard(archive);
        z.zip_source_free(buffer);
        throw std::runtime_error("KMZ: cannot add doc.kml");
    }
    // A fixed time stamp keeps the file the same from run to run.
    z.zip_file_set_mtime(archive, zip_uint64_t(index), 0, 0);
    if (!png.empty()) {
        zip_source_t* image = z.zip_source_buffer(archive, png.data(), png.size(), 0);
        const zip_int64_t at = image ? z.zip_file_add(archive, "overlay.png", image, ZIP_FL_ENC_UTF_8) : -1;
        if (at < 0) {
            if (image) z.zip_source_free(image);
            z.zip_discard(archive);
            z.zip_source_free(buffer);
            throw std::runtime_error("KMZ: cannot add overlay.png");
        }
        z.zip_file_set_mtime(archive, zip_uint64_t(at), 0, 0);
    }
    if (z.zip_close(archive) != 0) {
        z.zip_discard(archive);
        z.zip_source_free(buffer);
        throw std::runtime_error("KMZ: cannot close the archive");
    }
    std::string bytes;
    zip_stat_t st;
    if (z.zip_source_stat(buffer, &st) == 0 && z.zip_source_open(buffer) == 0) {
        bytes.resize(size_t(st.size));
        const zip_int64_t n = z.zip_source_read(buffer, bytes.data(), st.size);
        z.zip_source_close(buffer);
        bytes.resize(n < 0 ? 0 : size_t(n));
    }
    z.zip_source_free(buffer);
    if (bytes.empty()) throw std::runtime_error("KMZ: the archive is empty");
    return bytes;
}

}  // namespace rarovar::maps
