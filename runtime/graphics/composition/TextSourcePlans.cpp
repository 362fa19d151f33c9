/*
 * Turns the settings of a text source into a TextPlan: the final string, font, colours, outline,
 * background, gradient and canvas size, with a hash over them. Both BuildTextPlan overloads run
 * the same BuildPlan and differ only in the file reader they pass in, one reading the disk on each
 * call and the other going through the snapshot cache. BuildPlan picks the raw text, cuts a chat
 * log, changes the case, stacks the characters if asked, and hashes the plan last because the hash
 * covers the finished values. BuildTextGradientConstants later works from such a finished plan
 * alone.
 */
#include "runtime/graphics/composition/TextSourcePlans.h"

#include "runtime/graphics/composition/GeneratedSourceHash.h"
#include "runtime/graphics/composition/GeneratedSourceKinds.h"
#include "runtime/graphics/composition/ImageSourcePlans.h"
#include "runtime/graphics/composition/SourceSettings.h"

#include "foundation/format/TextFormatting.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace Orvex::Native::Graphics::GeneratedSources
{
namespace
{

namespace Settings = SourceSettings;
using Core::Text::RenderTextMode;

constexpr std::uint32_t kMaximumCanvasSide = 8192;

// The bytes of a regular file; none when it cannot be opened or read.
std::string ReadFileBytes(const std::filesystem::path& path)
{
    // The error code overload makes a failed query count as no file instead of throwing. Folders
    // and devices are turned away here too.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return {};
    }
    try
    {
        // After a read error the bytes read so far are thrown away, so half a file is never taken
        // for the whole text.
        std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        return file.bad() ? std::string{} : bytes;
    }
    catch (const std::ios_base::failure&)
    {
        // A read error part way (the file system failed, or the path became a folder).
        return {};
    }
}

// Stores one code point in each wchar_t, which needs a wchar_t wider than 16 bits for values above
// FFFF. The byte order mark must already be gone.
std::wstring DecodeUtf16LittleEndian(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size() / 2);
    const auto unitAt = [&bytes](std::size_t at) {
        // The step through unsigned char stops a byte of 80 or more from being sign-extended over
        // the other half where char is signed.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
    };
    std::size_t at = 0;
    // An odd last byte is ignored.
    while (at + 2 <= bytes.size())
    {
        const std::uint32_t unit = unitAt(at);
        at += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 2 <= bytes.size())
        {
            const std::uint32_t next = unitAt(at);
            if (next >= 0xDC00 && next <= 0xDFFF)
            {
                at += 2;
                // Each surrogate holds ten bits: D83D DE00 gives 10000 + F400 + 200 = 1F600, in
                // hexadecimal.
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
                continue;
            }
        }
        // An unpaired surrogate is dropped. Only that one unit has been consumed, so the unit
        // after it is still read in its own right.
        if (unit < 0xD800 || unit > 0xDFFF)
        {
            text.push_back(static_cast<wchar_t>(unit));
        }
    }
    return text;
}

// Strict but for overlong forms, which older writers of these files produce.
std::optional<std::wstring> DecodeUtf8(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size())
    {
        // The lead byte gives the length of the sequence and the highest bits of the code point.
        // One bad sequence rejects the whole text, so no partly decoded string comes back.
        const auto lead = static_cast<unsigned char>(bytes[at]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead <= 0x7F)
        {
            length = 1;
            codePoint = lead;
        }
        else if (lead >= 0xC0 && lead <= 0xDF)
        {
            length = 2;
            codePoint = lead & 0x1Fu;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            codePoint = lead & 0x0Fu;
        }
        else if (lead >= 0xF0 && lead <= 0xF7)
        {
            length = 4;
            codePoint = lead & 0x07u;
        }
        else
        {
            // A continuation byte without a lead (80..BF) or a byte of F8 and above.
            return std::nullopt;
        }
        // A sequence cut off by the end of the data. The test keeps the loop below from reading
        // past it.
        if (bytes.size() - at < length)
        {
            return std::nullopt;
        }
        for (std::size_t i = 1; i < length; ++i)
        {
            const auto continuation = static_cast<unsigned char>(bytes[at + i]);
            if ((continuation & 0xC0u) != 0x80u)
            {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC, the euro
            // sign.
            codePoint = (codePoint << 6) | (continuation & 0x3Fu);
        }
        // Needed because a four-byte sequence can encode up to 1FFFFF, and surrogates are not
        // characters of their own.
        if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        {
            return std::nullopt;
        }
        text.push_back(static_cast<wchar_t>(codePoint));
        at += length;
    }
    return text;
}

