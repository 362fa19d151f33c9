/*
 * Describes the built-in audio filters as data: an id, label and description keys, and the
 * parameters with their defaults and limits. No audio is processed here. Each function builds a
 * fresh record without shared state, and the catalog builder calls them in its own fixed order.
 * Numeric parameters give the default as text, then minimum, maximum and step, so a default must
 * be kept inside its limits by hand.
 */
#include "runtime/core/filters/BuiltInFilterEntries.h"
#include "runtime/core/filters/FilterCatalogBuilders.h"

// The built-in audio filters, in catalog order. The condition that shows the noise
// suppression level for the low-CPU method is appended by the owned visibility
// rules.

namespace Orvex::Native::Core::BuiltInFilterEntries
{

using namespace FilterCatalogBuilders;

// The quick source controls look for this id, as they do for the two echo filters that follow, so
// a rename must be made there too. Slots count from 1, which makes 0 out of range.
FilterCatalogRecord SpeakerEchoCancellation()
{
    return AudioSource(L"orvex_audio_echo_cancel", L"filter.echo.speaker", L"filter.echo.speaker.description",
                       {Number(L"desktop_slot", L"filter.echo.desktop_slot", L"1", 1, 16, 1),
                        Number(L"delay_ms", L"filter.echo.delay_ms", L"0", 0, 500, 1)});
}

// The amount runs from 0 to 100 and starts at 60, as it does in the combined filter below.
FilterCatalogRecord RoomEchoReduction()
{
    return AudioSource(L"orvex_audio_room_echo", L"filter.echo.room", L"filter.echo.room.description",
                       {Number(L"amount", L"filter.echo.amount", L"60", 0, 100, 1)});
}

// Offers the parameters of both filters above under the same names, defaults and limits. They are
// written out again rather than shared, and have label keys of their own, so a changed limit has
// to be repeated here to stay in step.
FilterCatalogRecord EchoCleanup()
{
    return AudioSource(L"orvex_audio_echo_cleanup", L"filter.echo.combined", L"filter.echo.combined.description",
                       {Number(L"desktop_slot", L"filter.echo.desktop_slot.FilterCatalog.context1", L"1", 1, 16, 1),
                        Number(L"delay_ms", L"filter.echo.delay_ms.FilterCatalog.context1", L"0", 0, 500, 1),
                        Number(L"amount", L"filter.echo.amount.FilterCatalog.context1", L"60", 0, 100, 1)});
}

// The bands are listed from high to low. With each at 0 dB, a new equaliser leaves the balance as
// it was.
FilterCatalogRecord ThreeBandEqualiser()
{
    return AudioSource(
        L"orvex_audio_three_band_eq", Key(L"3-Band Equaliser"), Key(L"Applies low, mid and high band gain."),
        {Number(L"high_gain", Key(L"High"), L"0", -30, 30, 0.1), Number(L"mid_gain", Key(L"Mid"), L"0", -30, 30, 0.1),
         Number(L"low_gain", Key(L"Low"), L"0", -30, 30, 0.1)});
}

// By the usual meaning of a ratio, the defaults let a peak at -8 dB, 10 dB over the threshold,
// come out 1 dB over it, at -17 dB. A ratio of 1 would change nothing, hence the minimum.
FilterCatalogRecord Compressor()
{
    return AudioSource(L"orvex_audio_compressor", Key(L"Compressor"),
                       Key(L"Reduces dynamic range once the signal crosses the threshold."),
                       {Number(L"ratio", Key(L"Ratio"), L"10", 1, 32, 0.1),
                        Number(L"threshold", L"filter.FilterCatalog.4a015837892a", L"-18", -60, 0, 0.1),
                        Number(L"attack_time", Key(L"Attack"), L"6", 1, 500, 1),
                        Number(L"release_time", Key(L"Release"), L"60", 1, 1000, 1),
                        Number(L"output_gain", Key(L"Output Gain"), L"0", -32, 32, 0.1),
                        Text(L"sidechain_source", Key(L"Sidechain/Ducking Source"), L"", FilterParameterKind::Source)});
}

// The name starts with usable text, while the groups start empty.
FilterCatalogRecord DedicatedNdiOutput()
{
    return AudioSource(L"orvex_audio_dedicated_ndi_output", Key(L"Dedicated NDI® output (Audio Only)"),
                       Key(L"Sends this audio source to a dedicated NDI audio output."),
                       {Text(L"ndi_name", Key(L"NDI® name"), L"Dedicated NDI® Output", FilterParameterKind::Text),
                        Text(L"ndi_groups", Key(L"NDI® groups"), L"", FilterParameterKind::Text)});
}

// The path has the asset kind, which sets it apart from plain text. Boolean defaults are written
// as text, like numeric ones.
FilterCatalogRecord Vst3Plugin()
{
    return AudioSource(L"orvex_audio_vst3_plugin", Key(L"VST3 Plug-in"), Key(L"Loads an external VST3 audio effect."),
                       {Text(L"plugin_path", L"filter.FilterCatalog.252d0ecc9989", L"", FilterParameterKind::Asset),
                        Boolean(L"open_interface", Key(L"Open interface when active"), L"false")});
}

// Shares parameter names with the compressor but not all limits: a threshold of -80 is in range
// here and out of range there, where the minimum is -60. The detector's default has to equal the
// value of one of its options, not a label.
FilterCatalogRecord Expander()
{
    return AudioSource(
        L"orvex_audio_expander", Key(L"Expander"), Key(L"Expands dynamic range or works as an expander/gate."),
        {Number(L"ratio", L"filter.FilterCatalog.33f1d0c6eff0", L"2", 1, 20, 0.1),
         Number(L"threshold", L"filter.FilterCatalog.a41cc5a6f2ef", L"-40", -96, 0, 0.1),
         Number(L"attack_time", L"filter.FilterCatalog.3227ce295b1c", L"10", 1, 500, 1),
         Number(L"release_time", L"filter.FilterCatalog.9cfbdaf610c1", L"50", 1, 1000, 1),
         Number(L"output_gain", L"filter.FilterCatalog.e3704a7d5d7a", L"0", -32, 32, 0.1),
         Enum(L"detector", Key(L"Detection"), L"rms", {Option(L"rms", Key(L"RMS")), Option(L"peak", Key(L"Peak"))})});
}

// The limits are 30 dB either way, slightly narrower than the 32 dB of the output gains in this
// catalog.
FilterCatalogRecord Gain()
{
    return AudioSource(L"orvex_audio_gain", Key(L"Gain"), Key(L"Applies fixed gain to the audio signal."),
                       {Number(L"db", L"filter.FilterCatalog.598d53cab704", L"0", -30, 30, 0.1)});
}

// Inversion has nothing to adjust, so the parameter list is empty.
FilterCatalogRecord InvertPolarity()
{
    return AudioSource(L"orvex_audio_invert_polarity", Key(L"Invert Polarity"),
                       Key(L"Inverts the audio waveform polarity."), {});
}

// Lookahead moves in half steps from 1, so 1, 1.5 and 2 are valid, and it cannot be set to 0.
FilterCatalogRecord Limiter()
{
    return AudioSource(L"orvex_audio_limiter", Key(L"Limiter"), Key(L"Prevents audio from exceeding the threshold."),
                       {Number(L"threshold", L"filter.FilterCatalog.2edb560bee58", L"-6", -60, 0, 0.1),
                        Number(L"release_time", L"filter.FilterCatalog.40af5761a1fc", L"60", 1, 1000, 1),
                        Number(L"lookahead_ms", Key(L"Lookahead"), L"5", 1, 20, 0.5),
                        Boolean(L"true_peak", Key(L"True Peak"), L"true")});
}

// The gate closes at -32 and opens at -26 by default. The 6 dB between them keeps a level that
// hovers around one threshold from switching the gate on and off. Both thresholds have the same
// limits, so it is the defaults that set their order.
FilterCatalogRecord NoiseGate()
{
    return AudioSource(L"orvex_audio_noise_gate", Key(L"Noise Gate"),
                       Key(L"Mutes low-level noise below the close threshold."),
                       {Number(L"close_threshold", Key(L"Close Threshold"), L"-32", -96, 0, 0.1),
                        Number(L"open_threshold", Key(L"Open Threshold"), L"-26", -96, 0, 0.1),
                        Number(L"attack_time", Key(L"Attack Time"), L"25", 1, 500, 1),
                        Number(L"hold_time", Key(L"Hold Time"), L"200", 1, 1000, 1),
                        Number(L"release_time", Key(L"Release Time"), L"150", 1, 1000, 1)});
}

// Each option pairs a fixed value with a translatable label. The default names the value
// "adaptive", so labels can be reworded freely, but a renamed value must be changed in both
// places.
FilterCatalogRecord NoiseSuppression()
{
    return AudioSource(
        L"orvex_audio_noise_suppress", Key(L"Noise Suppression"), Key(L"Suppresses background noise."),
        {Enum(L"method", Key(L"Method"), L"adaptive",
              {Option(L"adaptive", Key(L"Adaptive (higher quality)")), Option(L"low_cpu", Key(L"Low CPU"))}),
         Number(L"suppress_level", Key(L"Suppression Level"), L"-30", -60, 0, 1)});
}

// The ratio stays at or below 1, the reverse of the compressor's range. By its usual meaning, the
// default 0.5 halves the distance below the threshold: -40 dB, 20 below, rises to -30 dB. The
// minimum of 0.01 keeps the ratio above zero.
FilterCatalogRecord UpwardCompressor()
{
    return AudioSource(L"orvex_audio_upward_compressor", Key(L"Upward Compressor"),
                       Key(L"Raises quiet audio below the threshold while preserving louder sections."),
                       {Number(L"ratio", L"filter.FilterCatalog.5bf4bef656d9", L"0.5", 0.01, 1, 0.01),
                        Number(L"threshold", L"filter.FilterCatalog.ee8225fcdd27", L"-20", -96, 0, 0.1),
                        Number(L"attack_time", L"filter.FilterCatalog.0bb739cdfa9f", L"10", 1, 500, 1),
                        Number(L"release_time", L"filter.FilterCatalog.d89b6af8f624", L"50", 1, 1000, 1),
                        Number(L"output_gain", L"filter.FilterCatalog.a706b305a16f", L"0", -32, 32, 0.1),
                        Number(L"knee_width", Key(L"Knee Width"), L"10", 0, 20, 1)});
}

} // namespace Orvex::Native::Core::BuiltInFilterEntries
