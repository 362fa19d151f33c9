/*
 * Compares the render settings a broadcast output would use with the seed profile that suits its
 * provider best, and returns a bit for each field that differs. AssessBroadcastRenderSettings
 * resolves the four components in use, picks a recommended profile by score and looks up that
 * profile's components. Size and frame rate are compared as numbers; the other fields exist only
 * inside details texts, which the Match functions cut into captures for Compare. A missing part,
 * or a text that does not fit its pattern, is reported as Unavailable. The built-in catalogs are
 * the only shared state and are read-only.
 */
#include "runtime/core/delivery/BroadcastRenderAssessment.h"

#include "runtime/core/catalogs/BroadcastProviderCatalog.h"
#include "runtime/core/catalogs/DetailsText.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

namespace
{

using namespace DetailsText;
namespace Fields = BroadcastRenderFields;

// Applies to the effective text only; the recommended one comes from the built-in catalog.
constexpr std::size_t kMaximumComparedLength = 16384;

// What "." of a regular expression does not match.
constexpr bool IsLineTerminator(wchar_t c) noexcept
{
    return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029;
}

bool HasLineTerminator(std::wstring_view text) noexcept
{
    for (const wchar_t c : text)
    {
        if (IsLineTerminator(c))
        {
            return true;
        }
    }
    return false;
}

// Where `word` last occurs in `text` at or after `from`, ignoring ASCII case.
std::optional<std::size_t> LastIgnoringCase(std::wstring_view text, std::wstring_view word, std::size_t from) noexcept
{
    if (text.size() < word.size())
    {
        return std::nullopt;
    }
    // `at` starts one past the last possible place and is lowered right after the test, so place
    // `from` is still tried and the unsigned value is never used below zero. With 5 characters and
    // a word of 2, the places tried from 0 are 3, 2, 1 and 0.
    for (std::size_t at = text.size() - word.size() + 1; at-- > from;)
    {
        if (EqualsFoldingAscii(text.substr(at, word.size()), word))
        {
            return at;
        }
    }
    return std::nullopt;
}

// The compared captures of one details text, at most four.
using Captures = std::array<std::wstring_view, 4>;

// The captures are views into `text` and must not outlive it. Their order has to match the bits
// given to Compare; the empty fourth one is paired with bit 0.
bool MatchVideo(std::wstring_view text, Captures& out) noexcept
{
    VideoDetails details;
    if (!MatchVideoDetails(text, details))
    {
        return false;
    }
    out = {details.bitrate, details.keyframe, details.rateControl, {}};
    return true;
}

bool MatchAudio(std::wstring_view text, Captures& out) noexcept
{
    AudioDetails details;
    if (!MatchAudioDetails(text, details))
    {
        return false;
    }
    out = {details.sampleRate, details.channels, details.bitrate, {}};
    return true;
}

// "Video codec profile: <video> video, <audio> audio. Preset <preset>, profile <profile>,
// tune <tune>, video args '<any>', audio args '<any>'." with exactly one space at each
// gap; codec names hold no space, preset, profile and tune no comma, and the argument
// texts anything but a line break.
bool MatchCodec(std::wstring_view text, Captures& out) noexcept
{
    DetailsReader reader(text);
    std::wstring_view video;
    std::wstring_view audio;
    std::wstring_view preset;
    std::wstring_view profile;
    std::wstring_view tune;
    if (!(reader.Word(L"Video codec profile: ") && reader.AllBut(L' ', 1, video) && reader.Word(L" video, ") &&
          reader.AllBut(L' ', 1, audio) && reader.Word(L" audio. Preset ") && reader.AllBut(L',', 1, preset) &&
          reader.Word(L", profile ") && reader.AllBut(L',', 1, profile) && reader.Word(L", tune ") &&
          reader.AllBut(L',', 1, tune) && reader.Word(L", video args '")))
    {
        return false;
    }
    const std::wstring_view rest = reader.Rest();
    // The end is checked from the back, because the argument texts may themselves contain a quote
    // and a full stop.
    constexpr std::wstring_view kClose = L"'.";
    if (rest.size() < kClose.size() || rest.substr(rest.size() - kClose.size()) != kClose)
    {
        return false;
    }
    const std::wstring_view arguments = rest.substr(0, rest.size() - kClose.size());
    // Only the presence of the separator matters, since the arguments are not compared. Searching
    // from 0 allows empty video arguments.
    if (HasLineTerminator(arguments) || !LastIgnoringCase(arguments, L"', audio args '", 0))
    {
        return false;
    }
    // The preset has to be there for the text to match, but it is left out of the comparison.
    out = {video, audio, profile, tune};
    return true;
}

// "Color profile: format=<f>; space=<s>; range=<r>; sdrWhiteNits=<digits>;
// hdr=<on|off>; hdrPeakNits=<digits>." where each of f, s and r is at least one
// character other than a line break; like a greedy expression, the format and then
// the space take the longest reading that leaves a match.
bool MatchColor(std::wstring_view text, Captures& out) noexcept
{
    constexpr std::wstring_view kHead = L"Color profile: format=";
    if (!EqualsFoldingAscii(text.substr(0, kHead.size()), kHead))
    {
        return false;
    }
    // The rest is read from its end, because format, space and range may hold almost any character
    // while the tail has a fixed form. Each value is therefore taken before the label that
    // precedes it in the text.
    TailReader tail(text.substr(kHead.size()));
    std::wstring_view peak;
    std::wstring_view white;
    if (!(tail.Word(L".") && tail.Digits(peak) && tail.Word(L"; hdrPeakNits=")))
    {
        return false;
    }
    std::wstring_view hdr;
    if (tail.Word(L"; hdr=on"))
    {
        hdr = L"on";
    }
    else if (tail.Word(L"; hdr=off"))
    {
        hdr = L"off";
    }
    else
    {
        return false;
    }
    if (!(tail.Digits(white) && tail.Word(L"; sdrWhiteNits=")))
    {
        return false;
    }
    const std::wstring_view middle = tail.Remaining();
    if (HasLineTerminator(middle))
    {
        return false;
    }
    constexpr std::wstring_view kSpace = L"; space=";
    constexpr std::wstring_view kRange = L"; range=";
    // The range is the last "; range=" that leaves it a character; the format the last
    // "; space=" before it that leaves both the format and the space a character.
    if (middle.size() <= kRange.size())
    {
        // Too short to hold the label and a range after it; this also keeps size() - 1 below from
        // wrapping on an empty text.
        return false;
    }
    // Leaving out the last character keeps one for the range. The start of 10 is one format
    // character, the 8 of "; space=" and one space character.
    const std::optional<std::size_t> range =
        LastIgnoringCase(middle.substr(0, middle.size() - 1), kRange, kSpace.size() + 2);
    if (!range)
    {
        return false;
    }
    // Ending one short of the range label keeps a character for the space, and starting at 1 keeps
    // one for the format.
    const std::optional<std::size_t> space = LastIgnoringCase(middle.substr(0, *range - 1), kSpace, 1);
    if (!space)
    {
        return false;
    }
    // With "NV12; space=709; range=full" the labels are found at 4 and 15, which gives "NV12",
    // then 15 - 4 - 8 = 3 characters from 12, "709", and "full" from 23.
    out = {middle.substr(0, *space), middle.substr(*space + kSpace.size(), *range - *space - kSpace.size()),
           middle.substr(*range + kRange.size()), hdr};
    return true;
}

using Matcher = bool (*)(std::wstring_view, Captures&) noexcept;

std::wstring Lowered(std::wstring_view text)
{
    return Text::AsciiLowered(text);
}

// Adds to `result` and never clears it, so one unreadable component does not stop the others from
// being compared. Values are compared as text without regard to ASCII case, not as numbers.
void Compare(std::wstring_view effective, std::wstring_view recommended, Matcher match,
             const std::array<std::uint32_t, 4>& bits, std::uint32_t& result)
{
    Captures mine;
    Captures theirs;
    if (effective.size() > kMaximumComparedLength || !match(effective, mine) || !match(recommended, theirs))
    {
        result |= Fields::Unavailable;
        return;
    }
    for (std::size_t i = 0; i < bits.size(); ++i)
    {
        // A zero bit marks a capture that the pattern does not fill.
        if (bits[i] != 0 && Lowered(mine[i]) != Lowered(theirs[i]))
        {
            result |= bits[i];
        }
    }
}

struct BuiltCatalogs
{
    std::vector<BroadcastProviderOptionRecord> providers = BuildBroadcastProviderCatalog();
    std::vector<RenderProfileRecord> seedProfiles = BuildSeedRenderProfileCatalog();
    std::vector<LayoutPresetOptionRecord> presets = BuildLayoutPresetCatalog();
};

const BuiltCatalogs& Catalogs()
{
    // Built on the first call and kept for the life of the program. The language makes this
    // initialization happen once even when threads arrive together, so pointers into the catalogs
    // stay valid.
    static const BuiltCatalogs catalogs;
    return catalogs;
}

// Borrows the direct settings and the four preset ids of one record, which must outlive it. It
// gives outputs, saved profiles and layouts the same shape, so the code after the mode switch need
// not know which was used.
struct EffectiveSource
{
    const DirectRenderSettings* direct = nullptr;
    const std::wstring* ids[4] = {};
};

template <typename Record> EffectiveSource SourceOf(const Record& record)
{
    return EffectiveSource{&record,
                           {&record.video_preset_id, &record.audio_preset_id, &record.codec_profile_id,
                            &record.video_color_profile_id}};
}

// The order is shared with the ids in SourceOf, both component arrays and the Compare calls; index
// 0 must stay the video preset. Change them together.
constexpr std::array<LayoutPresetOptionKind, 4> kComponentKinds = {
    LayoutPresetOptionKind::VideoPreset, LayoutPresetOptionKind::AudioPreset, LayoutPresetOptionKind::CodecProfile,
    LayoutPresetOptionKind::VideoColorProfile};

} // namespace

