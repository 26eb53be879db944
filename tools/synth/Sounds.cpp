#include "tools/synth/Sounds.h"

namespace synth {
namespace {

// The ball lands on the board: a soft rubbery thump whose pitch drops as it squashes,
// a muffled contact tick and a short knock of the wood.
Signal Bounce() {
    const int n = Frames(0.15);
    Signal s(n);
    Oscillator body, mode;
    Rng rng(101);
    Biquad contact, knock;
    contact.Lowpass(1600, 0.7);
    knock.Bandpass(420, 4.0);
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double f = 92 + 120 * std::exp(-t / 0.012);
        const double thump = body.Sine(f) * Strike(t, 0.0015, 0.035);
        const double ring = mode.Sine(2.76 * f) * Strike(t, 0.001, 0.011) * 0.28;
        const double w = rng.White();
        const double tick = contact.Process(w) * Strike(t, 0.0004, 0.0035) * 0.9;
        const double wood = knock.Process(w) * Strike(t, 0.001, 0.02) * 1.6;
        s[i] = static_cast<float>(thump + ring + tick + wood);
    }
    Saturate(s, 1.4);
    FadeOut(s, 0.02);
    NormalizePeak(s, 0.8);
    return s;
}

// A crisp UI button: a filtered noise snap and two short, bright pings.
Signal Click() {
    const int n = Frames(0.05);
    Signal s(n);
    Rng rng(202);
    Biquad snap;
    snap.Bandpass(3500, 1.2);
    Oscillator hi, lo;
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double noise = snap.Process(rng.White()) * Strike(t, 0.0002, 0.0025) * 2.5;
        const double ping = hi.Sine(2250) * Strike(t, 0.0005, 0.006) * 0.5 + lo.Sine(1320) * Strike(t, 0.0008, 0.01) * 0.3;
        s[i] = static_cast<float>(noise + ping);
    }
    FadeOut(s, 0.008);
    NormalizePeak(s, 0.6);
    return s;
}

// Deep ground rumble with swells, grinding rock and falling debris. It stays at full strength
// up to its last half second: the game jumps to 13 s and plays the 7 s quake from there, fading
// out over its last second, so the clip runs a little past 20 s.
Signal Earthquake() {
    const double length = 21.0;
    const int n = Frames(length);
    Rng rng(303);
    BrownNoise brown(304);
    PinkNoise pink(305);
    Wander cutoff(306, 0.7), swell(307, 1.3), grindGate(308, 0.9), wobble(309, 2.1), debrisGate(310, 0.6);
    Biquad rumbleLp, rumbleLp2, grindBp, debrisBp;
    Oscillator sub1, sub2;

    Signal rumble(n), sub(n), grind(n), debris(n);
    double debrisEnv = 0;
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double fc = 95 + 45 * cutoff.At(t);
        rumbleLp.Lowpass(fc, 0.9);
        rumbleLp2.Lowpass(fc * 1.6, 0.7);
        rumble[i] = static_cast<float>(rumbleLp2.Process(rumbleLp.Process(brown.Next())));

        const double w = wobble.At(t);
        sub[i] = static_cast<float>(sub1.Sine(31 + 3 * w) + 0.6 * sub2.Sine(46 - 4 * w));

        grindBp.Bandpass(240 + 60 * cutoff.At(t), 1.5);
        const double g = std::pow(0.5 + 0.5 * grindGate.At(t), 3.0);
        grind[i] = static_cast<float>(grindBp.Process(pink.Next()) * g);

        // Pebbles and debris: sparse impacts, more of them while the gate is open.
        const double density = 0.0004 * (0.3 + 0.7 * std::max(0.0, debrisGate.At(t)));
        if (rng.Uniform() < density) debrisEnv += rng.Range(0.3, 1.0);
        debrisEnv *= 0.9985;
        debrisBp.Bandpass(900, 2.0);
        debris[i] = static_cast<float>(debrisBp.Process(rng.White()) * debrisEnv);
    }
    NormalizeRms(rumble, 0.25);
    NormalizeRms(sub, 0.12);
    NormalizeRms(grind, 0.05);
    NormalizeRms(debris, 0.02);

    Signal s(n, 0.0f);
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double intensity = Smoothstep(0.0, 1.5, t) * (0.78 + 0.22 * swell.At(t));
        s[i] = static_cast<float>(intensity * (rumble[i] + sub[i] * (0.6 + 0.4 * intensity) + grind[i] + debris[i]));
    }
    Saturate(s, 1.3);
    FadeOut(s, 0.5);
    NormalizePeak(s, 0.9);
    return s;
}

