// Checked arithmetic and mathematical functions: each raises the report its
// failure calls for and delivers the result the program goes on with.
#include "runtime/checked_math.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "runtime/report.h"

namespace rarovar {

namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// A nonzero result smaller than the smallest normal single-precision value
// counts as an underflow.
bool underflows(float r) { return r != 0.0f && std::fabs(r) < FLT_MIN; }

}  // namespace

float checked_log10(float x, uint16_t location) {
    if (std::isnan(x)) {
        arithmetic_error_report("invalid fpu operation.", location);
        return NOT_A_NUMBER;
    }
    if (x <= 0.0f) runtime_error_stop(106, location, 0);
    return std::log10(x);
}

float checked_sqrt(float x, uint16_t location) {
    if (std::isnan(x)) {
        arithmetic_error_report("invalid fpu operation.", location);
        return NOT_A_NUMBER;
    }
    if (x < 0.0f) runtime_error_stop(107, location, 0);
    if (x == 0.0f) return 0.0f;
    return std::sqrt(x);
}

float checked_pow(float base, float exponent, uint16_t location) {
    if (std::isnan(base) || std::isnan(exponent)) {
        arithmetic_error_report("invalid fpu operation.", location);
        return NOT_A_NUMBER;
    }
    if (base < 0.0f) runtime_error_stop(105, location, 0);
    if (base == 0.0f) return 0.0f;
    const float log_base = std::log(base);
    const float power = exponent * log_base;
    if (std::isnan(power)) {  // 1 ** infinity, infinity ** 0
        arithmetic_error_report("invalid fpu operation.", location);
        return NOT_A_NUMBER;
    }
    const float r = std::exp(power);
    if (std::isinf(r)) runtime_error_stop(102, location, 0);
    if (underflows(r)) return 0.0f;
    return r;
}

float checked_div(float a, float b, uint16_t location) {
    if (std::isnan(a) || std::isnan(b) || (a == 0.0f && b == 0.0f) || (std::isinf(a) && std::isinf(b))) {
        arithmetic_error_report("invalid fpu operation.", location);
        return NOT_A_NUMBER;
    }
    if (b == 0.0f) {
        arithmetic_error_report("floating divide by zero.", location);
        return std::signbit(a) ? -INF : INF;
    }
    const float r = a / b;
    if (std::isinf(r) && !std::isinf(a)) {
        arithmetic_error_report("floating overflow.", location);
        return r;
    }
    // A nonzero quotient of finite operands that rounds below the normal
    // range (to a subnormal value or to 0) underflows.
    if (a != 0.0f && !std::isinf(b) && std::fabs(r) < FLT_MIN) {
        arithmetic_error_report("floating underflow.", location);
        return 0.0f;
    }
    return r;
}

int16_t checked_imul(int16_t a, int16_t b, uint16_t /*location*/) {
    // The 16-bit product wraps without a report.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(a) * b));
}

int16_t checked_idiv(int16_t a, int16_t b, uint16_t location) {
    if (b == 0) {
        arithmetic_error_report("integer divide by zero.", location);
        return a >= 0 ? INT16_MAX : INT16_MIN;
    }
    if (a == INT16_MIN && b == -1) {
        arithmetic_error_report("int divide overflow.", location);
        return INT16_MIN;
    }
    return static_cast<int16_t>(a / b);
}

int16_t checked_to_int(float x, uint16_t location) {
    // Truncation keeps every value above -32769 and below 32768 in range; a
    // not-a-number value converts to -32768 like one too far below.
    if (x > -32769.0f && x < 32768.0f) return static_cast<int16_t>(x);
    arithmetic_error_report("conversion error.", location);
    return x >= 32768.0f ? INT16_MAX : INT16_MIN;
}

}  // namespace rarovar
