/*
 * Records what the program does at five wrapped calls and hands each one on, with its arguments
 * unchanged, to the real function. The results gather in the one observed object. Its in_delkor
 * flag ties two wrappers together: the DELKOR wrapper raises it around the real call, and the
 * write wrapper counts only while it is up. Nothing here clears the record, so counts add up until
 * a target resets it.
 */
#include "wraps.h"

#include <initializer_list>
#include <string_view>

#include "runtime/format.h"

Observed observed;
DelkorObserver after_delkor = nullptr;

// The wrapped names are the mangled names of the runtime and engine
// functions; -Wl,--wrap=NAME sends every call of NAME from another object
// file to __wrap_NAME, and __real_NAME reaches the original.
extern "C" {

// C linkage keeps the compiler from checking these parameters against the mangled name, so they
// must match the real function's signature exactly.
void __real__ZN7rarovar6DELKORERKfS1_RKsRfS4_S3_S3_Rs(const float& ERP, const float& HAAT, const int16_t& CHANNEL,
                                                      float& FIELD, float& DISTANCE, const int16_t& SWITCH,
                                                      const int16_t& CURVE, int16_t& IERR);
void __wrap__ZN7rarovar6DELKORERKfS1_RKsRfS4_S3_S3_Rs(const float& ERP, const float& HAAT, const int16_t& CHANNEL,
                                                      float& FIELD, float& DISTANCE, const int16_t& SWITCH,
                                                      const int16_t& CURVE, int16_t& IERR) {
    observed.in_delkor = true;
    __real__ZN7rarovar6DELKORERKfS1_RKsRfS4_S3_S3_Rs(ERP, HAAT, CHANNEL, FIELD, DISTANCE, SWITCH, CURVE, IERR);
    observed.in_delkor = false;
    // Reached only when the real call returns, so this counts finished calls.
    ++observed.delkor_calls;
    observed.last_IERR = IERR;
    // FIELD and DISTANCE are passed as the call left them, and the flag is already down, so
    // anything the observer writes is not counted as the engine's.
    if (after_delkor != nullptr) after_delkor(ERP, HAAT, CHANNEL, FIELD, DISTANCE, SWITCH, CURVE, IERR);
}

void __real__ZN7rarovar23arithmetic_error_reportESt17basic_string_viewIcSt11char_traitsIcEEt(std::string_view message,
                                                                                             uint16_t location);
void __wrap__ZN7rarovar23arithmetic_error_reportESt17basic_string_viewIcSt11char_traitsIcEEt(std::string_view message,
                                                                                             uint16_t location) {
    ++observed.arithmetic_reports;
    // Copied into a string of its own, as the view need not stay valid after the call.
    observed.last_arithmetic = std::string(message);
    __real__ZN7rarovar23arithmetic_error_reportESt17basic_string_viewIcSt11char_traitsIcEEt(message, location);
}

void __real__ZN7rarovar15write_formattedESt17basic_string_viewIcSt11char_traitsIcEESt16initializer_listINS_11FormatValueEE(
    std::string_view format, std::initializer_list<rarovar::FormatValue> values);
void __wrap__ZN7rarovar15write_formattedESt17basic_string_viewIcSt11char_traitsIcEESt16initializer_listINS_11FormatValueEE(
    std::string_view format, std::initializer_list<rarovar::FormatValue> values) {
    if (observed.in_delkor) ++observed.engine_writes;
    __real__ZN7rarovar15write_formattedESt17basic_string_viewIcSt11char_traitsIcEESt16initializer_listINS_11FormatValueEE(
        format, values);
}

[[noreturn]] void __real__ZN7rarovar18runtime_error_stopEsts(int16_t code, uint16_t location, int16_t unit);
[[noreturn]] void __wrap__ZN7rarovar18runtime_error_stopEsts(int16_t code, uint16_t location, int16_t unit) {
    // Stored first, because the real function never returns.
    observed.runtime_code = code;
    __real__ZN7rarovar18runtime_error_stopEsts(code, location, unit);
}

[[noreturn]] void __real__ZN7rarovar12stop_programEv();
[[noreturn]] void __wrap__ZN7rarovar12stop_programEv() {
    observed.stopped = true;
    __real__ZN7rarovar12stop_programEv();
}

}  // extern "C"