// A storm: a broadband rush with gusts and three resonant howls whose pitch rises with
// each gust. Full strength up to its last half second: the game jumps to 11 s and plays the 5 s
// storm from there, so the clip runs a little past 16 s.
Signal Hurricane() {
    const double length = 17.0;
    const int n = Frames(length);
    PinkNoise pinkRush(401), pinkHowl(402);
    BrownNoise brown(403);
    Rng rng(404);
    Wander gust(405, 1.8), drift0(406, 1.1), drift1(407, 1.4), drift2(408, 0.9), flutter(409, 0.15);
    Biquad rushLp, rushHp, lowLp;
    Biquad howl[3];
    Wander* drift[3] = {&drift0, &drift1, &drift2};
    const double base[3] = {380, 610, 930};
    const double q[3] = {9, 12, 14};

    Signal rush(n), howls[3] = {Signal(n), Signal(n), Signal(n)}, low(n);
    std::vector<double> gusts(n);
    rushHp.Highpass(120, 0.7);
    lowLp.Lowpass(140, 0.8);
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double g = 0.5 + 0.5 * gust.At(t);  // 0..1
        gusts[i] = g;
        rushLp.Lowpass(900 + 1600 * g, 0.6);
        rush[i] = static_cast<float>(rushLp.Process(rushHp.Process(pinkRush.Next())));
        const double source = pinkHowl.Next();
        for (int k = 0; k < 3; ++k) {
            const double f = base[k] * (0.8 + 0.4 * g) * (1 + 0.08 * drift[k]->At(t));
            howl[k].Bandpass(f, q[k]);
            howls[k][i] = static_cast<float>(howl[k].Process(source));
        }
        low[i] = static_cast<float>(lowLp.Process(brown.Next()));
    }
    NormalizeRms(rush, 0.18);
    for (auto& h : howls) NormalizeRms(h, 0.07);
    NormalizeRms(low, 0.08);

    Signal s(n, 0.0f);
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double g = gusts[i];
        const double shake = 1.0 + 0.08 * flutter.At(t);  // debris-filled air flutters
        const double howlGain = (0.3 + 0.7 * g * g) * shake;
        const double v = rush[i] * (0.55 + 0.45 * g) + (howls[0][i] + howls[1][i] * 0.8 + howls[2][i] * 0.6) * howlGain +
                         low[i] * (0.7 + 0.3 * g);
        s[i] = static_cast<float>(v * Smoothstep(0.0, 1.5, t));
    }
    Saturate(s, 1.2);
    FadeOut(s, 0.5);
    NormalizePeak(s, 0.9);
    return s;
}