// "textType" as text, or an integer setting as its decimal digits.
std::wstring TextTypeSetting(const SceneRenderSource& source)
{
    const SceneRenderSourceSetting* setting = Settings::Find(source, L"textType");
    if (setting != nullptr && setting->kind == SceneRenderValueInt64)
    {
        return std::to_wstring(setting->int64Value);
    }
    if (setting != nullptr && setting->kind == SceneRenderValueText)
    {
        return setting->textValue;
    }
    // A missing setting or one of another kind, such as a double, counts as plain text.
    return L"Text";
}

std::wstring TimerText(const SceneRenderSource& source, double value)
{
    std::wstring format = Settings::Text(source, L"textTimerFormat", L"mm:ss");
    // A format of nothing but white space counts as unset. Any other format is passed on
    // untrimmed.
    if (Core::Text::TrimWideSpace(format).empty())
    {
        format = L"mm:ss";
    }
    return Core::Text::FormatDurationText(value, std::move(format),
                                          Settings::Text(source, L"textTimerCustomFormat", L"hh:mm:ss"));
}

std::wstring TimedText(const SceneRenderSource& source, RenderTextMode mode, double seconds)
{
    const double duration = Settings::Double(source, L"timerDurationSeconds", 60.0);
    switch (mode)
    {
    case RenderTextMode::Stopwatch:
        // The stopwatch has no upper limit and ignores the duration. A negative start counts as 0.
        return TimerText(source, std::max(Settings::Double(source, L"timerStartSeconds", 0.0), 0.0) + seconds);
    case RenderTextMode::CountUp:
    {
        const double elapsed = std::max(Settings::Double(source, L"timerStartSeconds", 0.0), 0.0) + seconds;
        // Stops at the duration: starting at 50 with a duration of 60, the text stays at 60 from
        // 10 seconds on. A duration of 0 or less sets no limit.
        return TimerText(source, duration > 0.0 && elapsed >= duration ? duration : elapsed);
    }
    case RenderTextMode::Countdown:
    {
        // A start of 0 or less falls back to the duration, and a start above the duration is cut
        // to it: start 90 and duration 60 begin at 60 and read 47.5 after 12.5 seconds. The value
        // stops at 0.
        const double start = Settings::Double(source, L"timerStartSeconds", std::max(duration, 0.0));
        double value = start > 0.0 ? start : duration > 0.0 ? duration : 0.0;
        if (duration > 0.0)
        {
            value = std::min(value, duration);
        }
        return TimerText(source, std::max(value - seconds, 0.0));
    }
    case RenderTextMode::DateTime:
        // The elapsed seconds play no part in this mode.
        return Core::Text::FormatDateTimeText(Settings::Text(source, L"textDateTimeFormat", L"G"),
                                              Settings::Text(source, L"textDateTimeCustomFormat",
                                                             L"yyyy-MM-dd HH:mm:ss"),
                                              Settings::Text(source, L"textDateTimeTimeZoneId", L"Local"));
    case RenderTextMode::PlainText: break;
    }
    return {};
}

