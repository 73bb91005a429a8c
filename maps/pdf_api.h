#pragma once
// cairo's PDF surface and librsvg's renderer, loaded when a PDF is first
// written rather than linked, so that the commands that write none do not
// map cairo, librsvg, GLib and their fonts at start-up. Each library is
// opened by the soname it had at build time (dlopen) and its functions
// looked up once for every thread; the types come from their headers.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

namespace rarovar::maps {

// Every cairo function the PDF writer calls, under cairo's own name, and
// FreeType's kerning of a pair of glyphs (found through cairo, which
// links FreeType).
#define RAROVAR_CAIRO_FUNCTIONS(X)                \
    X(cairo_arc)                                  \
    X(cairo_clip)                                 \
    X(cairo_close_path)                           \
    X(cairo_create)                               \
    X(cairo_destroy)                              \
    X(cairo_fill)                                 \
    X(cairo_fill_preserve)                        \
    X(cairo_font_face_destroy)                    \
    X(cairo_ft_scaled_font_lock_face)             \
    X(cairo_ft_scaled_font_unlock_face)           \
    X(cairo_font_face_get_user_data)              \
    X(cairo_font_face_set_user_data)              \
    X(cairo_get_scaled_font)                      \
    X(cairo_glyph_free)                           \
    X(cairo_glyph_path)                           \
    X(cairo_line_to)                              \
    X(cairo_move_to)                              \
    X(cairo_new_path)                             \
    X(cairo_new_sub_path)                         \
    X(cairo_pdf_surface_create_for_stream)        \
    X(cairo_pdf_surface_set_metadata)             \
    X(cairo_rectangle)                            \
    X(cairo_restore)                              \
    X(cairo_save)                                 \
    X(cairo_scaled_font_destroy)                  \
    X(cairo_scaled_font_get_font_face)            \
    X(cairo_scaled_font_get_type)                 \
    X(cairo_scaled_font_glyph_extents)            \
    X(cairo_scaled_font_reference)                \
    X(cairo_scaled_font_status)                   \
    X(cairo_scaled_font_text_to_glyphs)           \
    X(cairo_select_font_face)                     \
    X(cairo_set_font_face)                        \
    X(cairo_set_font_size)                        \
    X(cairo_set_line_width)                       \
    X(cairo_set_miter_limit)                      \
    X(cairo_set_scaled_font)                      \
    X(cairo_set_source_rgb)                       \
    X(cairo_show_glyphs)                          \
    X(cairo_show_page)                            \
    X(cairo_show_text_glyphs)                     \
    X(cairo_status)                               \
    X(cairo_status_to_string)                     \
    X(cairo_stroke)                               \
    X(cairo_surface_destroy)                      \
    X(cairo_surface_finish)                       \
    X(cairo_surface_status)                       \
    X(cairo_toy_font_face_create)                 \
    X(cairo_user_font_face_create)                \
    X(cairo_user_font_face_set_render_glyph_func) \
    X(FT_Get_Kerning)
// librsvg's, and the two GLib functions that free what it returns (found
// through librsvg, which links them).
#define RAROVAR_RSVG_FUNCTIONS(X)  \
    X(g_error_free)                \
    X(g_object_unref)              \
    X(rsvg_handle_new_from_data)   \
    X(rsvg_handle_render_document) \
    X(rsvg_handle_set_dpi)

struct CairoApi {
#define RAROVAR_PDF_POINTER(name) decltype(&::name) name = nullptr;
    RAROVAR_CAIRO_FUNCTIONS(RAROVAR_PDF_POINTER)
};
struct RsvgApi {
    RAROVAR_RSVG_FUNCTIONS(RAROVAR_PDF_POINTER)
#undef RAROVAR_PDF_POINTER
};

// The tables, every pointer set. Throw std::runtime_error naming the
// library ("cannot load librsvg (librsvg-2.so.2): ...") when it cannot be
// opened or lacks a function, on the first call and every later one.
const CairoApi& cairo_api();
const RsvgApi& rsvg_api();

}  // namespace rarovar::maps