// A close strike: a sharp crack with sizzling branches, a low boom, then thunder rolling
// away in uneven waves, with a second, farther strike half-way. It lasts as long as the
// lightning (5 s) and dies away just after.
Signal Thunder() {
    const double length = 5.5;
    const int n = Frames(length);
    Rng rng(501);
    BrownNoise boomNoise(502), rollNoise(503);
    Biquad crackHp, sizzleBp, boomLp, rollLp, rollLp2;
    crackHp.Highpass(700, 0.7);
    sizzleBp.Bandpass(2400, 1.5);
    boomLp.Lowpass(170, 0.8);
    rollLp.Lowpass(260, 0.7);
    rollLp2.Lowpass(420, 0.7);

    struct Wave { double at, attack, decay, gain; };
    std::vector<Wave> waves;
    double at = 0.25;
    while (at < 4.6) {
        waves.push_back({at, rng.Range(0.06, 0.25), rng.Range(0.3, 0.7), rng.Range(0.55, 1.0) * std::exp(-at / 3.5)});
        at += rng.Range(0.15, 0.45);
    }
    const double secondStrike = 2.4;  // a farther one: softer crack, its own boom

    Signal crack(n), boom(n), roll(n);
    double sizzleEnv = 0;
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double w = rng.White();
        double c = crackHp.Process(w) * (Strike(t, 0.0015, 0.03) + 0.35 * Strike(t - secondStrike, 0.003, 0.05));
        if (t < 0.3 && rng.Uniform() < 0.004 * (1 - t / 0.3)) sizzleEnv += rng.Range(0.4, 1.0);
        sizzleEnv *= 0.996;
        c += sizzleBp.Process(w) * sizzleEnv * 0.8;
        crack[i] = static_cast<float>(c);

        boom[i] = static_cast<float>(boomLp.Process(boomNoise.Next()) *
                                     (Strike(t, 0.03, 0.8) + 0.6 * Strike(t - secondStrike, 0.05, 0.9)));

        double env = 0;
        for (const Wave& wv : waves) env += wv.gain * Strike(t - wv.at, wv.attack, wv.decay);
        roll[i] = static_cast<float>(rollLp2.Process(rollLp.Process(rollNoise.Next())) * env);
    }
    NormalizePeak(crack, 1.0);
    NormalizePeak(boom, 0.9);
    NormalizePeak(roll, 0.8);

    Signal s(n, 0.0f);
    Mix(s, crack, 0.8);
    Mix(s, boom, 1.0);
    Mix(s, roll, 0.9);
    for (int i = 0; i < n; ++i) s[i] = static_cast<float>(s[i] * (1 - Smoothstep(4.7, length, TimeOf(i))));
    Saturate(s, 1.5);
    NormalizePeak(s, 0.8);  // loud enough: the game plays it at full volume over the music and rain
    return s;
}

// Steady rain: a filtered hiss, many tiny drops and a few heavier splashes. A periodic
// loop: the noise repeats every loop, the filters run round it, drops wrap past the end.
Signal Rain() {
    const double length = 6.0;
    const int n = Frames(length);
    Rng rng(601);
    Signal white(n), white2(n);
    for (int i = 0; i < n; ++i) {
        white[i] = static_cast<float>(rng.White());
        white2[i] = static_cast<float>(rng.White());
    }
    PinkFilter pinkF;
    const Signal pink = Periodic(white, [&](double w, int) { return pinkF.Process(w); }, 4);
    Biquad hissHp, hissLp, patterLp;
    hissHp.Highpass(900, 0.7);
    hissLp.Lowpass(7500, 0.7);
    patterLp.Lowpass(450, 0.7);
    Signal hissIn(n);
    for (int i = 0; i < n; ++i) hissIn[i] = pink[i] + 0.3f * white2[i];
    Signal hiss = Periodic(hissIn, [&](double x, int) { return hissLp.Process(hissHp.Process(x)); });
    const Signal patter = Periodic(pink, [&](double x, int) { return patterLp.Process(x); });
    for (int i = 0; i < n; ++i) {
        // Swells with periods that divide the loop.
        const double t = TimeOf(i);
        hiss[i] = static_cast<float>(hiss[i] * (1 + 0.1 * std::sin(TAU * t / 3.0) + 0.05 * std::sin(TAU * t / 1.5 + 1.3)));
    }

    Signal drops(n, 0.0f);
    auto drop = [&](int start, double hz, double decay, double gain) {
        const int len = Frames(decay * 6);
        double phase = 0;
        for (int j = 0; j < len; ++j) {
            const double t = TimeOf(j);
            const double f = hz * (1 + 0.6 * std::exp(-t / 0.0015));  // drops chirp downwards
            AddWrapped(drops, start + j, std::sin(phase) * Strike(t, 0.0003, decay) * gain);
            phase += TAU * f / RATE;
        }
    };
    for (int i = 0; i < n; ++i) {
        if (rng.Uniform() < 70.0 / RATE) {
            const double a = rng.Uniform();
            drop(i, rng.Range(2200, 5200), rng.Range(0.002, 0.006), 0.15 + 0.85 * a * a);
        }
        if (rng.Uniform() < 4.0 / RATE) drop(i, rng.Range(900, 1800), rng.Range(0.006, 0.012), 1.4);
    }
    NormalizeRms(hiss, 0.12);
    Signal patterOut = patter;
    NormalizeRms(patterOut, 0.04);
    NormalizeRms(drops, 0.05);

    Signal s(n, 0.0f);
    Mix(s, hiss, 1.0);
    Mix(s, patterOut, 1.0);
    Mix(s, drops, 1.0);
    NormalizePeak(s, 0.6);
    return s;
}

