/*
 * Pulls single values out of project JSON text by key name, without building a tree.
 * FindProjectFieldValue locates a value, and the Extract functions parse what stands there; a
 * missing key or an unexpected form gives an empty result. Each lookup starts at the front of the
 * text it is given and ignores nesting, so a key that repeats needs narrower text, such as one
 * slice from ExtractTopLevelObjects. The keyframe and render settings readers combine these
 * lookups, the first refusing incomplete input and the second filling gaps with defaults.
 */
#include "runtime/motion/packages/MotionProjectDocumentScanner.h"

#include "runtime/motion/packages/MotionPackageJsonScan.h"

#include "foundation/text/TextEncoding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace Orvex::Native::Motion::Packages
{
namespace
{

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The index of the closing quote of the string whose opening quote is at `open`.
std::optional<std::size_t> ClosingQuote(std::string_view text, std::size_t open)
{
    for (std::size_t i = open + 1; i < text.size(); ++i)
    {
        if (text[i] == '\\')
        {
            // Steps over the escaped character, so the \" in "a\"b" does not end the string and an
            // escaped backslash cannot hide the real closing quote.
            ++i;
        }
        else if (text[i] == '"')
        {
            return i;
        }
    }
    return std::nullopt;
}

std::size_t SkipSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && IsSpace(text[at]))
    {
        ++at;
    }
    return at;
}

std::wstring Wide(const std::string& bytes)
{
    std::wstring wide;
    Core::Text::TryUtf8ToWide(bytes, wide);
    return wide;
}

} // namespace

std::optional<std::size_t> FindProjectFieldValue(std::string_view text, std::string_view name)
{
    std::size_t at = 0;
    while (true)
    {
        const std::size_t open = text.find('"', at);
        if (open == std::string_view::npos)
        {
            return std::nullopt;
        }
        const std::optional<std::size_t> close = ClosingQuote(text, open);
        if (!close)
        {
            return std::nullopt;
        }
        // Names are compared as raw bytes, with escapes left undecoded. Moving on past the closing
        // quote skips the string as a whole, so a key name quoted inside a longer value is not
        // taken for a key.
        if (text.substr(open + 1, *close - open - 1) != name)
        {
            at = *close + 1;
            continue;
        }
        const std::size_t after = SkipSpace(text, *close + 1);
        if (after >= text.size())
        {
            return std::nullopt;
        }
        // A string with no colon after it is a value: in {"Kind":"Name","Name":"A"} the first
        // "Name" is followed by a comma, so the search goes on to the second.
        if (text[after] != ':')
        {
            at = after;
            continue;
        }
        const std::size_t value = SkipSpace(text, after + 1);
        if (value >= text.size())
        {
            return std::nullopt;
        }
        // The index lies inside the text, which lets callers read text[*at] without a bounds
        // check.
        return value;
    }
}

