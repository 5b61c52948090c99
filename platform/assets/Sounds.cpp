/*
 * Synthesizes the sound effects and background loops from formulas and offers them to the audio
 * library by name. A maker function mixes voices, which are small functions of time, into a
 * Buffer, and the buffer's Finish turns the mix into samples at a set peak. Entries ties each clip
 * name to its maker, and MakeClip runs the maker and wraps the result. Finished clips stay in
 * Made(), which MakeNextClip fills one per call and RegisterClips completes in the background
 * before registering them. Calling MakeNextClip first is optional, but the two share Made()
 * without a lock, so they must not run at the same time.
 */
#include "platform/assets/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>

#include <glm/gtc/constants.hpp>

#include "engine/Background.h"
#include "engine/AudioLibrary.h"

namespace assets {

namespace {

constexpr float kTwoPi = glm::two_pi<float>();
constexpr float kRate = static_cast<float>(kSoundRate);

// Equal temperament around note 69 at 440 Hz: twelve steps up doubles the frequency, so note 81
// gives 880 Hz.
float Midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// A small fixed-seed generator: noise that is the same every run.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    float Next() {
        // The unsigned arithmetic wraps at 32 bits by design. The low 8 bits, the least random in
        // this kind of generator, are dropped; the remaining 24 fit a float exactly, so the result
        // lies in [-1, 1).
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    }

private:
    uint32_t state_;
};

// A buffer that can wrap note tails around its end, so a loop has no seam.
class Buffer {
public:
    // With `wrap` the length is also the loop's period, so it must come to at least one sample:
    // Add takes positions modulo the size.
    Buffer(float seconds, bool wrap) : samples_(static_cast<size_t>(seconds * kRate), 0.0f), wrap_(wrap) {}
    size_t size() const { return samples_.size(); }

    // Adds `voice(t)` for t in [0, duration) seconds starting at `start`.
    void Add(float start, float duration, const std::function<float(float)>& voice) {
        const long first = std::lround(start * kRate);
        const long count = std::lround(duration * kRate);
        const long n = static_cast<long>(samples_.size());
        for (long i = 0; i < count; ++i) {
            long at = first + i;
            // The second modulo brings a negative position back into range. Without wrap, samples
            // outside the buffer are dropped and the voice is not called for them.
            if (wrap_) at = ((at % n) + n) % n;
            else if (at < 0 || at >= n) continue;
            samples_[static_cast<size_t>(at)] += voice(static_cast<float>(i) / kRate);
        }
    }

    // Scales the mix so its loudest sample reaches `peak`, then moves the samples out, so a buffer
    // can be finished only once.
    std::vector<float> Finish(float peak) {
        float top = 0.0f;
        for (float s : samples_) top = std::max(top, std::abs(s));
        // A silent buffer has no peak to divide by and stays at zero.
        if (top > 0.0f)
            for (float& s : samples_) s *= peak / top;
        if (!wrap_) {
            // Short fades at both ends keep effects free of clicks.
            const size_t fade = std::min<size_t>(samples_.size() / 4, 64);
            for (size_t i = 0; i < fade; ++i) {
                const float g = static_cast<float>(i) / static_cast<float>(fade);
                samples_[i] *= g;
                samples_[samples_.size() - 1 - i] *= g;
            }
        }
        return std::move(samples_);
    }

private:
    std::vector<float> samples_;
    bool wrap_;
};

// Envelope: linear attack, exponential decay toward `sustain`, linear release at the end.
float Envelope(float t, float duration, float attack, float decayRate, float sustain = 0.0f, float release = 0.02f) {
    if (t < 0.0f || t >= duration) return 0.0f;
    float e = t < attack ? t / attack : sustain + (1.0f - sustain) * std::exp(-(t - attack) * decayRate);
    if (t > duration - release) e *= std::max(0.0f, (duration - t) / release);
    return e;
}

// Phase counts cycles, not radians, as in the other wave functions here. It starts at its peak
// (phase 0 gives 1, phase 0.5 gives -1), so a voice needs an attack to begin without a click.
float Triangle(float phase) {
    const float x = phase - std::floor(phase);
    return 4.0f * std::abs(x - 0.5f) - 1.0f;
}

// A square softened to its first few odd harmonics.
float SoftSquare(float phase) {
    const float a = kTwoPi * phase;
    return std::sin(a) + std::sin(3.0f * a) / 3.0f * 0.6f + std::sin(5.0f * a) / 5.0f * 0.3f;
}

