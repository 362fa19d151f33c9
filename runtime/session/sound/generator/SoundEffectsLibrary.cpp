// Synthesizes the bundled sound effects library: a few short 48 kHz stereo 16-bit
// WAV files (tones, chimes, clicks, a sweep and noise whooshes) in four categories,
// and its manifest. Everything is computed from fixed values and a fixed noise seed,
// so every build writes the same bytes.
//
// Usage: orvex_sound_effects_library_tool <output folder>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace
{

// Sample times and the header's rate fields both come from this value, so changing it alters the
// file size but not the pitch or length of a sound.
constexpr std::uint32_t kRate = 48000;

struct BundledSound
{
    const char* id;
    const char* displayName;
    const char* category;
    // Relative to the output folder. The same text becomes the path on disk and the manifest's
    // relative_filename, hence the forward slashes.
    const char* file;
    // Sets how many frames are written. The sample function holds its own copy of the length for
    // its fades, so the two must agree or the fade-out ends at the wrong moment.
    double seconds;
    // The left and right sample at time t (seconds), roughly within -1..1.
    std::function<std::pair<double, double>(double t, std::uint32_t& noise)> sample;
};

double Envelope(double t, double seconds, double attack, double release)
{
    const double in = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    const double out = release > 0.0 ? std::min(1.0, (seconds - t) / release) : 1.0;
    return std::max(0.0, std::min(in, out));
}

// A fixed linear congruential generator: the same noise on every machine.
double Noise(std::uint32_t& state)
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed state would
    // overflow with undefined behaviour.
    state = state * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, since the low bits of such a generator repeat quickly. The range 0
    // to 16777215 divided by 8388608 is 0 to just under 2, so the result runs from -1 to just
    // under 1.
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
}

