/*
 * Turns render settings given by value into form fields and then into one definition text per
 * section. A single static table drives both: the field builders walk it to describe the form, and
 * the encoder walks it to learn which sections the parameters touch and whether those are
 * complete. The encoder then composes the texts, stores them in strings the caller owns and points
 * the args at them, so the strings have to outlive the args. Two small accessors copy finished
 * args into and out of the tail of the mutation payload.
 */
#include "automation/src/commands/OutputDirectSettings.h"

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"

#include "foundation/text/TextEncoding.h"

#include <cstddef>
#include <cstring>

namespace Orvex::Native::Automation
{

namespace
{

// The settings are laid over the payload's bytes from number7 to its end, so a mutation that
// carries them cannot use number7 for a value of its own.
constexpr std::size_t kDirectSettingsOffset = offsetof(OrvexAutomationCoreDomainMutationPayload, number7);
// Stops the build when either struct changes so that the copies below would run past the payload
// or leave bytes behind them.
static_assert(kDirectSettingsOffset + sizeof(OrvexRuntimeDirectRenderSettingsArgs) ==
                  sizeof(OrvexAutomationCoreDomainMutationPayload),
              "the direct render settings close the mutation payload");

const Core::Security::JsonValue* Find(const CommandParameters& parameters, std::string_view key)
{
    // The pointer leads into the map and holds while parameters is unchanged. Null means absent,
    // which lets callers tell a missing key from one of the wrong type.
    const auto found = parameters.find(key);
    return found == parameters.end() ? nullptr : &found->second;
}

// Absent and non-string values both come back empty, so a caller that needs to know about presence
// has to ask Find first, as the padding colour does.
std::wstring TextOf(const CommandParameters& parameters, std::string_view key)
{
    const Core::Security::JsonValue* value = Find(parameters, key);
    return value == nullptr || value->String() == nullptr ? std::wstring() : Wide(*value->String());
}

// Signed 32-bit, as the fields bound them; 0 for a value of another type.
std::int32_t IntegerOf(const CommandParameters& parameters, std::string_view key)
{
    const Core::Security::JsonValue* value = Find(parameters, key);
    const std::int64_t* integer = value == nullptr ? nullptr : value->Integer();
    // Going through the unsigned type keeps the low 32 bits: 4294967297 becomes 1, and -1 stays
    // -1.
    return integer == nullptr ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(*integer));
}

std::wstring Decimal(const CommandParameters& parameters, std::string_view key)
{
    return std::to_wstring(IntegerOf(parameters, key));
}

// Compares ASCII ranges directly, so the result does not depend on the locale.
bool IsHexDigit(wchar_t c) noexcept
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

bool PaddingColor(std::wstring_view text) noexcept
{
    // Nine characters are "#" and eight digits: "#FF00FF00" passes, "#FF00FF" does not. The size
    // is tested first because front() needs a non-empty view.
    if (text.size() != 9 || text.front() != L'#')
    {
        return false;
    }
    for (std::size_t index = 1; index < text.size(); ++index)
    {
        if (!IsHexDigit(text[index]))
        {
            return false;
        }
    }
    return true;
}

} // namespace

