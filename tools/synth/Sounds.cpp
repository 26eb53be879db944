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

// A crisp UI button: a filtered noise snap, two short, bright pings and a woody knock in the
// middle of the range a phone's speaker plays best, so it is heard over the music.
Signal Click() {
    const int n = Frames(0.06);
    Signal s(n);
    Rng rng(202);
    Biquad snap;
    snap.Bandpass(3500, 1.2);
    Oscillator hi, lo, knock;
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double noise = snap.Process(rng.White()) * Strike(t, 0.0002, 0.0025) * 2.5;
        const double ping = hi.Sine(2250) * Strike(t, 0.0005, 0.006) * 0.5 + lo.Sine(1320) * Strike(t, 0.0008, 0.01) * 0.3;
        const double body = knock.Sine(880) * Strike(t, 0.0008, 0.016) * 0.45;
        s[i] = static_cast<float>(noise + ping + body);
    }
    FadeOut(s, 0.008);
    NormalizePeak(s, 0.9);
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

// A burst of high noise SECONDS long: a highpass at HZ (resonance Q) over white noise, struck
// with ATTACK and DECAY, for the shaker and the hi-hat.
void HighNoise(Signal& loop, long at, Rng& rng, double gain, double hz, double q, double seconds, double attack,
               double decay) {
    Biquad hp;
    hp.Highpass(hz, q);
    const int len = Frames(seconds);
    for (int j = 0; j < len; ++j) {
        const double t = TimeOf(j);
        AddWrapped(loop, at + j, gain * hp.Process(rng.White()) * Strike(t, attack, decay));
    }
}

// A light shaker: a short burst of high noise.
void Shaker(Signal& loop, long at, Rng& rng, double gain) { HighNoise(loop, at, rng, gain, 6000, 0.7, 0.06, 0.003, 0.015); }

// A bright lead note: a soft saw with a touch of vibrato once it has settled, for the tune
// that carries on a phone's small speaker.
void LeadNote(Signal& loop, long at, int frames, double hz, double gain) {
    Oscillator a, b, vib;
    const int release = Frames(0.18);
    for (int j = 0; j < frames + release; ++j) {
        const double t = TimeOf(j);
        double env = Smoothstep(0.0, 0.012, t) * (0.75 + 0.25 * std::exp(-t / 0.12));
        if (j > frames) env *= std::exp(-TimeOf(j - frames) / 0.06);
        const double wobble = 1.0 + 0.004 * Smoothstep(0.15, 0.4, t) * vib.Sine(5.5);
        const double v = a.Soft(hz * wobble, 7) + 0.3 * b.Sine(hz * 2 * wobble);
        AddWrapped(loop, at + j, gain * env * v);
    }
}

// A snare: a band of noise round 2 kHz over a short tonal body.
void Snare(Signal& loop, long at, Rng& rng, double gain) {
    Biquad bp;
    bp.Bandpass(1900, 0.9);
    Oscillator body;
    const int len = Frames(0.22);
    for (int j = 0; j < len; ++j) {
        const double t = TimeOf(j);
        const double v = bp.Process(rng.White()) * 2.2 * Strike(t, 0.001, 0.07) + body.Sine(190) * Strike(t, 0.001, 0.035);
        AddWrapped(loop, at + j, gain * v);
    }
}

// A closed hi-hat: a tick of very high noise.
void Hat(Signal& loop, long at, Rng& rng, double gain) { HighNoise(loop, at, rng, gain, 7500, 0.8, 0.05, 0.0005, 0.012); }

// Chords as MIDI notes (root first), two bars of four beats each.
struct Chord { double root, third, fifth; };

// One part of a song: four chords of two bars each, and which instruments play.
struct Section {
    Chord chords[4];
    bool bass, drums, lead, fullDrums;
    double arp;  // the arpeggio's strength (0: silent)
};

// Adds a mono part to the two channels at a place between left (-1) and right (+1).
void AddPanned(Stereo& out, const Signal& part, double gain, double pan) {
    const double a = (pan + 1.0) * 0.25 * PI;
    Mix(out.left, part, gain * std::cos(a));
    Mix(out.right, part, gain * std::sin(a));
}

