/*
 * Embeds three files in the program's read-only data with the assembler's .incbin as it is built,
 * and returns each as a view of the bytes between its two labels, so nothing is opened or copied
 * at run time.
 */
#include "maps/assets.h"

// The labels are local to this object file.
asm(".section .rodata\n"
    "rarovar_maps_leaflet_js_begin:\n"
    ".incbin \"" RAROVAR_LEAFLET_JS
    "\"\n"
    "rarovar_maps_leaflet_js_end:\n"
    "rarovar_maps_leaflet_css_begin:\n"
    ".incbin \"" RAROVAR_LEAFLET_CSS
    "\"\n"
    "rarovar_maps_leaflet_css_end:\n"
    "rarovar_maps_leaflet_license_begin:\n"
    ".incbin \"" RAROVAR_LEAFLET_LICENSE
    "\"\n"
    "rarovar_maps_leaflet_license_end:\n"
    ".byte 0\n"
    ".previous\n");
// C linkage keeps these names unmangled, so they match the labels in the asm block; declared as
// arrays, each name is the label's address, not a pointer stored there.
extern "C" const char rarovar_maps_leaflet_js_begin[], rarovar_maps_leaflet_js_end[];
extern "C" const char rarovar_maps_leaflet_css_begin[], rarovar_maps_leaflet_css_end[];
extern "C" const char rarovar_maps_leaflet_license_begin[], rarovar_maps_leaflet_license_end[];

namespace rarovar::maps {

std::string_view leaflet_js() {
    // The length must come from the labels: no zero byte ends the script, and the style sheet's
    // first byte follows directly.
    return {rarovar_maps_leaflet_js_begin, size_t(rarovar_maps_leaflet_js_end - rarovar_maps_leaflet_js_begin)};
}

std::string_view leaflet_css() {
    return {rarovar_maps_leaflet_css_begin, size_t(rarovar_maps_leaflet_css_end - rarovar_maps_leaflet_css_begin)};
}

std::string_view leaflet_license() {
    // The zero byte in the asm block comes after the end label, so it is not counted here.
    return {rarovar_maps_leaflet_license_begin,
            size_t(rarovar_maps_leaflet_license_end - rarovar_maps_leaflet_license_begin)};
}

}  // namespace rarovar::maps