// Zero means that no compared field differs. The early returns give Unavailable alone, while a
// text that can't be read adds it to the differences found in other components.
std::uint32_t AssessBroadcastRenderSettings(const OutputProfileRecord& output, const LayoutRecord* layout,
                                            const std::vector<RenderProfileRecord>& profiles,
                                            const std::vector<LayoutPresetOptionRecord>& options)
{
    const BuiltCatalogs& catalogs = Catalogs();
    const BroadcastProviderOptionRecord* provider =
        FindBroadcastProviderOption(catalogs.providers, output.broadcast_provider_subtype);
    if (provider == nullptr)
    {
        return Fields::Unavailable;
    }

    EffectiveSource source;
    switch (output.render_settings_mode)
    {
    case kOutputRenderDirectSettings:
        source = SourceOf(output);
        break;
    case kOutputRenderSavedProfile: {
        const RenderProfileRecord* profile = nullptr;
        for (const RenderProfileRecord& candidate : profiles)
        {
            if (candidate.id == output.render_profile_id)
            {
                profile = &candidate;
                break;
            }
        }
        if (profile == nullptr)
        {
            return Fields::Unavailable;
        }
        source = SourceOf(*profile);
        break;
    }
    case kOutputRenderActiveLayout:
        if (layout == nullptr)
        {
            return Fields::Unavailable;
        }
        source = SourceOf(*layout);
        break;
    default:
        return Fields::Unavailable;
    }

    std::array<LayoutPresetOptionRecord, 4> effective;
    // All four components must resolve, otherwise no field is compared at all.
    for (std::size_t i = 0; i < kComponentKinds.size(); ++i)
    {
        std::optional<LayoutPresetOptionRecord> resolved =
            ResolveRenderPreset(options, kComponentKinds[i], *source.ids[i], *source.direct);
        if (!resolved)
        {
            return Fields::Unavailable;
        }
        effective[i] = std::move(*resolved);
    }
    const LayoutPresetOptionRecord& video = effective[0];

    const RenderProfileRecord* recommended = nullptr;
    int bestScore = 0;
    for (const RenderProfileRecord& seed : catalogs.seedProfiles)
    {
        if (seed.scope != static_cast<std::int32_t>(PresetScopeKind::BroadcastProvider) ||
            seed.target_subtype != provider->family)
        {
            continue;
        }
        const LayoutPresetOptionRecord* seedVideo =
            FindLayoutPresetOption(catalogs.presets, LayoutPresetOptionKind::VideoPreset, seed.video_preset_id);
        // A seed scores 3 for the same size and frame rate, 2 for the same size only, 1 as the
        // default of its family and 0 otherwise. For 1920x1080 at 60, a default 1280x720 seed
        // scores 1 and loses to a 1920x1080 seed at 30, which scores 2.
        int score = seed.is_default ? 1 : 0;
        if (seedVideo != nullptr && seedVideo->width == video.width && seedVideo->height == video.height)
        {
            score = seedVideo->frameRate == video.frameRate ? 3 : 2;
        }
        // The strict comparison lets the earlier seed win a tie and means a score of 0 is never
        // recommended.
        if (score > bestScore)
        {
            bestScore = score;
            recommended = &seed;
            // No seed can score higher, so the search ends.
            if (score == 3)
            {
                break;
            }
        }
    }
    if (recommended == nullptr)
    {
        return Fields::Unavailable;
    }

    const EffectiveSource target = SourceOf(*recommended);
    std::array<const LayoutPresetOptionRecord*, 4> recommendedComponents{};
    for (std::size_t i = 0; i < kComponentKinds.size(); ++i)
    {
        // Recommended ids are looked up in the built-in presets, not in the caller's options, so
        // the user's own presets can't change the recommendation.
        recommendedComponents[i] = FindLayoutPresetOption(catalogs.presets, kComponentKinds[i], *target.ids[i]);
        if (recommendedComponents[i] == nullptr)
        {
            return Fields::Unavailable;
        }
    }

    std::uint32_t result = 0;
    if (video.width != recommendedComponents[0]->width || video.height != recommendedComponents[0]->height)
    {
        result |= Fields::Resolution;
    }
    if (video.frameRate != recommendedComponents[0]->frameRate)
    {
        result |= Fields::FrameRate;
    }
    // The bits stand in the order in which MatchVideo fills its captures; the calls below pair up
    // with their matchers in the same way.
    Compare(effective[0].details, recommendedComponents[0]->details, MatchVideo,
            {Fields::VideoBitrate, Fields::KeyframeInterval, Fields::RateControl, 0}, result);
    Compare(effective[1].details, recommendedComponents[1]->details, MatchAudio,
            {Fields::AudioSampleRate, Fields::AudioChannels, Fields::AudioBitrate, 0}, result);
    Compare(effective[2].details, recommendedComponents[2]->details, MatchCodec,
            {Fields::VideoCodec, Fields::AudioCodec, Fields::CodecProfile, Fields::CodecTune}, result);
    Compare(effective[3].details, recommendedComponents[3]->details, MatchColor,
            {Fields::PixelFormat, Fields::ColorSpace, Fields::ColorRange, Fields::Hdr}, result);
    return result;
}

} // namespace Orvex::Native::Core
