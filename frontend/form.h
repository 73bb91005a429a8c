#pragma once
// The screen form: the colour bands and banner painted once, then every
// item redrawn in place, always in the same columns and width, so that a
// new value covers the old one.
#include <cstdint>
#include <string_view>

namespace rarovar {

constexpr int16_t ATTR_BODY = 30;   // yellow on blue: rows 2 to 22, the quiet status line
constexpr int16_t ATTR_BAND = 112;  // black on light grey: banner rows 0-1, entry rows 23-24
constexpr int16_t ATTR_ALERT = 64;  // black on red: the status line for a non-zero IERR

constexpr int16_t STATUS_ROW = 20;
constexpr int16_t ENTRY_ROW = 23;

// Blanks the screen, paints the body and the two bands, writes the banner.
void paint_frame();

// The seven value items, each at its fixed place with the given value.
void draw_curve_item(int16_t CURVE);
void draw_mode_item(int16_t SWITCH);
void draw_channel_item(int16_t CHANNEL);
void draw_power_item(float ERP);
void draw_height_item(float HAAT);
void draw_field_item(float FIELD);
void draw_distance_item(float DISTANCE);

// Repaints the whole status row in the colour for IERR and writes its text.
void draw_status_line(int16_t IERR);

// Clears the entry line, then writes the prompt format from its column 0;
// the cursor is left after the prompt, where the answer is echoed.
void write_prompt(std::string_view prompt_format);

}  // namespace rarovar