const std::vector<OutputDirectField>& kOutputDirectFields()
{
    // Built on the first call and shared afterwards. The third column is the section bit (1 video,
    // 2 audio, 4 codec, 8 colour, 16 resize) that the encoder gathers into masks, and a maximum of
    // 0 marks a row as not an integer. Row order is the order of the form.
    static const std::vector<OutputDirectField> rows = {
        {"videoWidth", L"automation.output.profile.render.direct.videoWidth", 1, 1, 16384, {}, false},
        {"videoHeight", L"automation.output.profile.render.direct.videoHeight", 1, 1, 16384, {}, false},
        {"videoFrameRate", L"automation.output.profile.render.direct.videoFrameRate", 1, 1, 240, {}, false},
        {"videoBitrateKbps", L"automation.output.profile.render.direct.videoBitrateKbps", 1, 1, 1000000, {}, false},
        {"videoKeyframeSeconds", L"automation.output.profile.render.direct.videoKeyframeSeconds", 1, 1, 60, {}, false},
        {"videoRateControl", L"automation.output.profile.render.direct.videoRateControl", 1, 0, 0,
         {L"CBR", L"ABR", L"Quality"}, false},
        {"audioSampleRateHz", L"automation.output.profile.render.direct.audioSampleRateHz", 2, 44100, 96000, {}, false},
        {"audioChannels", L"automation.output.profile.render.direct.audioChannels", 2, 1, 8, {}, false},
        {"audioBitrateKbps", L"automation.output.profile.render.direct.audioBitrateKbps", 2, 1, 6144, {}, false},
        {"videoEncoder", L"automation.output.profile.render.direct.videoEncoder", 4, 0, 0,
         {L"h264_hardware", L"hevc_hardware"}, false},
        {"audioEncoder", L"automation.output.profile.render.direct.audioEncoder", 4, 0, 0,
         {L"aac", L"libopus", L"pcm_s24le"}, false},
        {"encoderPreset", L"automation.output.profile.render.direct.encoderPreset", 4, 0, 0,
         {L"default", L"veryfast", L"medium", L"slow"}, false},
        {"encoderProfile", L"automation.output.profile.render.direct.encoderProfile", 4, 0, 0, {L"main", L"high"}, false},
        {"encoderTune", L"automation.output.profile.render.direct.encoderTune", 4, 0, 0, {L"zerolatency", L"none"}, false},
        {"pixelFormat", L"automation.output.profile.render.direct.pixelFormat", 8, 0, 0,
         {L"NV12 (8-bit, 4:2:0, 2 planes)", L"P010 (10-bit, 4:2:0, 2 planes)", L"R10G10B10A2 (10-bit RGB)",
          L"RGBA (8-bit)", L"BGRA (8-bit)"},
         false},
        {"colorSpace", L"automation.output.profile.render.direct.colorSpace", 8, 0, 0,
         {L"Rec. 709", L"Rec. 601", L"Rec. 2020", L"Rec. 2100 (PQ)", L"Rec. 2100 (HLG)"}, false},
        {"colorRange", L"automation.output.profile.render.direct.colorRange", 8, 0, 0, {L"Limited", L"Full"}, false},
        {"resizeMode", L"automation.output.profile.render.direct.resizeMode", 16, 0, 0,
         {L"Exact", L"Fit", L"Fill", L"Stretch"}, false},
        {"resizePaddingColor", L"automation.output.profile.render.direct.resizePaddingColor", 16, 0, 0, {}, true},
    };
    return rows;
}

void AppendOutputDirectFields(CommandFieldList& fields)
{
    for (const OutputDirectField& row : kOutputDirectFields())
    {
        // The type follows from the row: videoWidth has a maximum of 16384 and is an integer,
        // videoRateControl has 0 and three choices, and resizePaddingColor has neither and is
        // text.
        const char* type = row.maximum != 0 ? "integer" : !row.choices.empty() ? "choice" : "text";
        LocalControlCommandField& field = AddOptionalField(fields, row.key, row.labelKey, type);
        if (row.maximum != 0)
        {
            field.minimum = row.minimum;
            field.maximum = row.maximum;
        }
        for (const wchar_t* choice : row.choices)
        {
            // The value doubles as its label, and the encoder later copies the same string into
            // the definition text, so rewording a choice changes both.
            field.options.push_back({choice, choice, {}});
        }
        // The length matches what PaddingColor accepts, "#" and eight digits.
        field.maxLength = row.shortText ? 9 : 0;
    }
}

void AppendOutputRenderSettingsFields(CommandFieldList& fields, const OrvexRuntimeCoreDomainSnapshot& snapshot)
{
    for (const OutputPresetField& row : kOutputPresetFields)
    {
        LocalControlCommandField& field = AddOptionalField(fields, row.key, row.labelKey, "choice");
        // The snapshot is walked once per kind, so presets keep snapshot order within their field.
        // A kind without presets leaves a choice field with no options.
        for (std::uint64_t index = 0; index < snapshot.layoutPresetOptionCount; ++index)
        {
            const OrvexRuntimeCoreLayoutPresetOptionView& preset = snapshot.layoutPresetOptions[index];
            if (preset.presetKind == row.kind)
            {
                field.options.push_back({ViewText(preset.presetId), ViewText(preset.name), {}});
            }
        }
    }
    AppendOutputDirectFields(fields);
}