// The last `lines` lines of a chat log; a log that ends with a line feed ends with an
// empty line.
std::wstring KeepLastLines(const std::wstring& text, std::size_t lines)
{
    // The views point into text, which must stay unchanged until the kept lines have been copied.
    std::vector<std::wstring_view> split;
    std::size_t begin = 0;
    while (true)
    {
        const std::size_t end = text.find(L'\n', begin);
        std::wstring_view line(text.data() + begin, (end == std::wstring::npos ? text.size() : end) - begin);
        // Removes the carriage return of a CRLF ending, so a log that is cut comes back with bare
        // line feeds.
        if (!line.empty() && line.back() == L'\r')
        {
            line.remove_suffix(1);
        }
        split.push_back(line);
        if (end == std::wstring::npos)
        {
            break;
        }
        begin = end + 1;
    }
    // A log that is short enough comes back as it was, carriage returns included.
    if (split.size() <= lines)
    {
        return text;
    }
    std::wstring kept;
    // The empty line after a final line feed counts: "a\nb\n" cut to two lines gives "b\n", so
    // only b remains visible.
    for (std::size_t i = split.size() - lines; i < split.size(); ++i)
    {
        if (!kept.empty())
        {
            kept.push_back(L'\n');
        }
        kept.append(split[i]);
    }
    return kept;
}

std::wstring Transformed(std::wstring text, const std::wstring& transform)
{
    // The name is trimmed and lower-cased first, so " UpperCase " matches. A name not listed,
    // "None" included, leaves the text as it is.
    const std::wstring name = Settings::TrimLower(transform);
    if (name == L"uppercase" || name == L"upper case" || name == L"upper")
    {
        return Core::Text::Uppercase(text);
    }
    if (name == L"lowercase" || name == L"lower case" || name == L"lower")
    {
        return Core::Text::LowerCodePoints(text);
    }
    if (name == L"startcase" || name == L"start case" || name == L"title case")
    {
        return Core::Text::StartCaseCodePoints(text);
    }
    return text;
}

// One character a line; carriage returns go, blank lines stay.
std::wstring Vertical(const std::wstring& text)
{
    std::wstring vertical;
    // Room for the worst case, one line feed for each character.
    vertical.reserve(text.size() * 2);
    for (const wchar_t c : text)
    {
        if (c == L'\r')
        {
            continue;
        }
        // A line feed goes in only where none stands yet, so an existing line break is not
        // doubled: "ab\ncd" becomes a, b, c and d on four lines, with no gap between b and c.
        if (c != L'\n' && !vertical.empty() && vertical.back() != L'\n')
        {
            vertical.push_back(L'\n');
        }
        vertical.push_back(c);
    }
    return vertical;
}

// A whole decimal integer, with an optional sign; saturates far outside any weight.
std::optional<std::int64_t> ParseDecimal(std::wstring_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == L'-' || text.front() == L'+'))
    {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    if (text.empty())
    {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const wchar_t c : text)
    {
        if (c < L'0' || c > L'9')
        {
            // One character that is not a digit refuses the whole text, so FontWeight treats
            // "700px" as normal weight.
            return std::nullopt;
        }
        // Capping at every step keeps the product near ten billion at most, so a digit string of
        // any length cannot overflow 64 bits.
        value = std::min<std::int64_t>(value * 10 + (c - L'0'), 1'000'000'000);
    }
    return negative ? -value : value;
}

// Names are tried before numbers. "350" stays 350, "1200" becomes 900, "-5" becomes 100, and an
// unknown name such as "light" gives 400.
std::int32_t FontWeight(const std::wstring& text)
{
    const std::wstring weight = Settings::TrimLower(text);
    if (weight == L"bold")
    {
        return 700;
    }
    if (weight == L"semibold" || weight == L"semi bold" || weight == L"demibold" || weight == L"demi bold")
    {
        return 600;
    }
    if (weight == L"black" || weight == L"heavy")
    {
        return 900;
    }
    if (const std::optional<std::int64_t> number = ParseDecimal(weight))
    {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(*number, 100, 900));
    }
    return 400;
}

MotionDesignerColor ColorOf(std::uint32_t packed) noexcept
{
    return {Settings::RgbaChannel(packed, 24), Settings::RgbaChannel(packed, 16), Settings::RgbaChannel(packed, 8),
            Settings::RgbaChannel(packed, 0)};
}

std::uint32_t CanvasSide(double value, double fallback) noexcept
{
    const double side = std::isfinite(value) ? std::round(value) : fallback;
    // The limits apply before the cast, since converting a double that is out of range is
    // undefined. A side of 0.2 rounds to 0 and becomes 1; 10000 becomes 8192.
    return static_cast<std::uint32_t>(std::clamp(side, 1.0, static_cast<double>(kMaximumCanvasSide)));
}