// A steady breeze: soft filtered noise that breathes a little, with a faint whistle. A periodic
// loop with no fall in level anywhere: the game sets its loudness from the wind's size.
Signal Wind() {
    const double length = 6.0;
    const int n = Frames(length);
    Rng rng(701);
    Signal white(n), white2(n), m(n);
    for (int i = 0; i < n; ++i) {
        white[i] = static_cast<float>(rng.White());
        white2[i] = static_cast<float>(rng.White());
        const double t = TimeOf(i);
        // Every movement's period divides the loop.
        m[i] = static_cast<float>(std::sin(TAU * t / 6.0) * 0.5 + std::sin(TAU * t / 2.0 + 0.9) * 0.3 +
                                  std::sin(TAU * t / 0.75 + 2.0) * 0.2);
    }
    PinkFilter pinkA, pinkB;
    const Signal pink = Periodic(white, [&](double w, int) { return pinkA.Process(w); }, 4);
    const Signal pinkW = Periodic(white2, [&](double w, int) { return pinkB.Process(w); }, 4);
    Biquad body, rush, whistle;
    Signal bodySig = Periodic(pink, [&](double x, int i) {
        body.Bandpass(480 * (1 + 0.25 * m[i]), 1.1);
        return body.Process(x);
    });
    Signal rushSig = Periodic(pink, [&](double x, int i) {
        rush.Lowpass(700 + 250 * m[i], 0.6);
        return rush.Process(x);
    });
    Signal whistleSig = Periodic(pinkW, [&](double x, int i) {
        whistle.Bandpass(880 * (1 + 0.06 * m[i]), 11);
        return whistle.Process(x);
    });
    NormalizeRms(bodySig, 0.12);
    NormalizeRms(rushSig, 0.08);
    NormalizeRms(whistleSig, 0.025);
    Signal s(n);
    for (int i = 0; i < n; ++i) {
        const double b = 0.85 + 0.15 * m[i];
        s[i] = static_cast<float>((bodySig[i] + rushSig[i]) * b + whistleSig[i] * b * b);
    }
    NormalizePeak(s, 0.6);
    return s;
}

// One bell-like note: a few partials, the upper ones fading first, with a touch of FM sparkle.
void Bell(Signal& s, double at, double hz, double decay, double gain) {
    const int start = Frames(at);
    for (int i = start; i < static_cast<int>(s.size()); ++i) {
        const double t = TimeOf(i - start);
        const double p = TAU * hz * t;
        const double sparkle = 0.7 * std::exp(-t / 0.03) * std::sin(3.0 * p);
        const double v = std::sin(p + sparkle) * Strike(t, 0.003, decay) + 0.35 * std::sin(2.0 * p) * Strike(t, 0.002, decay * 0.45) +
                         0.12 * std::sin(3.01 * p) * Strike(t, 0.002, decay * 0.25);
        s[i] = static_cast<float>(s[i] + gain * v);
    }
}

