#pragma once
// Building blocks for the game's synthesised sounds: a seeded noise generator, coloured
// noise, oscillators, filters, slow random controls and whole-signal helpers.
// Everything is deterministic: the same seed gives the same samples on every build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

constexpr int RATE = 44100;
constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;

using Signal = std::vector<float>;

inline int Frames(double seconds) { return static_cast<int>(std::lround(seconds * RATE)); }
inline double TimeOf(int i) { return static_cast<double>(i) / RATE; }

// splitmix64: tiny, fast and the same everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    double White() { return 2.0 * Uniform() - 1.0; }  // [-1, 1)

private:
    uint64_t state_;
};

// Paul Kellet's pink filter on its own, for inputs that must repeat (loops).
class PinkFilter {
public:
    double Process(double w) {
        b0_ = 0.99886 * b0_ + w * 0.0555179;
        b1_ = 0.99332 * b1_ + w * 0.0750759;
        b2_ = 0.96900 * b2_ + w * 0.1538520;
        b3_ = 0.86650 * b3_ + w * 0.3104856;
        b4_ = 0.55000 * b4_ + w * 0.5329522;
        b5_ = -0.7616 * b5_ - w * 0.0168980;
        const double out = b0_ + b1_ + b2_ + b3_ + b4_ + b5_ + b6_ + w * 0.5362;
        b6_ = w * 0.115926;
        return out * 0.11;
    }

private:
    double b0_ = 0, b1_ = 0, b2_ = 0, b3_ = 0, b4_ = 0, b5_ = 0, b6_ = 0;
};

// Pink (-3 dB/octave) noise, Paul Kellet's filter over white noise.
class PinkNoise {
public:
    explicit PinkNoise(uint64_t seed) : rng_(seed) {}
    double Next() { return filter_.Process(rng_.White()); }

private:
    Rng rng_;
    PinkFilter filter_;
};

// Brown (-6 dB/octave) noise: leaky integrated white noise, the body of rumbles.
class BrownNoise {
public:
    explicit BrownNoise(uint64_t seed) : rng_(seed) {}
    double Next() {
        y_ = (y_ + 0.02 * rng_.White()) / 1.02;
        return y_ * 3.5;
    }

private:
    Rng rng_;
    double y_ = 0;
};

