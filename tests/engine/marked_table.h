#pragma once
// A fixture that puts tables of its own into the engine's working matrices
// and puts the real tables back afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/curve_tables.h"

using namespace rarovar;

class WorkingTableFixture : public ::testing::Test {
protected:
    // Loads values (stored order) in place of the table of band and curve.
    void load(int16_t band, int16_t curve, const std::vector<float>& values) {
        load_working_table(band, curve, values.data());
        loaded_.push_back({band, curve});
    }
    // The real table of band and curve with offset added to every value.
    static std::vector<float> shifted(int16_t band, int16_t curve, float offset) {
        const int16_t n = (curve == 0 ? NDIST50 : NDIST10) * NHGT;
        const float* real = stored_table(band, curve);
        std::vector<float> v(real, real + n);
        for (float& x : v) x += offset;
        return v;
    }
    // A plane: A dBu at 0 km and 0 m, falling by SLOPE dB per km and rising
    // by RISE dB per m. The interpolation reproduces it inside and outside
    // the grid, so the engine's own steps can be followed exactly.
    static std::vector<float> plane(int16_t curve, float A, float SLOPE, float RISE) {
        const float* X = curve == 0 ? DGRID50 : DGRID10;
        const int16_t LX = curve == 0 ? NDIST50 : NDIST10;
        std::vector<float> v;
        for (int16_t i = 0; i < LX; ++i) {
            for (int16_t j = 0; j < NHGT; ++j) v.push_back(A - SLOPE * X[i] + RISE * HGRID[j]);
        }
        return v;
    }
    void restore() {
        for (const Loaded& l : loaded_) {
            load_working_table(l.band, l.curve, stored_table(l.band, l.curve));
        }
        loaded_.clear();
    }
    void TearDown() override { restore(); }

private:
    struct Loaded {
        int16_t band;
        int16_t curve;
    };
    std::vector<Loaded> loaded_;
};