// A power-up is taken: a quick rising major chime with a high shimmer.
Signal Powerup() {
    Signal s(Frames(0.3), 0.0f);
    const double notes[4] = {1046.5, 1318.5, 1568.0, 2093.0};
    for (int k = 0; k < 4; ++k) Bell(s, 0.04 * k, notes[k], k == 3 ? 0.12 : 0.07, k == 3 ? 1.0 : 0.7);
    Rng rng(801);
    Biquad shimmer;
    shimmer.Bandpass(8000, 2.0);
    for (int i = 0; i < static_cast<int>(s.size()); ++i)
        s[i] = static_cast<float>(s[i] + shimmer.Process(rng.White()) * Strike(TimeOf(i) - 0.12, 0.02, 0.06) * 0.5);
    FadeOut(s, 0.03);
    NormalizePeak(s, 0.8);
    return s;
}

// A power-up runs out: a buzzy tone sliding down two octaves while its filter closes.
Signal Powerdown() {
    const int n = Frames(0.3);
    Signal s(n);
    Oscillator a, b;
    Biquad lp;
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double x = t / 0.3;
        const double hz = 720 * std::pow(2.0, -2.0 * x) * (1 + 0.025 * std::sin(TAU * 11 * t));
        lp.Lowpass(4200 * std::pow(600.0 / 4200.0, x), 1.2);
        const double v = a.Saw(hz, 8) + 0.7 * b.Saw(hz * 1.008, 8);
        s[i] = static_cast<float>(lp.Process(v) * Strike(t, 0.005, 0.5));
    }
    FadeOut(s, 0.07);
    NormalizePeak(s, 0.75);
    return s;
}

// The ball drops off the platform: a whoosh sweeping down with a cartoon whistle.
Signal Fall() {
    const double length = 0.6;
    const int n = Frames(length);
    Signal s(n);
    Rng rng(1001);
    Biquad bp, bp2;
    Oscillator whistle;
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double x = t / length;
        const double f = 2600 * std::pow(280.0 / 2600.0, x);
        bp.Bandpass(f, 2.2);
        bp2.Bandpass(f * 1.5, 3.0);
        const double env = Smoothstep(0.0, 0.12, t) * (1 - Smoothstep(0.3, length, t));
        const double w = rng.White();
        const double air = (bp.Process(w) * 1.0 + bp2.Process(w) * 0.5) * 3.0;
        const double tone = whistle.Sine(1500 * std::pow(320.0 / 1500.0, x)) * 0.15;
        s[i] = static_cast<float>((air + tone) * env);
    }
    NormalizePeak(s, 0.8);
    return s;
}

// Next level: a bright plucked arpeggio up to the octave, the last note ringing.
Signal Levelup() {
    const int n = Frames(0.6);
    Signal s(n, 0.0f);
    const double notes[4] = {784.0, 1046.5, 1318.5, 1568.0};
    for (int k = 0; k < 4; ++k) {
        const int start = Frames(0.08 * k);
        const double decay = k == 3 ? 0.22 : 0.12;
        Oscillator o1, o2, o3;
        for (int i = start; i < n; ++i) {
            const double t = TimeOf(i - start);
            const double hz = notes[k];
            // Two voices a few cents apart for width, plus a soft octave.
            const double v = o1.Soft(hz * 1.0023, 4) + o2.Soft(hz / 1.0023, 4) + 0.25 * o3.Sine(hz * 2) * std::exp(-t / 0.05);
            s[i] = static_cast<float>(s[i] + 0.5 * v * Strike(t, 0.002, decay));
        }
    }
    FadeOut(s, 0.04);
    NormalizePeak(s, 0.8);
    return s;
}

// A power-up that works against the player is taken: two low, detuned notes falling a tritone,
// a soft "uh-oh" rather than the bright chime of a helping one.
Signal PowerupBad() {
    const int n = Frames(0.35);
    Signal s(n, 0.0f);
    const double notes[2] = {466.2, 329.6};
    for (int k = 0; k < 2; ++k) {
        const int start = Frames(0.11 * k);
        Oscillator o1, o2;
        Biquad lp;
        lp.Lowpass(1800, 0.8);
        for (int i = start; i < n; ++i) {
            const double t = TimeOf(i - start);
            const double hz = notes[k] * (1 - 0.03 * Smoothstep(0.0, 0.2, t));
            const double v = o1.Saw(hz * 1.004, 6) + o2.Saw(hz / 1.004, 6);
            s[i] = static_cast<float>(s[i] + lp.Process(v) * Strike(t, 0.006, k == 1 ? 0.14 : 0.07));
        }
    }
    FadeOut(s, 0.05);
    NormalizePeak(s, 0.75);
    return s;
}