// A tone whose frequency glides exponentially from f0 to f1 over `duration`.
float Glide(float t, float duration, float f0, float f1, float (*wave)(float)) {
    const float k = std::log(f1 / f0) / duration;
    // Equal frequencies make k zero and the formula 0/0, so a steady tone takes the plain product.
    // Lose's first two notes come this way.
    const float phase = std::abs(k) < 1e-6f ? f0 * t : f0 * (std::exp(k * t) - 1.0f) / k;
    return wave(phase);
}

float Sine(float phase) { return std::sin(kTwoPi * phase); }

// ---------------------------------------------------------------------------------------------
// Effects.

std::vector<float> Pop() {
    Buffer b(0.14f, false);
    b.Add(0.0f, 0.14f, [](float t) {
        return Glide(t, 0.14f, 380.0f, 1100.0f, Sine) * Envelope(t, 0.14f, 0.004f, 28.0f);
    });
    // The lambda is mutable because each call advances its generator. The linear factor fades the
    // burst out over its own length.
    b.Add(0.0f, 0.02f, [n = Noise(7)](float t) mutable { return 0.25f * n.Next() * (1.0f - t / 0.02f); });
    return b.Finish(0.8f);
}

std::vector<float> Error() {
    Buffer b(0.32f, false);
    for (int i = 0; i < 2; ++i) {
        const float f = i == 0 ? 196.0f : 147.0f;
        // The second buzz starts at 0.15 s, just after the first ends at 0.14 s, and is a fourth
        // lower.
        b.Add(0.15f * static_cast<float>(i), 0.14f, [f](float t) {
            return SoftSquare(f * t) * Envelope(t, 0.14f, 0.006f, 9.0f, 0.3f, 0.03f);
        });
    }
    return b.Finish(0.7f);
}

std::vector<float> Bloop(float f0, float f1, float duration, float wobble) {
    Buffer b(duration, false);
    b.Add(0.0f, duration, [=](float t) {
        // This factor multiplies the amplitude, not the pitch: a wobble of 0.04 swings the level
        // between 0.96 and 1.04, 18 times a second.
        const float vib = 1.0f + wobble * std::sin(kTwoPi * 18.0f * t);
        return Glide(t, duration, f0, f1, Sine) * vib * Envelope(t, duration, 0.01f, 7.0f, 0.0f, 0.05f);
    });
    // The octave above decays twice as fast, so the sound starts bright and ends round.
    b.Add(0.0f, duration, [=](float t) {
        return 0.3f * Glide(t, duration, f0 * 2.0f, f1 * 2.0f, Sine) * Envelope(t, duration, 0.01f, 14.0f);
    });
    return b.Finish(0.75f);
}

std::vector<float> PortalBloop() {
    Buffer b(0.5f, false);
    b.Add(0.0f, 0.35f, [](float t) {
        return Glide(t, 0.35f, 260.0f, 980.0f, Sine) * Envelope(t, 0.35f, 0.01f, 5.0f, 0.0f, 0.06f);
    });
    // A sparkle of three quick bells on top.
    const int notes[] = {84, 88, 91};
    for (int i = 0; i < 3; ++i) {
        const float f = Midi(notes[i]);
        // Each bell is a sine whose phase is pushed by another at twice its frequency; that push
        // dies away quickly, leaving a plain tone. The third bell starts at 0.28 s and would end
        // at 0.58 s, so Add cuts it at the buffer's 0.5 s and Finish's fade softens the cut.
        b.Add(0.12f + 0.08f * static_cast<float>(i), 0.3f, [f](float t) {
            return 0.35f * std::sin(kTwoPi * f * t + 1.5f * std::sin(kTwoPi * f * 2.0f * t) * std::exp(-t * 12.0f)) *
                   Envelope(t, 0.3f, 0.003f, 14.0f);
        });
    }
    return b.Finish(0.75f);
}

std::vector<float> Win() {
    Buffer b(1.3f, false);
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        const float f = Midi(notes[i]);
        const float start = 0.11f * static_cast<float>(i);
        const float len = i == 3 ? 0.85f : 0.3f;
        b.Add(start, len, [f, len](float t) {
            return (Triangle(f * t) + 0.3f * std::sin(kTwoPi * 2.0f * f * t)) * Envelope(t, len, 0.005f, 3.5f, 0.2f, 0.1f);
        });
    }
    // The last chord, held.
    for (int n : {64, 67, 72}) {
        const float f = Midi(n);
        // Starts together with the fourth note, at 0.33 s, and ends at 1.28 s, just inside the
        // buffer.
        b.Add(0.33f, 0.95f, [f](float t) { return 0.4f * Triangle(f * t) * Envelope(t, 0.95f, 0.02f, 2.5f, 0.2f, 0.2f); });
    }
    return b.Finish(0.8f);
}