// A loop of sections, eight bars each, with a pad spread wide, an arpeggio that moves from side
// to side, a tune on top, bass and drums. The tune is drawn from the chord tones by a seeded
// generator, so it varies from bar to bar but is the same at every build.
Stereo Song(int bpm, const std::vector<Section>& sections, std::uint64_t seed, double brightness) {
    const int beat = RATE * 60 / bpm;
    const long bar = 4L * beat;
    const int n = static_cast<int>(bar * 8 * static_cast<long>(sections.size()));
    Rng rng(seed), drumsRng(seed + 1);
    Signal padL(n, 0.0f), padR(n, 0.0f), arpL(n, 0.0f), arpR(n, 0.0f), lead(n, 0.0f), bass(n, 0.0f), kick(n, 0.0f),
        snare(n, 0.0f), hats(n, 0.0f);
    for (std::size_t si = 0; si < sections.size(); ++si) {
        const Section& sec = sections[si];
        for (int c = 0; c < 4; ++c) {
            const long start = (static_cast<long>(si) * 8 + c * 2) * bar;
            const Chord& ch = sec.chords[c];
            // The pad an octave up from the old one, each side slightly detuned the other way.
            for (double note : {ch.root, ch.third, ch.fifth}) {
                PadNote(padL, start, static_cast<int>(2 * bar), Midi(note) * 1.002, 0.1);
                PadNote(padR, start, static_cast<int>(2 * bar), Midi(note) / 1.002, 0.1);
            }
            const double line[8] = {ch.root + 12, ch.third + 12, ch.fifth + 12, ch.root + 24,
                                    ch.third + 24, ch.fifth + 12, ch.third + 12, ch.fifth};
            double last = ch.root + 24;
            for (int b = 0; b < 8; ++b) {
                const long at = start + static_cast<long>(b) * beat;
                if (sec.arp > 0.0)
                    for (int e = 0; e < 2; ++e) {
                        const int step = b * 2 + e;
                        Signal& side = step % 2 == 0 ? arpL : arpR;
                        PluckNote(side, at + e * beat / 2, Midi(line[step % 8]), 0.16, sec.arp * (step % 4 == 0 ? 0.5 : 0.36));
                    }
                if (sec.bass)
                    for (int e = 0; e < 2; ++e)
                        BassNote(bass, at + e * beat / 2, Midi(ch.root - 12 + (e == 1 ? 12 : 0)), 0.14, e == 0 ? 0.8 : 0.5);
                if (sec.drums) {
                    if (b % 2 == 0 || sec.fullDrums) Kick(kick, at, b % 2 == 0 ? 0.9 : 0.55);
                    if (b % 2 == 1) Snare(snare, at, drumsRng, 0.7);
                    Hat(hats, at + beat / 2, drumsRng, 0.5);
                    if (sec.fullDrums) {
                        Hat(hats, at, drumsRng, 0.3);
                        Shaker(hats, at + beat / 4 * 3, drumsRng, 0.25);
                    }
                }
                // The tune: a note a beat (now and then two, or a held one), from the chord.
                if (sec.lead) {
                    const double tones[5] = {ch.root + 24, ch.third + 24, ch.fifth + 24, ch.root + 36, ch.fifth + 12};
                    const double pick = rng.Uniform();
                    if (pick < 0.12 && b % 2 == 1) continue;  // a breath
                    double note = tones[static_cast<int>(rng.Uniform() * 5)];
                    if (std::fabs(note - last) > 7) note = last + (note > last ? 2 : -2);  // step, do not leap far
                    last = note;
                    if (pick > 0.75 && b < 7) {
                        LeadNote(lead, at, beat / 2 - Frames(0.03), Midi(note), 0.22);
                        LeadNote(lead, at + beat / 2, beat / 2 - Frames(0.03), Midi(note + (rng.Uniform() < 0.5 ? 2 : -1)), 0.2);
                    } else {
                        LeadNote(lead, at, beat - Frames(0.04), Midi(note), 0.22);
                    }
                }
            }
        }
    }
    arpL = EchoLoop(arpL, beat * 3 / 4, 0.25);
    arpR = EchoLoop(arpR, beat * 3 / 4, 0.25);
    lead = EchoLoop(lead, beat / 2 * 3, 0.18);
    // The pad keeps out of the bass's way.
    for (Signal* pad : {&padL, &padR}) {
        Biquad hp;
        hp.Highpass(220, 0.7);
        *pad = Periodic(*pad, [&](double x, int) { return hp.Process(x); }, 2);
    }
    Stereo out{Signal(n, 0.0f), Signal(n, 0.0f)};
    Mix(out.left, padL, 1.0);
    Mix(out.right, padR, 1.0);
    // Light on the low end: a phone's speaker gives little below 500 Hz, so the tune, the
    // arpeggio and the drums' snap carry the music there.
    AddPanned(out, arpL, 0.62 * brightness, -0.5);
    AddPanned(out, arpR, 0.62 * brightness, 0.5);
    AddPanned(out, lead, 0.8, 0.15);
    AddPanned(out, bass, 0.28, 0.0);
    AddPanned(out, kick, 0.28, 0.0);
    AddPanned(out, snare, 0.42, 0.1);
    AddPanned(out, hats, 0.42 * brightness, -0.35);
    for (Signal* side : {&out.left, &out.right}) {
        Biquad lp;
        lp.Lowpass(9000, 0.7);
        *side = Periodic(*side, [&](double x, int) { return lp.Process(x); }, 2);
        Saturate(*side, 1.1);
    }
    const double peak = std::max(Peak(out.left), Peak(out.right));
    if (peak > 0) {
        Scale(out.left, 0.8 / peak);
        Scale(out.right, 0.8 / peak);
    }
    return out;
}