// ---- Music -------------------------------------------------------------------------------
// Both tracks are loops rendered round a circular buffer: every note, echo and filter tail
// that runs past the end carries on at the start, so the loop point cannot be heard.

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

struct Track {
    int beat;   // frames per beat
    Signal out; // the loop
};

// A soft pad chord tone: two detuned triangles, slow attack, held, gentle release.
void PadNote(Signal& loop, long at, int frames, double hz, double gain) {
    Oscillator a, b;
    const int release = Frames(0.9);
    for (int j = 0; j < frames + release; ++j) {
        const double t = TimeOf(j);
        double env = Smoothstep(0.0, 0.45, t);
        if (j > frames) env *= std::exp(-TimeOf(j - frames) / 0.3);
        const double v = a.Soft(hz * 1.003, 4) + b.Soft(hz / 1.003, 4);
        AddWrapped(loop, at + j, gain * env * v);
    }
}

// A plucked note: bright at first, mellowing as it rings.
void PluckNote(Signal& loop, long at, double hz, double decay, double gain) {
    Oscillator a, b;
    const int len = Frames(decay * 6);
    for (int j = 0; j < len; ++j) {
        const double t = TimeOf(j);
        const double bright = std::exp(-t / (decay * 0.4));
        const double v = a.Soft(hz, 3) * (1 - 0.4 * bright) + 0.35 * bright * b.Sine(hz * 2);
        AddWrapped(loop, at + j, gain * Strike(t, 0.002, decay) * v);
    }
}

// A round bass note: sine and a little second harmonic.
void BassNote(Signal& loop, long at, double hz, double decay, double gain) {
    Oscillator a, b;
    const int len = Frames(decay * 5);
    for (int j = 0; j < len; ++j) {
        const double t = TimeOf(j);
        const double v = a.Sine(hz) + 0.25 * b.Sine(hz * 2);
        AddWrapped(loop, at + j, gain * Strike(t, 0.004, decay) * v);
    }
}

// A soft kick: a sine thump dropping in pitch.
void Kick(Signal& loop, long at, double gain) {
    Oscillator o;
    const int len = Frames(0.25);
    for (int j = 0; j < len; ++j) {
        const double t = TimeOf(j);
        AddWrapped(loop, at + j, gain * o.Sine(48 + 70 * std::exp(-t / 0.03)) * Strike(t, 0.002, 0.07));
    }
}

// A light shaker: a short burst of high noise.
void Shaker(Signal& loop, long at, Rng& rng, double gain) {
    Biquad hp;
    hp.Highpass(6000, 0.7);
    const int len = Frames(0.06);
    for (int j = 0; j < len; ++j) {
        const double t = TimeOf(j);
        AddWrapped(loop, at + j, gain * hp.Process(rng.White()) * Strike(t, 0.003, 0.015));
    }
}

// Chords as MIDI notes (root first), one per `barsPerChord` bars of four beats.
struct Chord { double root, third, fifth; };