bool EncodeOutputDirectSettings(const CommandParameters& parameters, OrvexRuntimeDirectRenderSettingsArgs& args,
                                OutputDirectTexts& texts)
{
    // Two masks of section bits: one for sections with at least one value present, one for
    // sections that lack a required value.
    std::uint32_t touched = 0;
    std::uint32_t incomplete = 0;
    for (const OutputDirectField& row : kOutputDirectFields())
    {
        if (Find(parameters, row.key) != nullptr)
        {
            touched |= row.section;
        }
        else if (!row.shortText)
        {
            // videoWidth alone gives touched 1 and, through the missing videoHeight, incomplete 1,
            // so the call fails. All six video values alone give touched 1 and incomplete 30,
            // which share no bit. The padding colour is optional, but giving it still demands
            // resizeMode.
            incomplete |= row.section;
        }
    }
    if ((touched & incomplete) != 0)
    {
        return false;
    }
    std::wstring built[5];
    const auto text = [&](std::string_view key) { return TextOf(parameters, key); };
    if ((touched & 1) != 0)
    {
        // Reads for example "Video preset: 1920 x 1080, 60 fps, 6000 kbps, keyframe 2s, CBR."
        built[0] = L"Video preset: " + Decimal(parameters, "videoWidth") + L" x " + Decimal(parameters, "videoHeight") +
                   L", " + Decimal(parameters, "videoFrameRate") + L" fps, " +
                   Decimal(parameters, "videoBitrateKbps") + L" kbps, keyframe " +
                   Decimal(parameters, "videoKeyframeSeconds") + L"s, " + text("videoRateControl") + L".";
    }
    if ((touched & 2) != 0)
    {
        built[1] = L"Audio preset: " + Decimal(parameters, "audioSampleRateHz") + L" Hz, " +
                   Decimal(parameters, "audioChannels") + L" channel(s), " + Decimal(parameters, "audioBitrateKbps") +
                   L" kbps.";
    }
    if ((touched & 4) != 0)
    {
        // No field supplies extra encoder arguments, so both are written as empty quotes.
        built[2] = L"Video codec profile: " + text("videoEncoder") + L" video, " + text("audioEncoder") +
                   L" audio. Preset " + text("encoderPreset") + L", profile " + text("encoderProfile") + L", tune " +
                   text("encoderTune") + L", video args '', audio args ''.";
    }
    if ((touched & 8) != 0)
    {
        const std::wstring space = text("colorSpace");
        // HDR has no field of its own; it follows from the two Rec. 2100 spaces. Both nit figures
        // are fixed.
        const bool hdr = space == L"Rec. 2100 (PQ)" || space == L"Rec. 2100 (HLG)";
        built[3] = L"Color profile: format=" + text("pixelFormat") + L"; space=" + space + L"; range=" +
                   text("colorRange") + L"; sdrWhiteNits=300; hdr=" + (hdr ? L"on" : L"off") + L"; hdrPeakNits=1000.";
    }
    if ((touched & 16) != 0)
    {
        built[4] = L"Output resize policy: " + text("resizeMode") + L", Bicubic scaling";
        // Presence is tested, not content, so a colour given as an empty string is refused instead
        // of being dropped.
        if (Find(parameters, "resizePaddingColor") != nullptr)
        {
            const std::wstring color = text("resizePaddingColor");
            if (!PaddingColor(color))
            {
                return false;
            }
            built[4] += L", padding " + color;
        }
        built[4] += L".";
    }
    // The last refusal lies above, so a failed call leaves args and texts as they were.
    args.sections = touched;
    if ((touched & 1) != 0)
    {
        // Size and frame rate travel as numbers as well as in the text. The other sections reach
        // the args as text alone.
        args.width = static_cast<std::uint32_t>(IntegerOf(parameters, "videoWidth"));
        args.height = static_cast<std::uint32_t>(IntegerOf(parameters, "videoHeight"));
        args.frameRate = static_cast<std::uint32_t>(IntegerOf(parameters, "videoFrameRate"));
    }
    // The order has to match both built and the section bits: index 3 is bit 8, the colour
    // section.
    const OrvexRuntimeChar16** members[] = {&args.videoDetails, &args.audioDetails, &args.codecDetails,
                                            &args.colorDetails, &args.resizeDetails};
    // Each pointer is taken after its string is written. Short strings keep their characters
    // inside the object, so moving or changing texts afterwards would leave args pointing at stale
    // memory. An untouched section keeps the null the caller zeroed in.
    for (std::size_t index = 0; index < texts.size(); ++index)
    {
        if ((touched & (1u << index)) != 0)
        {
            // Built from decoded UTF-8, so every code unit is a scalar value.
            Core::Text::TryWideToUtf16(built[index], texts[index]);
            *members[index] = texts[index].c_str();
        }
    }
    return true;
}

OrvexRuntimeDirectRenderSettingsArgs MutationDirectRenderSettings(
    const OrvexAutomationCoreDomainMutationPayload& payload) noexcept
{
    OrvexRuntimeDirectRenderSettingsArgs settings{};
    // Copied as bytes because the region is declared as other members, which a cast pointer could
    // not lawfully read. The text pointers are copied, not the texts.
    std::memcpy(&settings, reinterpret_cast<const unsigned char*>(&payload) + kDirectSettingsOffset, sizeof(settings));
    return settings;
}

void SetMutationDirectRenderSettings(OrvexAutomationCoreDomainMutationPayload& payload,
                                     const OrvexRuntimeDirectRenderSettingsArgs& settings) noexcept
{
    // Replaces everything from number7 onward, so a value placed there earlier is lost.
    std::memcpy(reinterpret_cast<unsigned char*>(&payload) + kDirectSettingsOffset, &settings, sizeof(settings));
}

} // namespace Orvex::Native::Automation