void HashDouble(PlanHash& hash, double value) noexcept
{
    // Hashes the exact bits, so even the smallest change of a value counts.
    hash.Integer(std::bit_cast<std::uint64_t>(value));
}

// Covers what the plan looks like and leaves out the source's id, so two sources of the same type
// with equal content share a hash. A new plan field that affects the picture has to be added here,
// or a change of it goes unnoticed. The text is hashed as displayed: a timer in mm:ss keeps its
// hash until the shown second changes.
std::uint64_t ContentHashOf(const SceneRenderSource& source, const TextPlan& plan) noexcept
{
    const MotionDesignerRenderElement& element = plan.Element;
    PlanHash hash;
    hash.Integer(static_cast<std::uint32_t>(source.sourceType));
    hash.Text(element.text);
    hash.Text(element.fontFamily);
    hash.Text(element.fontStyle);
    hash.Text(element.horizontalAlign);
    hash.Text(element.verticalAlign);
    HashDouble(hash, element.fontSize);
    hash.Integer(static_cast<std::uint32_t>(element.fontWeight));
    hash.Flag((element.textDecorations & 1u) != 0);
    hash.Flag((element.textDecorations & 2u) != 0);
    hash.Flag(element.wordWrap);
    hash.Integer(plan.Width);
    hash.Integer(plan.Height);
    hash.Integer(plan.TextColor);
    hash.Integer(plan.OutlineColor);
    hash.Integer(plan.BackgroundColor);
    hash.Flag(plan.GradientEnabled);
    hash.Integer(plan.GradientColor);
    HashDouble(hash, plan.GradientDirection);
    HashDouble(hash, plan.OutlineWidth);
    return hash.Value();
}