std::vector<float> Lose() {
    Buffer b(1.3f, false);
    const int notes[] = {67, 63, 60};
    for (int i = 0; i < 3; ++i) {
        const float f = Midi(notes[i]);
        const float start = 0.28f * static_cast<float>(i);
        const float len = i == 2 ? 0.7f : 0.3f;
        const float slide = i == 2 ? 0.92f : 1.0f;  // the last note sags
        b.Add(start, len, [f, len, slide](float t) {
            return Glide(t, len, f, f * slide, [](float p) { return Triangle(p); }) *
                   Envelope(t, len, 0.01f, 2.0f, 0.3f, 0.15f);
        });
    }
    return b.Finish(0.75f);
}

std::vector<float> Thud() {
    Buffer b(0.3f, false);
    b.Add(0.0f, 0.3f, [](float t) { return Glide(t, 0.3f, 110.0f, 42.0f, Sine) * Envelope(t, 0.3f, 0.003f, 14.0f); });
    // `last` carries the filter's state between samples, so this voice depends on being called for
    // successive samples.
    b.Add(0.0f, 0.05f, [n = Noise(11), last = 0.0f](float t) mutable {
        last = last * 0.8f + n.Next() * 0.2f;  // low-passed noise: a soft knock
        return 0.8f * last * (1.0f - t / 0.05f);
    });
    return b.Finish(0.85f);
}

std::vector<float> Tap() {
    Buffer b(0.07f, false);
    b.Add(0.0f, 0.07f, [](float t) { return std::sin(kTwoPi * 1320.0f * t) * Envelope(t, 0.07f, 0.002f, 60.0f); });
    b.Add(0.0f, 0.015f, [n = Noise(3)](float t) mutable { return 0.3f * n.Next() * (1.0f - t / 0.015f); });
    return b.Finish(0.6f);
}

// ---------------------------------------------------------------------------------------------
// Music: each loop is four bars of 4/4; tails wrap around to the start.

struct Song {
    float bpm;
    int chords[4][3];   // one triad per bar (MIDI notes)
    int melody[4][8];   // eighth notes per bar, -1 rests, 0 holds the previous note
    int lead;           // 0 pluck, 1 marimba, 2 soft square, 3 bell
    bool fourOnFloor;
    uint32_t seed;
};

// `t` and `len` are in seconds, and `len` must match the duration given to Add for the release to
// land on the note's end. Kinds other than 0 to 2 sound as the bell.
float LeadVoice(int kind, float f, float t, float len) {
    switch (kind) {
        case 0:  // pluck
            return (Triangle(f * t) + 0.25f * std::sin(kTwoPi * 2.0f * f * t)) * Envelope(t, len, 0.004f, 6.0f, 0.15f, 0.04f);
        case 1:  // marimba
            return (std::sin(kTwoPi * f * t) + 0.35f * std::sin(kTwoPi * 4.0f * f * t) * std::exp(-t * 30.0f)) *
                   Envelope(t, len, 0.002f, 9.0f, 0.0f, 0.03f);
        case 2:  // soft square with a little vibrato
            // The vibrato shifts the phase by at most 0.004 of a cycle, which moves the pitch by
            // about 0.13 Hz either way whatever the note.
            return 0.6f * SoftSquare(f * t + 0.004f * std::sin(kTwoPi * 5.0f * t)) *
                   Envelope(t, len, 0.01f, 4.0f, 0.45f, 0.05f);
        default:  // bell
            // The 3.5 ratio puts overtones off the harmonic series, which gives the metallic
            // strike; as the push decays, a near-pure sine remains.
            return std::sin(kTwoPi * f * t + 2.0f * std::exp(-t * 6.0f) * std::sin(kTwoPi * 3.5f * f * t)) *
                   Envelope(t, len, 0.003f, 3.5f, 0.0f, 0.05f);
    }
}

