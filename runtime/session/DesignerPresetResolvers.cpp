/*
 * Turns the text details of layout presets into the numbers and names of a shared config record.
 * The video, audio and codec resolvers look up key=value entries under several key names and fall
 * back to free text. The colour resolver accepts entries only, and the resize resolver searches
 * the preset's id, name and details for words. The resolvers write separate fields, so they can
 * run in any order. Values are stored as they are found, so a failed call can leave the config
 * partly filled.
 */
#include "runtime/session/DesignerPresetResolvers.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/media/providers/DesignerPresetText.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <initializer_list>
#include <optional>
#include <unordered_map>

namespace Orvex::Native::Runtime
{
namespace
{

using Details = std::unordered_map<std::wstring, std::wstring>;

// Gives the failures built in these functions one code, InvalidArgument, so a caller can tell them
// apart only by their message.
RuntimeResult PresetFailure(std::wstring message)
{
    return MakeResult(RuntimeCode::InvalidArgument, std::move(message));
}

// The value of the first key present; keys are matched lower-cased.
const std::wstring* FirstEntry(const Details& details, std::initializer_list<std::wstring_view> keys)
{
    // The order of the keys is their priority: with both videoBitrateKbps and bitrate present, the
    // one listed first wins. An entry with an empty value still counts as found, so neither later
    // keys nor the callers' text fallback are tried after it.
    for (const std::wstring_view key : keys)
    {
        if (const auto found = details.find(Core::Text::AsciiLowered(key)); found != details.end())
        {
            // Points into the map, so the result must not outlive the caller's `details`.
            return &found->second;
        }
    }
    return nullptr;
}

// Only ASCII digits count; a digit of another script ends a run.
bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The seconds after the word "keyframe" when the details have no entry for them.
std::optional<std::uint32_t> KeyframeSecondsAfterWord(std::wstring_view details)
{
    const std::wstring lowered = Core::Text::AsciiLowered(details);
    const std::size_t found = lowered.find(L"keyframe");
    if (found == std::wstring::npos)
    {
        return std::nullopt;
    }
    // 8 is the length of "keyframe". The number need not follow directly: in "Keyframe every 2
    // seconds" the scan skips " every " and stops at the 2.
    std::size_t at = found + 8;
    while (at < lowered.size() && !IsDigit(lowered[at]))
    {
        ++at;
    }
    std::size_t end = at;
    while (end < lowered.size() && IsDigit(lowered[end]))
    {
        ++end;
    }
    std::uint32_t value = 0;
    // An empty run means the text ended before a digit. Zero is treated like a missing number, so
    // the caller keeps what the config already holds.
    if (end == at || !TryParseDesignerUInt32(std::wstring_view(lowered).substr(at, end - at), value) || value == 0)
    {
        return std::nullopt;
    }
    return value;
}

// Returns a string of its own, which lets ReadDesignerTextSetting assign the result back to the
// string it was trimmed from.
std::wstring Trimmed(std::wstring_view text)
{
    return std::wstring(Core::Text::TrimWideSpace(text));
}

} // namespace

RuntimeResult ReadDesignerTextSetting(const Core::CoreSession& core, std::wstring_view key, std::wstring& out)
{
    // A failed read is passed on unchanged, so its code and message are those of the reader.
    if (RuntimeResult read = ReadCoreTextSetting(core, key, out); read.Failed())
    {
        return read;
    }
    // The trimmed text replaces `out` before the check, so a blank setting leaves `out` empty
    // rather than holding spaces.
    out = Trimmed(out);
    if (out.empty())
    {
        return PresetFailure(UiMessage(L"motion.designer.settingEmpty"));
    }
    return RuntimeOk();
}

std::wstring SettingDetail(std::wstring_view key, std::wstring_view value)
{
    std::wstring detail(key);
    detail += L'=';
    detail += value;
    return detail;
}

RuntimeResult ResolveDesignerVideoPreset(const Core::LayoutPresetOptionRecord& preset,
                                         ResolvedMotionDesignerSurfaceRenderConfig& config)
{
    // The size and frame rate come from the record's own fields, not from its details. The rate is
    // a whole number of frames per second, hence the fixed denominator: 60 becomes 60/1.
    config.OutputWidth = preset.width;
    config.OutputHeight = preset.height;
    config.FrameRateNumerator = preset.frameRate;
    config.FrameRateDenominator = 1;
    const Details details = ParseDesignerPresetDetails(preset.details);
    const std::wstring* bitrate = FirstEntry(details, {L"videoBitrateKbps", L"bitrateKbps", L"videoBitrate", L"bitrate"});
    const std::wstring* keyframe =
        FirstEntry(details, {L"keyframeIntervalSeconds", L"keyframeSeconds", L"keyframeInterval", L"keyframe"});
    // The text is searched only when no entry exists. An entry that is present but unreadable
    // therefore fails the preset below instead of being replaced by a number from the text.
    const std::optional<std::uint32_t> bitrateInText =
        bitrate ? std::nullopt : ExtractDesignerUInt32BeforeToken(preset.details, L"kbps");
    const std::optional<std::uint32_t> keyframeInText = keyframe ? std::nullopt : KeyframeSecondsAfterWord(preset.details);
    // The bitrate is parsed first, so it may already be stored when the keyframe entry fails.
    if ((bitrate && !TryParseLeadingDesignerUInt32(*bitrate, config.VideoBitrateKbps)) ||
        (keyframe && !TryParseLeadingDesignerUInt32(*keyframe, config.VideoKeyframeIntervalSeconds)))
    {
        return PresetFailure(UiMessage(L"motion.designer.videoPresetUnsupported"));
    }
    if (bitrateInText)
    {
        config.VideoBitrateKbps = *bitrateInText;
    }
    if (keyframeInText)
    {
        config.VideoKeyframeIntervalSeconds = *keyframeInText;
    }
    // Catches values found neither as an entry nor in the text, provided the config held zero
    // before the call. It also rejects an entry that parses to zero and a preset without a size or
    // frame rate.
    if (config.OutputWidth == 0 || config.OutputHeight == 0 || config.FrameRateNumerator == 0 ||
        config.FrameRateDenominator == 0 || config.VideoBitrateKbps == 0 || config.VideoKeyframeIntervalSeconds == 0)
    {
        return PresetFailure(UiMessage(L"motion.designer.videoPresetMissing"));
    }
    return RuntimeOk();
}

RuntimeResult ResolveDesignerAudioPreset(const Core::LayoutPresetOptionRecord& preset,
                                         ResolvedMotionDesignerSurfaceRenderConfig& config)
{
    const Details details = ParseDesignerPresetDetails(preset.details);
    // One row per audio value. `target` refers straight into `config`, so writing through a const
    // row still changes the config. The key lists stay alive as long as `values` because the rows
    // are brace-initialised aggregates; giving this type a constructor would end that.
    struct Value
    {
        std::initializer_list<std::wstring_view> keys;
        std::wstring_view token;
        std::uint32_t& target;
    };
    const Value values[] = {
        {{L"audioSampleRate", L"sampleRate", L"sampleRateHz", L"rateHz"}, L"hz", config.AudioSampleRate},
        {{L"audioChannelCount", L"channelCount", L"channels"}, L"channel", config.AudioChannelCount},
        {{L"audioBitrateKbps", L"bitrateKbps", L"audioBitrate", L"bitrate"}, L"kbps", config.AudioBitrateKbps},
    };
    // Both arrays run parallel to `values`: the same index means the same audio value in all
    // three, so a new row needs the sizes and the loop bounds raised too.
    std::optional<std::uint32_t> fromText[3];
    const std::wstring* entries[3] = {};
    for (std::size_t index = 0; index < 3; ++index)
    {
        entries[index] = FirstEntry(details, values[index].keys);
        if (!entries[index])
        {
            fromText[index] = ExtractDesignerUInt32BeforeToken(preset.details, values[index].token);
        }
    }
    // Entries are parsed before numbers from the text are stored, so an unreadable entry ends the
    // call with no text value written. Entries of earlier rows may already be in the config.
    for (std::size_t index = 0; index < 3; ++index)
    {
        if (entries[index] && !TryParseLeadingDesignerUInt32(*entries[index], values[index].target))
        {
            return PresetFailure(UiMessage(L"motion.designer.audioPresetUnsupported"));
        }
    }
    for (std::size_t index = 0; index < 3; ++index)
    {
        if (fromText[index])
        {
            values[index].target = *fromText[index];
        }
    }
    if (config.AudioSampleRate == 0 || config.AudioChannelCount == 0 || config.AudioBitrateKbps == 0)
    {
        return PresetFailure(UiMessage(L"motion.designer.audioPresetMissing"));
    }
    return RuntimeOk();
}

RuntimeResult ResolveDesignerCodecProfile(const Core::LayoutPresetOptionRecord& preset,
                                          ResolvedMotionDesignerSurfaceRenderConfig& config)
{
    const Details details = ParseDesignerPresetDetails(preset.details);
    if (const std::wstring* video = FirstEntry(details, {L"videoEncoder", L"videoCodec", L"video"}))
    {
        // A blank entry becomes an empty name here and so still reaches the text fallback below.
        config.CodecVideoEncoder = Trimmed(*video);
    }
    if (const std::wstring* audio = FirstEntry(details, {L"audioEncoder", L"audioCodec", L"audio"}))
    {
        config.CodecAudioEncoder = Trimmed(*audio);
    }
    if (config.CodecVideoEncoder.empty() || config.CodecAudioEncoder.empty())
    {
        // "Video codec profile: h264_hardware video, aac audio. ..." names each encoder
        // before its word.
        std::wstring_view body = preset.details;
        // Drops the title up to the first colon, so that the word "Video" in it can't be taken for
        // part of an encoder name.
        if (const std::size_t colon = body.find(L':'); colon != std::wstring_view::npos)
        {
            body.remove_prefix(colon + 1);
        }
        body = Core::Text::TrimWideSpace(body);
        // Searched in place of `body` to ignore case. Lowering ASCII letters keeps the length, so
        // positions found here also fit `body`, from which the names are cut with their case
        // intact.
        const std::wstring lowered = Core::Text::AsciiLowered(body);
        // The leading space in the search word keeps it from matching at the very start, where no
        // name could precede it. For "h264_hardware video, aac audio" it is found at 13, giving
        // "h264_hardware".
        if (const std::size_t video = lowered.find(L" video");
            video != std::wstring::npos && config.CodecVideoEncoder.empty())
        {
            config.CodecVideoEncoder = Trimmed(body.substr(0, video));
        }
        if (const std::size_t audio = lowered.find(L" audio");
            audio != std::wstring::npos && config.CodecAudioEncoder.empty())
        {
            // The audio name starts after the last comma before its word, or at the start of the
            // body without one. In the same example the comma is at 19 and " audio" at 24, so "
            // aac" is cut out and trimmed to "aac".
            const std::size_t comma = lowered.rfind(L',', audio);
            const std::size_t begin = comma == std::wstring::npos ? 0 : comma + 1;
            config.CodecAudioEncoder = Trimmed(body.substr(begin, audio - begin));
        }
    }
    if (config.CodecVideoEncoder.empty() || config.CodecAudioEncoder.empty())
    {
        return PresetFailure(L"Viruzi Dedovazu display codec profile is missing direct encoder metadata.");
    }
    return RuntimeOk();
}

RuntimeResult ResolveDesignerColorProfile(const Core::LayoutPresetOptionRecord& preset,
                                          ResolvedMotionDesignerSurfaceRenderConfig& config)
{
    const Details details = ParseDesignerPresetDetails(preset.details);
    const auto entry = [&details](std::wstring_view key) { return FirstEntry(details, {key}); };
    const std::wstring* format = entry(L"format");
    const std::wstring* space = entry(L"space");
    const std::wstring* range = entry(L"range");
    const std::wstring* sdrWhite = entry(L"sdrWhiteNits");
    const std::wstring* hdr = entry(L"hdr");
    const std::wstring* hdrPeak = entry(L"hdrPeakNits");
    // All six entries are required, each under a single key name; no value is taken from free text
    // or from what the config held before.
    if (!format || !space || !range || !sdrWhite || !hdr || !hdrPeak)
    {
        return PresetFailure(L"Viruzi Dedovazu display color profile is missing native color metadata.");
    }
    const RuntimeResult unsupported =
        PresetFailure(L"Viruzi Dedovazu display color profile contains unsupported native color metadata.");
    // The resolvers fill typed locals, since the config keeps these values as plain 32-bit
    // numbers. Each is copied only after it resolved, so an unsupported word never overwrites its
    // field.
    OrvexRuntimePixelFormat pixelFormat{};
    OrvexRuntimeColorSpace colorSpace{};
    OrvexRuntimeColorRange colorRange{};
    if (!ResolveDesignerPixelFormat(*format, pixelFormat))
    {
        return unsupported;
    }
    config.PixelFormat = pixelFormat;
    if (!ResolveDesignerColorSpace(*space, colorSpace))
    {
        return unsupported;
    }
    config.ColorSpace = colorSpace;
    if (!ResolveDesignerColorRange(*range, colorRange))
    {
        return unsupported;
    }
    config.ColorRange = colorRange;
    if (!TryParseDesignerUInt32(*sdrWhite, config.SdrWhiteLevelNits))
    {
        return unsupported;
    }
    // Any other word is an error rather than "off", so a misspelt entry can't silently switch HDR
    // off.
    const std::wstring hdrWord = CompactDesignerText(*hdr);
    if (hdrWord == L"on" || hdrWord == L"true" || hdrWord == L"yes" || hdrWord == L"1")
    {
        config.HdrEnabled = true;
    }
    else if (hdrWord == L"off" || hdrWord == L"false" || hdrWord == L"no" || hdrWord == L"0")
    {
        config.HdrEnabled = false;
    }
    else
    {
        return unsupported;
    }
    if (!TryParseDesignerUInt32(*hdrPeak, config.HdrNominalPeakLevelNits))
    {
        return unsupported;
    }
    // The space entry names the curve as well ("Rec. 2100 PQ").
    config.TransferFunction = ResolveDesignerTransferFunction(*space, colorSpace);
    return RuntimeOk();
}

RuntimeResult ResolveDesignerResizePolicy(const Core::LayoutPresetOptionRecord& preset,
                                          ResolvedMotionDesignerSurfaceRenderConfig& config)
{
    // The spaces between the parts keep a word from forming across a border, such as "f" at the
    // end of the id and "it" at the start of the name.
    const std::wstring text = CompactDesignerText(preset.id) + L" " + CompactDesignerText(preset.name) + L" " +
                              CompactDesignerText(preset.details);
    struct Word
    {
        std::wstring_view word;
        std::uint32_t policy;
    };
    // Table order decides, not the order in the text: a preset that mentions both "crop" and "fit"
    // gets policy 2, because "fit" is tested first. Words also match inside longer ones, so take
    // care when adding short ones.
    constexpr Word words[] = {{L"exact", 1}, {L"none", 1}, {L"fit", 2}, {L"fill", 3}, {L"crop", 3}, {L"stretch", 4}};
    bool resolved = false;
    for (const Word& word : words)
    {
        if (text.find(word.word) != std::wstring::npos)
        {
            config.ResizePolicy = word.policy;
            resolved = true;
            break;
        }
    }
    // The config's initial policy of 4 is no fallback; a preset without a known word fails.
    if (!resolved)
    {
        return PresetFailure(L"Viruzi Dedovazu display resize policy is not a supported native resize mode.");
    }
    // Bicubic is the one quality accepted, and it must be named. The policy is already stored when
    // this check fails.
    if (text.find(L"bicubic") == std::wstring::npos)
    {
        return PresetFailure(L"Viruzi Dedovazu display resize policy is not a supported native scale quality.");
    }
    config.ScaleQuality = 1;
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