// The reader takes a path and returns the decoded text. It is called only for a source that is not
// dynamic, has no timed mode and sets readFromFile, so the others cause no file access.
template <typename ReadFile> TextPlan BuildPlan(const SceneRenderSource& source, double seconds, ReadFile&& readFile)
{
    TextPlan plan;
    const bool dynamic = Kind(source) == GeneratedSourceKind::DynamicText;

    std::wstring text;
    if (dynamic)
    {
        // A dynamic text ignores textType, the file settings and the chat log settings.
        text = Settings::Text(source, L"text", L"");
    }
    else
    {
        RenderTextMode mode = RenderTextMode::PlainText;
        Core::Text::TryParseRenderTextMode(TextTypeSetting(source), mode);
        // A timed mode wins over both the file and the fixed text.
        if (mode != RenderTextMode::PlainText)
        {
            text = TimedText(source, mode, seconds);
        }
        else if (Settings::Boolean(source, L"readFromFile", false))
        {
            text = readFile(SettingPath(Settings::Text(source, L"filePath", L"")));
        }
        else
        {
            text = Settings::Text(source, L"text", L"");
        }
        // The line count is tested for 0 before it goes through Dimension, which would raise 0 to
        // 1 and leave a single line. Negative counts do end up as 1.
        if (Settings::Boolean(source, L"chatlog", false))
        {
            // 0 keeps every line.
            const std::int64_t lines = Settings::Int64(source, L"chatlogLines", 6) == 0
                                           ? 0
                                           : Settings::Dimension(source, L"chatlogLines", 6);
            if (lines != 0)
            {
                text = KeepLastLines(text, static_cast<std::size_t>(lines));
            }
        }
    }
    // The case changes before the characters are stacked, because start case needs whole words and
    // stacking puts each letter on a line of its own.
    text = Transformed(std::move(text), Settings::Text(source, L"textTransform", L"None"));
    if (Settings::Boolean(source, L"verticalText", false))
    {
        text = Vertical(text);
    }

    MotionDesignerRenderElement& element = plan.Element;
    element.id = source.id;
    element.elementKind = L"GeneratedText";
    element.kind = 4;
    element.text = std::move(text);
    element.fontFamily = Settings::Text(source, L"fontFamily", L"Arial");
    element.fontSize = std::max(Settings::Double(source, L"fontSize", 34.0), 1.0);
    element.fontWeight = FontWeight(Settings::Text(source, L"fontWeight", L"Normal"));
    element.fontStyle = Settings::Text(source, L"fontStyle", L"Normal");
    // Bit 1 is underline and bit 2 is strikeout; ContentHashOf reads them back by the same values.
    element.textDecorations = static_cast<std::uint16_t>((Settings::Boolean(source, L"fontUnderline", false) ? 1u : 0u) |
                                                         (Settings::Boolean(source, L"fontStrikeout", false) ? 2u : 0u));
    // Each wrap setting counts in one case only: customTextExtentsWrap with custom extents, wrap
    // without them. Both default to on.
    const bool customExtents = Settings::Boolean(source, L"customTextExtentsEnabled", false);
    element.wordWrap = customExtents ? Settings::Boolean(source, L"customTextExtentsWrap", true)
                                     : Settings::Boolean(source, L"wrap", true);
    element.clearFillPlaceholder = false; // a transparent text colour stays transparent
    element.horizontalAlign = Settings::Text(source, L"horizontalAlignment", L"Left");
    element.verticalAlign = Settings::Text(source, L"verticalAlignment", L"Top");

    // The opacity is folded into the packed colour here: opaque white at 50 percent has alpha
    // 127.5, rounded to 128, and becomes FFFFFF80. The fill colour is taken from the result, so
    // the opacity must not be applied again later.
    plan.TextColor = Settings::RgbaWithAlphaPercent(Settings::Rgba(source, L"textColor", 0xFFFFFFFFu),
                                                    Settings::Double(source, L"opacity", 100.0));
    element.fillColor = ColorOf(plan.TextColor);
    plan.OutlineColor = Settings::RgbaWithAlphaPercent(Settings::Rgba(source, L"outlineColor", 0xFFFFFFFFu),
                                                       Settings::Double(source, L"outlineOpacity", 100.0));
    const double outlineSize = Settings::Double(source, L"outlineSize", 2.0);
    // An outline of size 0 or less adds no stroke even when it is enabled.
    if (Settings::Boolean(source, L"outlineEnabled", false) && outlineSize > 0.0)
    {
        plan.OutlineWidth = outlineSize;
        MotionDesignerRenderTextStroke stroke;
        stroke.color = ColorOf(plan.OutlineColor);
        stroke.width = outlineSize;
        element.textStrokes.push_back(std::move(stroke));
    }
    // The default is black at 0 percent, so no background shows until backgroundOpacity is raised.
    plan.BackgroundColor = Settings::RgbaWithAlphaPercent(Settings::Rgba(source, L"backgroundColor", 0x000000FFu),
                                                          Settings::Double(source, L"backgroundOpacity", 0.0));
    plan.GradientEnabled = Settings::Boolean(source, L"gradientEnabled", false);
    plan.GradientColor = Settings::RgbaWithAlphaPercent(Settings::Rgba(source, L"gradientColor", 0xFFFFFFFFu),
                                                        Settings::Double(source, L"gradientOpacity", 100.0));
    plan.GradientDirection = Settings::Double(source, L"gradientDirection", 90.0);

    if (dynamic)
    {
        // The dynamic box of the source's aspect ratio, at least 320 wide.
        const DynamicBoxPlan box = BuildDynamicBoxPlan(source, 320, 0);
        // A dynamic source has fixed extents whatever customTextExtentsEnabled says; that setting
        // still decides which wrap setting was read above.
        plan.CustomExtents = true;
        plan.Width = box.Width;
        plan.Height = box.Height;
    }
    else if (customExtents)
    {
        plan.CustomExtents = true;
        const double width = Settings::Double(source, L"width", 1920.0);
        const double height = Settings::Double(source, L"height", 240.0);
        // The plain width and height stand in for missing custom ones: with width 800 and no
        // customWidth the canvas is 800 wide, and with neither it is 1920.
        plan.Width = CanvasSide(Settings::Double(source, L"customWidth", width), 1920.0);
        plan.Height = CanvasSide(Settings::Double(source, L"customHeight", height), 240.0);
    }
    // Has to stay last, since the hash reads the text, colours and size set above.
    plan.ContentHash = ContentHashOf(source, plan);
    return plan;
}

} // namespace