// The loop lasts sixteen beats, so at 120 bpm a beat is 0.5 s and the buffer 8 s. `bpm` must be
// above 0.
std::vector<float> Music(const Song& s) {
    const float beat = 60.0f / s.bpm;
    const float bar = beat * 4.0f;
    Buffer b(bar * 4.0f, true);
    for (int bi = 0; bi < 4; ++bi) {
        const float barStart = bar * static_cast<float>(bi);
        // Pad: the triad, quiet and slow.
        for (int n : s.chords[bi]) {
            const float f = Midi(n);
            b.Add(barStart, bar, [f, bar](float t) {
                return 0.16f * Triangle(f * t) * Envelope(t, bar, 0.15f, 0.8f, 0.5f, 0.2f);
            });
        }
        // Bass on beats one and three, the root two octaves down.
        for (int beatIndex : {0, 2}) {
            // Beat three plays a fifth above the root: a chord on 60 gives bass notes 36 and then
            // 43.
            const float f = Midi(s.chords[bi][0] - 24 + (beatIndex == 2 ? 7 : 0));
            b.Add(barStart + beat * static_cast<float>(beatIndex), beat * 1.8f, [f, beat](float t) {
                return 0.55f * (std::sin(kTwoPi * f * t) + 0.25f * SoftSquare(f * t)) *
                       Envelope(t, beat * 1.8f, 0.008f, 3.0f, 0.25f, 0.08f);
            });
        }
        // Melody: eighth notes; a 0 lengthens the note before it.
        for (int i = 0; i < 8; ++i) {
            const int note = s.melody[bi][i];
            // Rests and holds start no note of their own. A 0 that opens a bar is therefore
            // silent, because holds are counted only within one bar.
            if (note <= 0) continue;
            int holds = 1;
            while (i + holds < 8 && s.melody[bi][i + holds] == 0) ++holds;
            // The extra 0.12 s lets a note ring into the next one. At 120 bpm a note with one hold
            // lasts 0.25 × 2 + 0.12 = 0.62 s. bgm2's last note runs past the end and wraps to the
            // start.
            const float len = beat * 0.5f * static_cast<float>(holds) + 0.12f;
            const float f = Midi(note);
            const int kind = s.lead;
            b.Add(barStart + beat * 0.5f * static_cast<float>(i), len,
                  [f, len, kind](float t) { return 0.5f * LeadVoice(kind, f, t, len); });
        }
        // Drums.
        for (int q = 0; q < 4; ++q) {
            const float at = barStart + beat * static_cast<float>(q);
            if (s.fourOnFloor || q % 2 == 0)
                b.Add(at, 0.2f, [](float t) { return 0.5f * Glide(t, 0.2f, 130.0f, 45.0f, Sine) * Envelope(t, 0.2f, 0.002f, 18.0f); });
            if (q % 2 == 1)
                b.Add(at, 0.12f, [n = Noise(s.seed + static_cast<uint32_t>(bi * 4 + q))](float t) mutable {
                    return 0.18f * n.Next() * Envelope(t, 0.12f, 0.001f, 30.0f);
                });
            for (int h = 0; h < 2; ++h)
                b.Add(at + beat * 0.5f * static_cast<float>(h), 0.04f,
                      [n = Noise(s.seed * 31u + static_cast<uint32_t>(bi * 8 + q * 2 + h)), prev = 0.0f](float t) mutable {
                          const float x = n.Next();
                          const float high = x - prev;  // a crude high-pass: a hat, not a hiss
                          prev = x;
                          return 0.07f * high * Envelope(t, 0.04f, 0.001f, 70.0f);
                      });
        }
    }
    return b.Finish(0.6f);
}

// Each melody row needs all eight entries: one left out would become 0 and count as a hold.
const Song kSongs[4] = {
    // bgm1: bright C major stroll.
    {120.0f,
     {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}},
     {{72, 76, 79, 76, 81, 79, 76, 74}, {76, 0, 72, 69, 72, 76, 79, 0}, {77, 76, 72, 69, 72, 74, 76, 77},
      {79, 0, 76, 74, 71, 74, 76, -1}},
     0, false, 101},
    // bgm2: F major marimba.
    {100.0f,
     {{53, 57, 60}, {50, 53, 57}, {58, 62, 65}, {60, 64, 67}},
     {{77, 81, 84, 81, 77, 81, 84, 89}, {74, 77, 81, 77, 74, 0, 72, 74}, {70, 74, 77, 82, 81, 77, 74, 0},
      {72, 76, 79, 84, 82, 79, 76, 72}},
     1, false, 202},
    // bgm3: A minor, quicker, with a soft square lead.
    {132.0f,
     {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}},
     {{69, 0, 72, 76, 74, 72, 71, 72}, {69, 0, 65, 69, 72, 0, 74, 72}, {67, 72, 76, 0, 79, 76, 72, 67},
      {71, 0, 74, 79, 78, 74, 71, -1}},
     2, true, 303},
    // bgm4: G major bells.
    {108.0f,
     {{55, 59, 62}, {52, 55, 59}, {48, 52, 55}, {50, 54, 57}},
     {{79, 0, 83, 0, 86, 0, 83, 81}, {79, 0, 76, 0, 71, 74, 76, 0}, {72, 0, 76, 79, 84, 0, 83, 79},
      {78, 0, 81, 0, 86, 0, 85, -1}},
     3, false, 404},
};