// RBJ biquad; coefficients may be changed every sample for sweeps.
class Biquad {
public:
    void Lowpass(double fc, double q) { Set(fc, q, 0); }
    void Highpass(double fc, double q) { Set(fc, q, 1); }
    void Bandpass(double fc, double q) { Set(fc, q, 2); }  // 0 dB at the centre
    double Process(double x) {
        const double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    void Set(double fc, double q, int kind) {
        fc = std::clamp(fc, 10.0, RATE * 0.45);
        const double w = TAU * fc / RATE, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        double b0, b1, b2;
        if (kind == 0) {
            b0 = (1 - c) / 2; b1 = 1 - c; b2 = (1 - c) / 2;
        } else if (kind == 1) {
            b0 = (1 + c) / 2; b1 = -(1 + c); b2 = (1 + c) / 2;
        } else {
            b0 = alpha; b1 = 0; b2 = -alpha;
        }
        b0_ = b0 / a0; b1_ = b1 / a0; b2_ = b2 / a0;
        a1_ = -2 * c / a0; a2_ = (1 - alpha) / a0;
    }
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// A sine whose frequency may change every sample without clicks.
class Oscillator {
public:
    double Sine(double hz) { return std::sin(Advance(hz)); }
    // Band-limited sawtooth-like tone from the first `harmonics` partials (1/n).
    double Saw(double hz, int harmonics) {
        const double p = Advance(hz);
        double s = 0;
        for (int n = 1; n <= harmonics && n * hz < RATE * 0.45; ++n) s += std::sin(n * p) / n;
        return s * 0.55;
    }
    // Soft triangle-like tone from odd partials (1/n^2).
    double Soft(double hz, int harmonics) {
        const double p = Advance(hz);
        double s = 0;
        for (int n = 1, k = 0; k < harmonics && n * hz < RATE * 0.45; n += 2, ++k)
            s += ((k & 1) ? -1.0 : 1.0) * std::sin(n * p) / (n * n);
        return s;
    }
    double Phase() const { return phase_; }

private:
    double Advance(double hz) {
        const double p = phase_;
        phase_ = std::fmod(phase_ + TAU * hz / RATE, TAU);
        return p;
    }
    double phase_ = 0;
};

// A slowly wandering control value in [-1, 1]: random targets every `period` seconds,
// joined by cosine curves.
class Wander {
public:
    Wander(uint64_t seed, double period) : rng_(seed), period_(period), a_(rng_.White()), b_(rng_.White()) {}
    double At(double t) {
        while (t >= (index_ + 1) * period_) {
            ++index_;
            a_ = b_;
            b_ = rng_.White();
        }
        const double x = (t - index_ * period_) / period_;
        const double k = 0.5 - 0.5 * std::cos(PI * x);
        return a_ + (b_ - a_) * k;
    }

private:
    Rng rng_;
    double period_;
    double a_, b_;
    long index_ = 0;
};

inline double Smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Attack from 0 in `attack` s, then exponential decay with time constant `decay` s.
inline double Strike(double t, double attack, double decay) {
    if (t < 0) return 0;
    const double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    return a * std::exp(-t / decay);
}

inline double Peak(const Signal& s) {
    double p = 0;
    for (float v : s) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

inline double Rms(const Signal& s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / s.size());
}

inline void Scale(Signal& s, double k) {
    for (float& v : s) v = static_cast<float>(v * k);
}

inline void NormalizePeak(Signal& s, double peak) {
    const double p = Peak(s);
    if (p > 0) Scale(s, peak / p);
}

inline void NormalizeRms(Signal& s, double rms) {
    const double r = Rms(s);
    if (r > 0) Scale(s, rms / r);
}

// Adds `b` times `gain` into `a` (which grows if needed).
inline void Mix(Signal& a, const Signal& b, double gain, int offset = 0) {
    if (a.size() < b.size() + offset) a.resize(b.size() + offset, 0.0f);
    for (size_t i = 0; i < b.size(); ++i) a[i + offset] = static_cast<float>(a[i + offset] + gain * b[i]);
}

// Gentle saturation that keeps quiet parts as they are and rounds off peaks.
inline void Saturate(Signal& s, double drive) {
    const double norm = std::tanh(drive);
    for (float& v : s) v = static_cast<float>(std::tanh(drive * v) / norm);
}

inline void FadeIn(Signal& s, double seconds) {
    const int n = std::min<int>(Frames(seconds), static_cast<int>(s.size()));
    for (int i = 0; i < n; ++i) s[i] = static_cast<float>(s[i] * Smoothstep(0, 1, double(i) / n));
}

inline void FadeOut(Signal& s, double seconds) {
    const int size = static_cast<int>(s.size());
    const int n = std::min(Frames(seconds), size);
    for (int i = 0; i < n; ++i) s[size - 1 - i] = static_cast<float>(s[size - 1 - i] * Smoothstep(0, 1, double(i) / n));
}

// Truly periodic signals for loops. A loop of L frames is rendered from an input that repeats
// every L frames: each filter runs over the input several times round, and the last round is
// kept, so the filter's state where the loop ends is the state where it starts and the wrap
// is no different from any other step. Events (drops, notes) are added modulo L, so a tail
// that runs past the end carries on at the start.
inline int Wrap(long i, int length) {
    const long m = i % length;
    return static_cast<int>(m < 0 ? m + length : m);
}

inline void AddWrapped(Signal& loop, long at, double value) {
    float& v = loop[static_cast<size_t>(Wrap(at, static_cast<int>(loop.size())))];
    v = static_cast<float>(v + value);
}

// Runs `step` (one sample in, one out) over the loop `rounds` times and keeps the last round.
template <typename Step>
Signal Periodic(const Signal& in, Step step, int rounds = 3) {
    Signal out(in.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < in.size(); ++i) out[i] = static_cast<float>(step(in[i], static_cast<int>(i)));
    return out;
}

// A feedback echo that wraps round the loop: y[i] = x[i] + feedback * y[i - delay].
inline Signal EchoLoop(const Signal& x, int delay, double feedback, int rounds = 8) {
    Signal y = x;
    const int n = static_cast<int>(x.size());
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < n; ++i) y[i] = static_cast<float>(x[i] + feedback * y[Wrap(i - delay, n)]);
    return y;
}

// The largest step between neighbouring samples when the signal is played round and round
// counts only at the wrap: the step from the last sample back to the first.
inline double SeamStep(const Signal& s) { return s.empty() ? 0.0 : std::fabs(double(s.back()) - s.front()); }

// Makes a seamless loop of `loopFrames` frames out of a signal that runs `overlap` frames
// longer: the extra tail is cross-faded (equal power) into the start.
inline Signal MakeLoop(const Signal& s, int loopFrames, int overlap) {
    Signal out(s.begin(), s.begin() + loopFrames);
    for (int i = 0; i < overlap; ++i) {
        const double x = (i + 0.5) / overlap;
        const double in = std::sin(0.5 * PI * x), fade = std::cos(0.5 * PI * x);
        out[i] = static_cast<float>(s[i] * in + s[loopFrames + i] * fade);
    }
    return out;
}

}  // namespace synth
