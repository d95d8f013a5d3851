// SPDX-License-Identifier: MIT
// The FFT behind engine/fft.h, whichever the build uses, against the sum
// it stands for: at every size the engine asks for from 8 to 384 kHz
// (spans of 417 to 5065 samples), on frames shaped as the detector's,
// which the transform must leave as written (the padding is written once).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <set>
#include <vector>

extern "C" {
#include "fft.h"
}

TEST(Fft, ConvolvesAtEverySizeTheEngineUses) {
    std::set<std::size_t> sizes;
    for (std::size_t n = 400; n <= 5120; ++n) {
        const std::size_t size = tunepitchFftSize(n);
        ASSERT_GE(size, n);
        sizes.insert(size);
    }
    std::mt19937 random(1);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        TunepitchFft *fft = tunepitchFftCreate(size);
        ASSERT_NE(fft, nullptr);
        // A reference in the last 30 % of the frame, the whole frame
        // otherwise, zero-padded past 90 %, as the detector pads its span.
        std::vector<float> a(size), b(size);
        double energyA = 0.0, energyB = 0.0;
        for (std::size_t j = 0; j < size; ++j) {
            a[j] = j >= size * 6 / 10 && j < size * 9 / 10 ? sample(random) : 0.0f;
            b[j] = j < size * 9 / 10 ? sample(random) : 0.0f;
            energyA += static_cast<double>(a[j]) * a[j];
            energyB += static_cast<double>(b[j]) * b[j];
        }
        float *frame0 = tunepitchFftFrame(fft, 0), *frame1 = tunepitchFftFrame(fft, 1);
        std::copy(a.begin(), a.end(), frame0);
        std::copy(b.begin(), b.end(), frame1);
        const float *out = tunepitchFftConvolve(fft);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), frame0) && std::equal(b.begin(), b.end(), frame1));
        std::vector<std::size_t> lags{0, 1, 2, size / 2, size - 1};
        for (int i = 0; i < 12; ++i) lags.push_back(random() % size);
        for (const std::size_t tau : lags) {
            double sum = 0.0;
            for (std::size_t j = 0; j < size; ++j) sum += static_cast<double>(a[j]) * b[(tau + size - j) % size];
            // Float rounding grows with the frames' norms, not with the sum.
            EXPECT_NEAR(out[tau], sum, 1e-5 * std::sqrt(energyA * energyB)) << "lag " << tau;
        }
        tunepitchFftDestroy(fft);
    }
}