// Holds the maker rather than samples, so listing the clips costs no synthesis. Names must be
// unique: lookups stop at the first match, and Made() is keyed by name.
struct ClipEntry {
    const char* name;
    std::function<std::vector<float>()> make;
    bool music;
};

const std::vector<ClipEntry>& Entries() {
    // A local static is initialized once even when several threads arrive together, which matters
    // because background jobs reach it through MakeClip.
    static const std::vector<ClipEntry> entries = {
        {"pop", Pop, false},
        {"error", Error, false},
        {"bloop1", [] { return Bloop(720.0f, 340.0f, 0.22f, 0.04f); }, false},
        {"bloop2", PortalBloop, false},
        {"bloop3", [] { return Bloop(420.0f, 210.0f, 0.34f, 0.08f); }, false},
        {"win", Win, false},
        {"lose", Lose, false},
        {"thud", Thud, false},
        {"tap", Tap, false},
        {"bgm1", [] { return Music(kSongs[0]); }, true},
        {"bgm2", [] { return Music(kSongs[1]); }, true},
        {"bgm3", [] { return Music(kSongs[2]); }, true},
        {"bgm4", [] { return Music(kSongs[3]); }, true},
    };
    return entries;
}

}  // namespace

const std::vector<std::string>& ClipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const ClipEntry& e : Entries()) out.emplace_back(e.name);
        return out;
    }();
    return names;
}

bool IsMusic(std::string_view name) {
    for (const ClipEntry& e : Entries())
        if (name == e.name) return e.music;
    return false;
}

// Synthesizes afresh on every call, as one channel, and returns nullptr for an unknown name. It
// leaves Made() alone, so RegisterClips can run it in background jobs.
std::shared_ptr<engine::AudioClip> MakeClip(std::string_view name) {
    for (const ClipEntry& e : Entries())
        if (name == e.name) return engine::AudioClip::Create(e.name, e.make(), 1, kSoundRate);
    return nullptr;
}

namespace {
// Synthesized once per process; a later RegisterClips puts back only what the library lost (Clear),
// and never swaps a clip that sources may already hold.
std::map<std::string, std::shared_ptr<engine::AudioClip>>& Made() {
    static std::map<std::string, std::shared_ptr<engine::AudioClip>> made;
    return made;
}
}  // namespace

// Makes the first clip still absent and returns true once all exist, so a caller can spread the
// work over many calls. It does not register anything; RegisterClips does that.
bool MakeNextClip() {
    auto& made = Made();
    for (const std::string& name : ClipNames())
        if (!made.count(name)) {
            made[name] = MakeClip(name);
            return made.size() == ClipNames().size();
        }
    return true;
}

void RegisterClips() {
    auto& made = Made();
    if (made.size() < ClipNames().size()) {
        // Each clip still to make on its own thread: the loops take the longest and start-up waits.
        std::vector<std::string> names;
        std::vector<std::future<std::shared_ptr<engine::AudioClip>>> jobs;
        for (const std::string& name : ClipNames())
            if (!made.count(name)) {
                names.push_back(name);
                // The job copies the name and only returns its clip. Storing in the map happens
                // below on the calling thread, so the map needs no lock against the jobs.
                jobs.push_back(engine::RunInBackground([name] { return MakeClip(name); }));
            }
        // `names` and `jobs` run in parallel, index for index. Each get() waits for its job, so
        // every clip is in the map before registration begins.
        for (size_t i = 0; i < jobs.size(); ++i) made[names[i]] = jobs[i].get();
    }
    for (const std::string& name : ClipNames()) {
        const auto& clip = made[name];
        // Compares the clip itself, not just the name's presence, so repeated calls leave an entry
        // alone when it already holds this clip.
        if (engine::AudioLibrary::Find(name) != clip) engine::AudioLibrary::Register(name, clip);
    }
}

}  // namespace assets