// The menu: 90 beats a minute, three parts of eight bars (64 s): the chords and arpeggio alone,
// then bass, soft drums and the tune, then the tune over other chords.
Stereo MusicMenu() {
    const Chord home[4] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const Chord away[4] = {{53, 57, 60}, {55, 59, 62}, {52, 55, 59}, {57, 60, 64}};
    std::vector<Section> parts;
    Section a{{home[0], home[1], home[2], home[3]}, false, false, false, false, 1.0};
    Section b{{home[0], home[1], home[2], home[3]}, true, true, true, false, 0.8};
    Section c{{away[0], away[1], away[2], away[3]}, true, true, true, false, 0.6};
    parts = {a, b, c};
    return Song(90, parts, 1101, 1.0);
}

// Play: 112 beats a minute, four parts of eight bars (69 s): a build-up, the tune with the full
// beat, a lighter bridge over other chords, and the tune again with busier drums.
Stereo MusicPlay() {
    const Chord verse[4] = {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}};
    const Chord bridge[4] = {{50, 53, 57}, {53, 57, 60}, {55, 59, 62}, {52, 56, 59}};
    Section build{{verse[0], verse[1], verse[2], verse[3]}, true, true, false, false, 1.0};
    Section tune{{verse[0], verse[1], verse[2], verse[3]}, true, true, true, false, 0.7};
    Section light{{bridge[0], bridge[1], bridge[2], bridge[3]}, true, false, true, false, 0.9};
    Section drive{{verse[0], verse[1], verse[2], verse[3]}, true, true, true, true, 0.8};
    return Song(112, {build, tune, light, drive}, 1201, 1.1);
}

// The game is over: two falling notes and a soft minor chord that settles.
Signal GameOverSting() {
    Signal s(Frames(1.6), 0.0f);
    Bell(s, 0.0, Midi(76), 0.25, 0.8);
    Bell(s, 0.18, Midi(72), 0.3, 0.8);
    for (double note : {57.0, 60.0, 64.0, 69.0}) Bell(s, 0.38, Midi(note), 0.5, 0.45);
    FadeOut(s, 0.2);
    NormalizePeak(s, 0.8);
    return s;
}

// A new best score: a quick rising fanfare ending on a bright held chord with sparkle.
Signal NewBest() {
    Signal s(Frames(1.8), 0.0f);
    const double run[5] = {67, 72, 76, 79, 84};
    for (int k = 0; k < 5; ++k) Bell(s, 0.09 * k, Midi(run[k]), 0.12, 0.7);
    for (double note : {72.0, 76.0, 79.0, 84.0}) Bell(s, 0.5, Midi(note), 0.55, 0.45);
    Rng rng(1301);
    Biquad shimmer;
    shimmer.Bandpass(7000, 1.5);
    for (int i = 0; i < static_cast<int>(s.size()); ++i)
        s[i] = static_cast<float>(s[i] + shimmer.Process(rng.White()) * Strike(TimeOf(i) - 0.5, 0.05, 0.4) * 0.4);
    FadeOut(s, 0.2);
    NormalizePeak(s, 0.85);
    return s;
}

}  // namespace

const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes = {
        {"bounce", Bounce},         {"click", Click},         {"earthquake", Earthquake}, {"hurricane", Hurricane},
        {"thunder", Thunder},       {"rain", Rain},           {"wind", Wind},             {"powerup", Powerup},
        {"powerdown", Powerdown},   {"fall", Fall},           {"levelup", Levelup},
        {"powerup_bad", PowerupBad}, {"music_menu", nullptr, MusicMenu}, {"music_play", nullptr, MusicPlay},
        {"gameover", GameOverSting}, {"newbest", NewBest},
    };
    return recipes;
}

}  // namespace synth
