// SPDX-License-Identifier: MIT
// Synthetic sound for the engine's tests, and the tuner fed with it: the
// truth of each is known exactly.
#ifndef TUNEPITCH_ENGINE_TESTS_SIGNALS_HPP
#define TUNEPITCH_ENGINE_TESTS_SIGNALS_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

#include "tunepitch.h"
#include "tunepitch_tuner.h"

namespace signals {

inline const TunepitchNaming naming{convertApproxFreqToPitchFreq, convertApproxFreqToPitchString};

struct Tuner {
    explicit Tuner(double rate) : t(tunepitchTunerCreate(rate, &naming)) {}
    ~Tuner() { tunepitchTunerDestroy(t); }
    Tuner(const Tuner &) = delete;
    Tuner &operator=(const Tuner &) = delete;
    TunepitchTuner *t;
};

// `seconds` of the given harmonics of `hz`, each at `peak` / count.
inline std::vector<float> tone(double hz, double seconds, double rate, double peakDb,
                               const std::vector<int> &harmonics = {1}) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    const double amplitude = std::pow(10.0, peakDb / 20.0) / static_cast<double>(harmonics.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        double v = 0.0;
        for (int h : harmonics) v += std::sin(2.0 * std::numbers::pi * hz * h * static_cast<double>(i) / rate);
        out[i] = static_cast<float>(amplitude * v);
    }
    return out;
}

inline double hzOf(int midi, double cents = 0.0) { return 440.0 * std::pow(2.0, (midi - 69 + cents / 100.0) / 12.0); }

// Every display the sound gives, one per analysis, fed a hop at a time.
inline std::vector<TunepitchDisplay> displays(TunepitchTuner *t, const std::vector<float> &sound) {
    std::vector<TunepitchDisplay> out;
    const std::size_t hop = tunepitchTunerHop(t);
    for (std::size_t at = 0; at < sound.size(); at += hop) {
        const std::size_t n = std::min(hop, sound.size() - at);
        if (tunepitchTunerProcess(t, sound.data() + at, n) > 0) out.push_back(*tunepitchTunerDisplay(t));
    }
    return out;
}

// A struck string: partials n = 1 .. up to 4 kHz at n f0 sqrt(1 + B n^2),
// the fundamental at `fundamental` (the others at 1/n), the higher ones
// dying sooner.
inline std::vector<float> struckString(double f0, double inharmonicity, double fundamental, double seconds,
                                       double rate) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (int n = 1; n * f0 < 4000.0; ++n) {
        const double f = n * f0 * std::sqrt(1.0 + inharmonicity * n * n), amplitude = n == 1 ? fundamental : 1.0 / n;
        const double decay = 1.0 / (0.8 / std::sqrt(n)), phase = 0.7 * n;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            out[i] += static_cast<float>(0.1 * amplitude * std::exp(-decay * t) *
                                         std::sin(2.0 * std::numbers::pi * f * t + phase));
        }
    }
    return out;
}

// A plucked string: partials n = 1 .. up to 4 kHz at n f0 sqrt(1 + B
// n^2), at 1/n of the fundamental's amplitude `peak`, the higher ones
// dying sooner.
inline std::vector<float> pluck(double f0, double inharmonicity, double seconds, double rate, double peak = 0.1) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (int n = 1; n * f0 < 4000.0; ++n) {
        const double f = n * f0 * std::sqrt(1.0 + inharmonicity * n * n), amplitude = peak / n;
        const double decay = 1.0 + 0.4 * n, phase = 0.9 * n;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            out[i] +=
                static_cast<float>(amplitude * std::exp(-decay * t) * std::sin(2.0 * std::numbers::pi * f * t + phase));
        }
    }
    return out;
}

// A bowed tone: `harmonics` exact harmonics of f0 at 1/n, the sum
// peaking near `peak`, with a 30 ms rise.
inline std::vector<float> bowed(double f0, int harmonics, double seconds, double rate, double peak = 0.1) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (int n = 1; n <= harmonics; ++n) v += std::sin(2.0 * std::numbers::pi * n * f0 * t + 0.4 * n) / n;
        out[i] = static_cast<float>(peak / 3.0 * std::min(1.0, t / 0.03) * v);
    }
    return out;
}

// Strings plucked `gap` seconds apart from `at` on, lowest first or
// (`up`) highest first, each peaking at `peak` (the `louder`th, from 0,
// at three times it), ringing to `seconds`.
inline std::vector<float> strum(const std::vector<double> &hz, double gap, bool up, int louder, double seconds,
                                double rate, double inharmonicity = 1e-4, double at = 0.1, double peak = 0.05) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t k = 0; k < hz.size(); ++k) {
        const double order = static_cast<double>(up ? hz.size() - 1 - k : k), start = at + gap * order;
        const auto string =
            pluck(hz[k], inharmonicity, seconds - start, rate, static_cast<int>(k) == louder ? 3.0 * peak : peak);
        const auto from = static_cast<std::size_t>(start * rate);
        for (std::size_t i = 0; i < string.size() && from + i < out.size(); ++i) out[from + i] += string[i];
    }
    return out;
}

// White noise of the given RMS level, seeded.
inline std::vector<float> noise(double seconds, double rate, double rmsDb, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0.0f, static_cast<float>(std::pow(10.0, rmsDb / 20.0)));
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (float &s : out) s = gauss(random);
    return out;
}

// Mains hum: `mains` Hz with its second and third harmonics at equal
// amplitude, the sum at `rmsDb` RMS.
inline std::vector<float> hum(double mains, double seconds, double rate, double rmsDb) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    const double amplitude = std::pow(10.0, rmsDb / 20.0) * std::sqrt(2.0 / 3.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        double v = 0.0;
        for (int h = 1; h <= 3; ++h) v += std::sin(2.0 * std::numbers::pi * mains * h * static_cast<double>(i) / rate);
        out[i] = static_cast<float>(amplitude * v);
    }
    return out;
}

// Hum of the given partials (Hz), each at its phase (radians), at equal
// amplitude, the sum at `rmsDb` RMS.
inline std::vector<float> humOf(const std::vector<double> &partials, const std::vector<double> &phases, double seconds,
                                double rate, double rmsDb) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    const double amplitude = std::pow(10.0, rmsDb / 20.0) * std::sqrt(2.0 / static_cast<double>(partials.size()));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double v = 0.0;
        for (std::size_t k = 0; k < partials.size(); ++k)
            v += std::sin(2.0 * std::numbers::pi * partials[k] * static_cast<double>(i) / rate + phases[k]);
        out[i] = static_cast<float>(amplitude * v);
    }
    return out;
}

inline std::vector<float> operator+(std::vector<float> a, const std::vector<float> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `b` added to `a` from `seconds` on.
inline std::vector<float> mixAt(std::vector<float> a, const std::vector<float> &b, double seconds, double rate) {
    const auto at = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; at + i < a.size() && i < b.size(); ++i) a[at + i] += b[i];
    return a;
}

// Each sample of the sound times `shape(t)`, t in seconds.
template <class Shape>
std::vector<float> shaped(std::vector<float> sound, double rate, Shape shape) {
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<float>(sound[i] * shape(static_cast<double>(i) / rate));
    return sound;
}

inline std::vector<float> silence(double seconds, double rate) {
    return std::vector<float>(static_cast<std::size_t>(seconds * rate), 0.0f);
}

}  // namespace signals

#endif  // TUNEPITCH_ENGINE_TESTS_SIGNALS_HPP
