#pragma once
// The rules that read a station's typed values, an option or a column, into
// what a model takes: the ERP, the HAAT and the channel, within the
// library's limits (engine/limits.h). Each refusal is an inputs::ValueError
// naming the option or column: "erp_kw: the ERP must be greater than 0 kW".
#include <string_view>

#include "inputs/heights.h"
#include "inputs/values.h"

namespace rarovar::propagation {

// The ERP in kW, ERP_KW_MIN to ERP_KW_MAX.
double erp_kw_value(std::string_view name, std::string_view text);
// The ERP in dBk, within the same limits, as kW.
double erp_dbk_value(std::string_view name, std::string_view text);
// A HAAT in `unit`, in m, HAAT_READ_M_MIN to HAAT_READ_M_MAX; the engine
// then limits it to the curves' heights, with a warning.
double haat_value(std::string_view name, std::string_view text, inputs::HeightUnit unit = inputs::HeightUnit::M);
// A TV or FM channel number.
int channel_value(std::string_view name, std::string_view text);
// The channel at a frequency in MHz: an FM channel's centre, or within a
// TV channel's band.
int mhz_channel_value(std::string_view name, std::string_view text);

}  // namespace rarovar::propagation