// The byte order mark decides the encoding: FF FE means little-endian UTF-16, and everything else
// is read as UTF-8. Bytes that are not valid UTF-8 give an empty text.
std::wstring DecodeTextFileBytes(std::string_view bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    {
        // Fewer than four bytes hold no complete unit after the mark.
        return bytes.size() < 4 ? std::wstring{} : DecodeUtf16LittleEndian(bytes.substr(2));
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
    {
        // The mark is removed so that it does not become an invisible first character.
        bytes.remove_prefix(3);
    }
    return DecodeUtf8(bytes).value_or(std::wstring{});
}

// Opens and decodes the file again on each call when the source reads its text from one.
TextPlan BuildTextPlan(const SceneRenderSource& source, double seconds)
{
    return BuildPlan(source, seconds, [](const std::filesystem::path& path) {
        return path.empty() ? std::wstring{} : DecodeTextFileBytes(ReadFileBytes(path));
    });
}

TextPlan BuildTextPlan(const SceneRenderSource& source, double seconds, FileSnapshotCache& files)
{
    return BuildPlan(source, seconds, [&files](const std::filesystem::path& path) {
        if (path.empty())
        {
            return std::wstring{};
        }
        // Read again only when the file's snapshot changed.
        const std::shared_ptr<const std::wstring> text = files.Derive<std::wstring>(
            "text-file", {path}, [&path](const std::vector<std::shared_ptr<const FileSnapshot>>& snapshots) {
                return snapshots.front()->Kind == FileSnapshotKind::RegularFile
                           ? DecodeTextFileBytes(ReadFileBytes(path))
                           : std::wstring{};
            });
        // Returns a copy, so the case change and stacking in BuildPlan leave the cached text
        // alone.
        return *text;
    });
}

// Describes a gradient of two stops, from the text colour to the gradient colour. GradientEnabled
// is not looked at, so the caller decides whether to use the result.
GeneratedShaderConstants BuildTextGradientConstants(const TextPlan& plan, std::uint32_t width, std::uint32_t height)
{
    GeneratedShaderConstants constants;
    constants.Width = width;
    constants.Height = height;
    constants.OutputWidth = static_cast<float>(width);
    constants.OutputHeight = static_cast<float>(height);
    constants.GradientType = 0;
    // fmod keeps the sign, so a negative angle needs a full turn added: -90 becomes 270, and 450
    // becomes 90. An angle that is not finite counts as 90, the default of the setting.
    double degrees = std::isfinite(plan.GradientDirection) ? std::fmod(plan.GradientDirection, 360.0) : 90.0;
    if (degrees < 0.0)
    {
        degrees += 360.0;
    }
    constants.AngleRadians = static_cast<float>(degrees * std::numbers::pi / 180.0);
    constants.CenterX = constants.CenterY = constants.RadiusX = constants.RadiusY = 0.5f;
    constants.Smoothness = 1.0f;
    constants.StopCount = 2.0f;
    // Both stop colours already contain their opacity, so the gradient can fade as well as change
    // hue.
    const MotionDesignerColor& fill = plan.Element.fillColor;
    const float first[4] = {static_cast<float>(fill.red), static_cast<float>(fill.green), static_cast<float>(fill.blue),
                            static_cast<float>(fill.alpha)};
    std::copy(std::begin(first), std::end(first), constants.StopColors[0]);
    const MotionDesignerColor second = ColorOf(plan.GradientColor);
    const float last[4] = {static_cast<float>(second.red), static_cast<float>(second.green),
                           static_cast<float>(second.blue), static_cast<float>(second.alpha)};
    std::copy(std::begin(last), std::end(last), constants.StopColors[1]);
    // The stops sit at the two ends of the gradient; only the first component of each offset is
    // set.
    constants.StopOffsets[0][0] = 0.0f;
    constants.StopOffsets[1][0] = 1.0f;
    return constants;
}

} // namespace Orvex::Native::Graphics::GeneratedSources