std::optional<std::string> ReadJsonString(std::string_view text, std::size_t position)
{
    if (position >= text.size() || text[position] != '"')
    {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = position + 1; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '"')
        {
            return out;
        }
        if (c != '\\')
        {
            out.push_back(c);
            continue;
        }
        // A backslash as the very last character has nothing to escape, and the string counts as
        // unterminated.
        if (++i >= text.size())
        {
            return std::nullopt;
        }
        switch (text[i])
        {
        case '"':
        case '\\':
        case '/':
            out.push_back(text[i]);
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> ExtractJsonUInt32(std::string_view text, std::string_view name)
{
    const std::optional<std::size_t> at = FindProjectFieldValue(text, name);
    if (!at)
    {
        return std::nullopt;
    }
    // Reading starts at a digit and stops at the first other character, so 12.7 gives 12, while -5
    // and a quoted "12" give nothing.
    return ReadDecimalUInt32(text, *at);
}

std::optional<bool> ExtractJsonBool(std::string_view text, std::string_view name)
{
    const std::optional<std::size_t> at = FindProjectFieldValue(text, name);
    if (!at)
    {
        return std::nullopt;
    }
    // A quoted "true" starts with a quote character and so matches neither word. Near the end of
    // the text substr returns fewer characters, and the comparison simply fails.
    if (text.substr(*at, 4) == "true")
    {
        return true;
    }
    if (text.substr(*at, 5) == "false")
    {
        return false;
    }
    return std::nullopt;
}

std::optional<double> ExtractJsonDouble(std::string_view text, std::string_view name)
{
    const std::optional<std::size_t> at = FindProjectFieldValue(text, name);
    if (!at)
    {
        return std::nullopt;
    }
    std::size_t i = *at;
    std::string number;
    if (i < text.size() && text[i] == '-')
    {
        number.push_back('-');
        ++i;
    }
    bool digits = false;
    while (i < text.size() && IsDigit(text[i]))
    {
        number.push_back(text[i++]);
        digits = true;
    }
    if (i < text.size() && text[i] == '.')
    {
        // A dot is accepted with a digit on either side: "5." reads as 5 and ".5" as 0.5, while a
        // lone dot leaves `digits` false and yields nothing.
        const bool fraction = i + 1 < text.size() && IsDigit(text[i + 1]);
        if (digits || fraction)
        {
            number.push_back(text[i++]);
            while (i < text.size() && IsDigit(text[i]))
            {
                number.push_back(text[i++]);
                digits = true;
            }
        }
    }
    if (!digits)
    {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        // The exponent is collected apart and joined only if it has digits, so "2e+" still reads
        // as 2. It is stored with a lower-case e whatever the input used, which the search for
        // "e-" further down relies on.
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
        {
            exponent.push_back(text[j++]);
        }
        bool exponentDigits = false;
        while (j < text.size() && IsDigit(text[j]))
        {
            exponent.push_back(text[j++]);
            exponentDigits = true;
        }
        if (exponentDigits)
        {
            number += exponent;
        }
    }
    // from_chars, unlike strtod, never reads the process locale's decimal point.
    double value = 0.0;
    const char* begin = number.data();
    // The sign is set aside and applied at the end, so it also reaches the substituted values:
    // -1e999 is out of range, becomes HUGE_VAL and returns as negative infinity. For -2.5e+3 the
    // parsed part is 2.5e+3, and the result is -2500.
    const bool negative = *begin == '-';
    const std::from_chars_result parsed =
        std::from_chars(begin + (negative ? 1 : 0), begin + number.size(), value, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range)
    {
        // A digit run too long for a double is infinite; a vanishing one is zero.
        value = number.find("e-") != std::string::npos ? 0.0 : HUGE_VAL;
    }
    else if (parsed.ec != std::errc())
    {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::wstring> ExtractJsonString(std::string_view text, std::string_view name)
{
    const std::optional<std::size_t> at = FindProjectFieldValue(text, name);
    if (!at)
    {
        return std::nullopt;
    }
    const std::optional<std::string> bytes = ReadJsonString(text, *at);
    if (!bytes)
    {
        return std::nullopt;
    }
    return Wide(*bytes);
}

std::optional<std::vector<std::wstring>> ExtractJsonStringArray(std::string_view text, std::string_view name)
{
    const std::optional<std::size_t> at = FindProjectFieldValue(text, name);
    if (!at || text[*at] != '[')
    {
        return std::nullopt;
    }
    std::vector<std::wstring> items;
    std::size_t i = *at + 1;
    while (true)
    {
        i = SkipSpace(text, i);
        if (i >= text.size())
        {
            return std::nullopt;
        }
        if (text[i] == ']')
        {
            // Reached for an empty array and also after a trailing comma, so ["a",] gives one
            // item.
            return items;
        }
        const std::optional<std::string> item = ReadJsonString(text, i);
        if (!item)
        {
            return std::nullopt;
        }
        items.push_back(Wide(*item));
        // ReadJsonString returns the decoded text but not where it ended, and escapes make the two
        // lengths differ, so the closing quote is looked up again.
        const std::optional<std::size_t> close = ClosingQuote(text, i);
        if (!close)
        {
            return std::nullopt;
        }
        i = SkipSpace(text, *close + 1);
        if (i >= text.size())
        {
            return std::nullopt;
        }
        if (text[i] == ']')
        {
            return items;
        }
        if (text[i] != ',')
        {
            return std::nullopt;
        }
        ++i;
    }
}

// Each slice runs from an object's opening brace to its closing one and views the caller's text,
// which must outlive the result. Other elements are passed over: [{"A":1},7,{"B":2}] gives two
// slices. An object cut off before its closing brace is not added, though those before it stay.
std::vector<std::string_view> ExtractTopLevelObjects(std::string_view text, std::string_view name)
{
    std::vector<std::string_view> objects;
    const std::optional<std::size_t> at = FindProjectFieldValue(text, name);
    if (!at || text[*at] != '[')
    {
        return objects;
    }
    constexpr std::size_t kNoStart = std::string_view::npos;
    std::size_t start = kNoStart;
    WalkTopLevelArrayObjects(
        text, *at, [&](std::size_t open) { start = open; },
        [&](std::size_t close)
        {
            if (start != kNoStart)
            {
                objects.push_back(text.substr(start, close - start + 1));
                start = kNoStart;
            }
        });
    return objects;
}

MotionTemplateDocumentNodeKind NodeKindFromText(std::wstring_view text)
{
    if (text == L"Group")
    {
        return MotionTemplateDocumentNodeKind::Group;
    }
    if (text == L"Element")
    {
        return MotionTemplateDocumentNodeKind::Element;
    }
    // Every other text, the empty one and different letter case included, counts as a layer.
    return MotionTemplateDocumentNodeKind::Layer;
}

bool ReadAnimationKeyframe(std::string_view text, std::string_view prefix,
                           MotionTemplateAnimationKeyframeRecord& keyframe)
{
    // The prefix lets one object hold several keyframes side by side: with the prefix "In", the
    // fields read are "InX", "InY" and so on.
    const auto read = [&](std::string_view field)
    { return ExtractJsonDouble(text, std::string(prefix) + std::string(field)); };
    const std::optional<double> x = read("X");
    const std::optional<double> y = read("Y");
    const std::optional<double> width = read("Width");
    const std::optional<double> height = read("Height");
    const std::optional<double> rotation = read("RotationDegrees");
    const std::optional<double> opacity = read("Opacity");
    for (const auto& value : {x, y, width, height, rotation, opacity})
    {
        // All six fields are required. The finite check matters because ExtractJsonDouble turns an
        // oversized number into infinity.
        if (!value || !std::isfinite(*value))
        {
            return false;
        }
    }
    if (*width < 0 || *height < 0 || *opacity < 0 || *opacity > 1)
    {
        return false;
    }
    // Assigned only after every check, so a refused keyframe leaves the caller's record as it was.
    // The order of the values has to match the record's member order.
    keyframe = {*x, *y, *width, *height, *rotation, *opacity};
    return true;
}

// Does not fail: a missing or unreadable number becomes 0, a string empty and the HDR flag false.
// Configured is set even when no field was found, so it does not show that the text held any
// settings.
MotionTemplateAuthoringRenderSettings ReadAuthoringRenderSettingsFromProjectJson(std::string_view text)
{
    const auto number = [&](std::string_view key) { return ExtractJsonUInt32(text, key).value_or(0); };
    const auto string = [&](std::string_view key) { return ExtractJsonString(text, key).value_or(std::wstring()); };
    MotionTemplateAuthoringRenderSettings s;
    s.Configured = true;
    s.OutputWidth = number("AuthoringOutputWidth");
    s.OutputHeight = number("AuthoringOutputHeight");
    s.FrameRateNumerator = number("AuthoringFrameRateNumerator");
    s.FrameRateDenominator = number("AuthoringFrameRateDenominator");
    s.VideoBitrateKbps = number("AuthoringVideoBitrateKbps");
    s.VideoKeyframeIntervalSeconds = number("AuthoringVideoKeyframeIntervalSeconds");
    s.AudioSampleRate = number("AuthoringAudioSampleRate");
    s.AudioChannelCount = number("AuthoringAudioChannelCount");
    s.AudioBitrateKbps = number("AuthoringAudioBitrateKbps");
    s.CodecVideoEncoder = string("AuthoringCodecVideoEncoder");
    s.CodecAudioEncoder = string("AuthoringCodecAudioEncoder");
    s.FrameType = string("AuthoringFrameType");
    s.PixelFormat = number("AuthoringPixelFormat");
    s.ColorSpace = number("AuthoringColorSpace");
    s.ColorRange = number("AuthoringColorRange");
    s.TransferFunction = number("AuthoringTransferFunction");
    s.SdrWhiteLevelNits = number("AuthoringSdrWhiteLevelNits");
    s.HdrNominalPeakLevelNits = number("AuthoringHdrNominalPeakLevelNits");
    s.HdrEnabled = ExtractJsonBool(text, "AuthoringHdrEnabled").value_or(false);
    s.ResizePolicy = number("AuthoringResizePolicy");
    s.ScaleQuality = number("AuthoringScaleQuality");
    return s;
}

} // namespace Orvex::Native::Motion::Packages