Signal MusicMenu() {
    // 90 beats a minute (29400 frames a beat), eight bars: C, A minor, F, G, two bars each.
    const int beat = RATE * 60 / 90;
    const int bars = 8, n = beat * 4 * bars;
    const Chord chords[4] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    Signal pad(n, 0.0f), arp(n, 0.0f), bass(n, 0.0f);
    for (int c = 0; c < 4; ++c) {
        const long start = static_cast<long>(c) * 8 * beat;
        const Chord& ch = chords[c];
        for (double note : {ch.root, ch.third, ch.fifth}) PadNote(pad, start, 8 * beat, Midi(note), 0.22);
        for (int b = 0; b < 8; ++b) {
            BassNote(bass, start + static_cast<long>(b) * beat, Midi(ch.root - 24), b % 2 == 0 ? 0.45 : 0.25, b % 2 == 0 ? 0.9 : 0.5);
            // An arpeggio in eighths running up the chord and back.
            const double line[8] = {ch.root + 12, ch.third + 12, ch.fifth + 12, ch.root + 24,
                                    ch.fifth + 12, ch.third + 12, ch.root + 12, ch.fifth};
            for (int e = 0; e < 2; ++e) {
                const int step = b * 2 + e;
                PluckNote(arp, start + static_cast<long>(step) * beat / 2, Midi(line[step % 8]), 0.22,
                          step % 4 == 0 ? 0.5 : 0.35);
            }
        }
    }
    arp = EchoLoop(arp, beat * 3 / 4, 0.32);
    Signal s(n, 0.0f);
    Mix(s, pad, 1.0);
    Mix(s, arp, 0.55);
    Mix(s, bass, 0.6);
    Biquad lp;
    lp.Lowpass(5200, 0.7);
    s = Periodic(s, [&](double x, int) { return lp.Process(x); }, 2);
    Saturate(s, 1.1);
    NormalizePeak(s, 0.8);
    return s;
}

Signal MusicPlay() {
    // 112 beats a minute (23625 frames a beat), eight bars: A minor, F, C, G, two bars each,
    // with a pulsing bass, a brighter arpeggio and light drums.
    const int beat = RATE * 60 / 112;
    const int bars = 8, n = beat * 4 * bars;
    const Chord chords[4] = {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}};
    Rng rng(1201);
    Signal pad(n, 0.0f), arp(n, 0.0f), bass(n, 0.0f), drums(n, 0.0f);
    for (int c = 0; c < 4; ++c) {
        const long start = static_cast<long>(c) * 8 * beat;
        const Chord& ch = chords[c];
        for (double note : {ch.root, ch.third, ch.fifth}) PadNote(pad, start, 8 * beat, Midi(note), 0.12);
        for (int b = 0; b < 8; ++b) {
            const long at = start + static_cast<long>(b) * beat;
            for (int e = 0; e < 2; ++e)
                BassNote(bass, at + e * beat / 2, Midi(ch.root - 24 + (e == 1 ? 12 : 0)), 0.16, e == 0 ? 0.9 : 0.6);
            if (b % 2 == 0) Kick(drums, at, 0.9);
            Shaker(drums, at + beat / 2, rng, 0.35);
            Shaker(drums, at + beat / 4 * 3, rng, 0.15);
            const double line[4] = {ch.root + 12, ch.fifth + 12, ch.third + 24, ch.fifth + 12};
            for (int e = 0; e < 2; ++e) {
                const int step = b * 2 + e;
                PluckNote(arp, at + e * beat / 2, Midi(line[step % 4]), 0.15, step % 4 == 0 ? 0.5 : 0.32);
            }
        }
    }
    arp = EchoLoop(arp, beat * 3 / 4, 0.28);
    Signal s(n, 0.0f);
    Mix(s, pad, 1.0);
    Mix(s, arp, 0.5);
    Mix(s, bass, 0.55);
    Mix(s, drums, 0.5);
    Biquad lp;
    lp.Lowpass(6500, 0.7);
    s = Periodic(s, [&](double x, int) { return lp.Process(x); }, 2);
    Saturate(s, 1.1);
    NormalizePeak(s, 0.8);
    return s;
}

}  // namespace

const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes = {
        {"bounce", Bounce},         {"click", Click},         {"earthquake", Earthquake}, {"hurricane", Hurricane},
        {"thunder", Thunder},       {"rain", Rain},           {"wind", Wind},             {"powerup", Powerup},
        {"powerdown", Powerdown},   {"fall", Fall},           {"levelup", Levelup},
        {"powerup_bad", PowerupBad}, {"music_menu", MusicMenu}, {"music_play", MusicPlay},
    };
    return recipes;
}

}  // namespace synth