// Writes the lowest byte first, as WAV requires, whatever the byte order of the machine: 48000 is
// 0xBB80 and becomes 80 BB 00 00.
void PutU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void PutU16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// Builds the header and the samples in memory, then writes them in one call and returns the state
// of the stream.
bool WriteWave(const std::filesystem::path& path, const BundledSound& sound)
{
    // Rounding keeps a length such as 0.1 s at 4800 frames even if the product lands a hair below
    // it.
    const auto frames = static_cast<std::uint32_t>(std::lround(sound.seconds * kRate));
    const std::uint32_t dataBytes = frames * 4;
    std::string bytes = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the format chunk
    // and 8 for the data chunk header make 36, plus the samples.
    PutU32(bytes, dataBytes + 36);
    bytes += "WAVEfmt ";
    PutU32(bytes, 16);
    // Format 1 is uncompressed PCM; the 2 after it is the channel count. The byte rate and the
    // 4-byte frame size below must follow any change to the channels or bit depth.
    PutU16(bytes, 1);
    PutU16(bytes, 2);
    PutU32(bytes, kRate);
    PutU32(bytes, kRate * 4);
    PutU16(bytes, 4);
    PutU16(bytes, 16);
    bytes += "data";
    PutU32(bytes, dataBytes);
    // Restarted for each file, so the bytes of a sound don't depend on which sounds were written
    // before it. The sample function advances it by reference, so frames must be computed in
    // order.
    std::uint32_t noise = 0x5EED1234u;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const auto [left, right] = sound.sample(static_cast<double>(i) / kRate, noise);
        for (const double value : {left, right})
        {
            // Clamping comes before scaling because a value beyond 16 bits would wrap to the
            // opposite sign. The ends map to 32767 and -32767.
            const double clamped = std::max(-1.0, std::min(1.0, value));
            PutU16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.0))));
        }
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// The generators capture their parameters by value, so the returned functions stay valid after
// these local lambdas are gone.
std::vector<BundledSound> Sounds()
{
    constexpr double pi = std::numbers::pi;
    auto tone = [pi](double frequency, double seconds)
    {
        return [=](double t, std::uint32_t&)
        {
            const double v = 0.4 * std::sin(2.0 * pi * frequency * t) * Envelope(t, seconds, 0.01, 0.05);
            return std::pair{v, v};
        };
    };
    auto chime = [pi](double frequency, double seconds)
    {
        return [=](double t, std::uint32_t&)
        {
            // Falls to about 5% after one second and 0.25% after two, so the short release only
            // has to remove a faint remainder.
            const double decay = std::exp(-3.0 * t);
            // The partials at 2.76 and 5.4 times the base are not whole multiples, which gives a
            // bell-like sound. The peak can't pass 0.3 * (1 + 0.5 + 0.25) = 0.525, so the clamp
            // never cuts it.
            const double v = 0.3 * decay *
                             (std::sin(2.0 * pi * frequency * t) + 0.5 * std::sin(2.0 * pi * 2.76 * frequency * t) +
                              0.25 * std::sin(2.0 * pi * 5.4 * frequency * t)) *
                             Envelope(t, seconds, 0.002, 0.02);
            return std::pair{v, v * 0.9};
        };
    };
    auto click = [pi](double frequency, double seconds)
    {
        return [=](double t, std::uint32_t&)
        {
            // The decay reaches 37% after 12.5 ms, so the sound is a short tap rather than a tone.
            const double v =
                0.6 * std::exp(-80.0 * t) * std::sin(2.0 * pi * frequency * t) * Envelope(t, seconds, 0.0005, 0.005);
            return std::pair{v, v};
        };
    };
    const double sweepSeconds = 2.0;
    auto sweep = [pi, sweepSeconds](double t, std::uint32_t&)
    {
        // 200 Hz to 2000 Hz, exponentially: the phase is the integral of the frequency.
        const double k = std::log(10.0) / sweepSeconds;
        // The frequency is 200 * exp(k * t): 200 Hz at 0 s, about 632 Hz at 1 s and 2000 Hz at 2
        // s. Multiplying that frequency by t instead of integrating it would give the wrong pitch.
        const double phase = 2.0 * pi * 200.0 * (std::exp(k * t) - 1.0) / k;
        const double v = 0.35 * std::sin(phase) * Envelope(t, sweepSeconds, 0.02, 0.1);
        return std::pair{v, v};
    };
    auto whoosh = [](double seconds, double pan)
    {
        return [=](double t, std::uint32_t& noise)
        {
            // Noise under a rising and falling swell, moving across the stereo field.
            const double swell = std::sin(std::numbers::pi * t / seconds);
            // One noise value per frame feeds both channels, so the ear hears one moving source
            // and not two separate ones.
            const double v = 0.3 * swell * swell * Noise(noise);
            // Runs from -pan to +pan. With pan 0.8 the left gain starts at 0.9 + 0.25 = 1.15 and
            // the right at 0.1 + 0.25 = 0.35, and they have swapped by the end.
            const double position = pan * (2.0 * t / seconds - 1.0);
            return std::pair{v * (1.0 - position) * 0.5 + v * 0.25, v * (1.0 + position) * 0.5 + v * 0.25};
        };
    };
    return {
        {"bundled_tone_a", "Tone A", "tones", "tones/tone-a.wav", 1.0, tone(440.0, 1.0)},
        {"bundled_tone_e", "Tone E", "tones", "tones/tone-e.wav", 1.0, tone(659.25, 1.0)},
        {"bundled_sweep", "Sweep", "tones", "tones/sweep.wav", sweepSeconds, sweep},
        {"bundled_chime_high", "High chime", "chimes", "chimes/chime-high.wav", 2.0, chime(1046.5, 2.0)},
        {"bundled_chime_low", "Low chime", "chimes", "chimes/chime-low.wav", 2.5, chime(523.25, 2.5)},
        {"bundled_click", "Click", "clicks", "clicks/click.wav", 0.1, click(2000.0, 0.1)},
        {"bundled_tick", "Tick", "clicks", "clicks/tick.wav", 0.05, click(4000.0, 0.05)},
        {"bundled_whoosh", "Whoosh", "whooshes", "whooshes/whoosh.wav", 1.5, whoosh(1.5, 0.8)},
        {"bundled_whoosh_long", "Long whoosh", "whooshes", "whooshes/whoosh-long.wav", 3.0, whoosh(3.0, 0.6)},
    };
}

} // namespace

// Returns 2 for wrong arguments and 1 for a failed write. The manifest comes last, so a sound that
// fails to write ends the run before a new manifest is started.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::string manifest = "{\"sounds\":[";
    bool first = true;
    for (const BundledSound& sound : Sounds())
    {
        if (!WriteWave(root / sound.file, sound))
        {
            std::fprintf(stderr, "could not write %s\n", sound.file);
            return 1;
        }
        const auto milliseconds = static_cast<long>(std::lround(sound.seconds * 1000.0));
        manifest += first ? "\n" : ",\n";
        first = false;
        // The strings go into the JSON without escaping, so the table in Sounds must not use
        // quotes or backslashes in them.
        manifest += std::string("{\"id\":\"") + sound.id + "\",\"display_name\":\"" + sound.displayName +
                    "\",\"category\":\"" + sound.category + "\",\"relative_filename\":\"" + sound.file +
                    "\",\"duration_ms\":" + std::to_string(milliseconds) + ",\"license_id\":\"CC0-1.0\"}";
    }
    manifest += "\n]}\n";
    std::ofstream file(root / "manifest.json", std::ios::binary | std::ios::trunc);
    file << manifest;
    return file ? 0 : 1;
}
