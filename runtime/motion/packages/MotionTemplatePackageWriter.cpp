/*
 * Turns a document snapshot into a package: a ZIP with a manifest, a project document, a preview
 * and the images the document uses. CollectDocumentImageAssets runs first, because it loads the
 * images and fills the map from original path to entry name that BuildProjectJson needs to rewrite
 * paths. The JSON is put together as text in a fixed layout, since the readers search it by key.
 * BuildDocumentPackage keeps the whole archive in memory, and WriteDocumentPackage hands the
 * finished bytes to WriteAtomicBytes, which writes a temporary file and then swaps it in.
 */
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/packages/MotionZipArchive.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"
#include "runtime/motion/vocabulary/MotionAuthoringRenderSettings.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>

namespace Orvex::Native::Motion::Packages
{
namespace
{

using Key = MotionTemplateElementPropertyKey;
using EffectKey = MotionTemplateEffectPropertyKey;

// Tied to the ZIP entry limit, so a file from disk that passes the size check is not too large for
// an entry.
constexpr std::uint64_t kLargestAssetBytes = kMotionZipEntryByteLimit;

bool IsAsciiLetterOrDigit(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// ASCII is decided here without a table; other characters go to the code point lookup. Letters
// such as é therefore count as letters in template ids and file extensions.
bool IsLetterOrDigit(wchar_t c)
{
    return c < 0x80 ? IsAsciiLetterOrDigit(c) : Core::Text::IsLetterOrDigitCodePoint(c);
}

std::string Decimal(std::uint64_t value)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so 24 characters always
    // suffice and the conversion needs no error check. No terminator is written, which is why the
    // string is built from the end pointer.
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, written.ptr);
}

std::string Number(double value)
{
    return WideToUtf8Lossless(MotionTemplateInvariantNumber(value));
}

// Adds the surrounding quotes that JsonEscape leaves out. Texts that come from the document go
// through here; keys and fixed literals are written as they are.
std::string Quoted(std::wstring_view text)
{
    return "\"" + JsonEscape(text) + "\"";
}

const char* Boolean(bool value)
{
    return value ? "true" : "false";
}

// One "  "Key": value" line of the fixed layout.
void Line(std::string& out, std::string_view indent, std::string_view key, std::string_view value, bool comma = true)
{
    out.append(indent).append("\"").append(key).append("\": ").append(value);
    // JSON allows no comma after the last member, so the caller passes false for the line that
    // closes an object.
    out.append(comma ? ",\n" : "\n");
}

// Appends `"Key": value` members of one record object.
class Members
{
public:
    // The opening brace is written at once, but nothing writes the closing one on destruction, so
    // Close must be called exactly once. The string is held by reference and must outlive this
    // object. Values are inserted as finished JSON: quoting is the caller's job.
    explicit Members(std::string& out) : out(out) { out.push_back('{'); }
    Members& Add(std::string_view key, std::string_view value)
    {
        if (!first)
        {
            out.append(", ");
        }
        first = false;
        out.append("\"").append(key).append("\": ").append(value);
        return *this;
    }
    void Close() { out.push_back('}'); }

private:
    std::string& out;
    bool first = true;
};

// Text the map does not hold, such as an empty path, comes back unchanged.
std::wstring Rewritten(const std::wstring& text, const PackageAssetPathMap& assetPaths)
{
    const auto found = assetPaths.find(text);
    return found != assetPaths.end() ? found->second : text;
}

// Accepts the kind in any letter case and with or without the space: "Image Sequence" and
// "imagesequence" both match. Only for these kinds is the default value treated as a path that may
// need rewriting.
bool DataFieldHoldsImage(std::wstring_view kind)
{
    const std::wstring normalized = TrimLower(kind);
    return normalized == L"image" || normalized == L"imagesequence" || normalized == L"image sequence";
}

// Writes one node as a single line. The paths in its image properties are replaced by entry names,
// so the stored document points into the package and not at the user's disk.
std::string ElementLine(const MotionTemplateDocumentNodeRecord& node, const PackageAssetPathMap& assetPaths)
{
    std::string out;
    Members m(out);
    const char* kind = node.Kind == MotionTemplateDocumentNodeKind::Layer   ? "Layer"
                       : node.Kind == MotionTemplateDocumentNodeKind::Group ? "Group"
                                                                            : "Element";
    m.Add("Id", Quoted(node.Id))
        .Add("ParentId", Quoted(node.ParentId))
        .Add("Name", Quoted(node.Name))
        .Add("Kind", Quoted(Utf8ToWideLossless(kind)))
        .Add("ElementKind", Quoted(node.ElementKind))
        .Add("ZIndex", Decimal(node.ZIndex))
        .Add("Visible", Boolean(node.Visible))
        .Add("Locked", Boolean(node.Locked))
        .Add("X", Number(node.X))
        .Add("Y", Number(node.Y))
        .Add("Width", Number(node.Width))
        .Add("Height", Number(node.Height))
        .Add("RotationDegrees", Number(node.RotationDegrees))
        .Add("DataFieldId", Quoted(node.DataFieldId));
    // Built in a string of its own and added to the node as one value. Writing it straight into
    // the node's text would mix the two Members objects and their commas.
    std::string properties = "[";
    for (std::size_t i = 0; i < node.Properties.size(); ++i)
    {
        const MotionTemplateElementPropertyRecord& property = node.Properties[i];
        // These two keys are also the ones CollectDocumentImageAssets gathers from nodes. A new
        // property that holds a path has to be added in both places, or the package would keep the
        // outside path.
        const bool rewrite = property.Key == Key::ImagePath || property.Key == Key::QrLogoPath;
        if (i != 0)
        {
            properties.append(", ");
        }
        Members p(properties);
        // Text, Number and Boolean are all written whatever the value kind is, so no stored value
        // is lost when the kind selects another one.
        p.Add("Key", Quoted(ElementPropertyKeyName(property.Key)))
            .Add("ValueKind", Decimal(property.ValueKind))
            .Add("Text", Quoted(rewrite ? Rewritten(property.Text, assetPaths) : property.Text))
            .Add("Number", Number(property.Number))
            .Add("Boolean", Boolean(property.Boolean));
        p.Close();
    }
    properties.push_back(']');
    m.Add("Properties", properties);
    m.Close();
    return out;
}

// Works like ElementLine, but an effect property has only a key and a text, and the shape mask is
// the only path to rewrite.
std::string EffectLine(const MotionTemplateDocumentEffectRecord& effect, const PackageAssetPathMap& assetPaths)
{
    std::string out;
    Members m(out);
    m.Add("Id", Quoted(effect.Id))
        .Add("NodeId", Quoted(effect.NodeId))
        .Add("Name", Quoted(effect.Name))
        .Add("Kind", Quoted(effect.Kind))
        .Add("Order", Decimal(effect.Order))
        .Add("Enabled", Boolean(effect.Enabled));
    std::string properties = "[";
    for (std::size_t i = 0; i < effect.Properties.size(); ++i)
    {
        const MotionTemplateEffectPropertyRecord& property = effect.Properties[i];
        if (i != 0)
        {
            properties.append(", ");
        }
        Members p(properties);
        p.Add("Key", Quoted(EffectPropertyKeyName(property.Key)))
            .Add("Text", Quoted(property.Key == EffectKey::ShapeMaskPath ? Rewritten(property.Text, assetPaths)
                                                                         : property.Text));
        p.Close();
    }
    properties.push_back(']');
    m.Add("Properties", properties);
    m.Close();
    return out;
}

// An image default is rewritten when its path is among the collected assets; otherwise it is
// stored as it stands.
std::string DataFieldLine(const MotionTemplateDocumentDataFieldRecord& field, const PackageAssetPathMap& assetPaths)
{
    std::string out;
    Members m(out);
    m.Add("Id", Quoted(field.Id))
        .Add("Key", Quoted(field.Key))
        .Add("Name", Quoted(field.Name))
        .Add("Kind", Quoted(field.Kind))
        .Add("DefaultValue",
             Quoted(DataFieldHoldsImage(field.Kind) ? Rewritten(field.DefaultValue, assetPaths) : field.DefaultValue))
        .Add("SourceName", Quoted(field.SourceName))
        .Add("Order", Decimal(field.Order))
        .Add("RuntimeVisible", Boolean(field.RuntimeVisible))
        .Add("Exposed", Boolean(field.Exposed));
    m.Close();
    return out;
}

// The prefix keeps the two frames apart within one flat object: "Start" gives StartX to
// StartOpacity and "End" gives EndX to EndOpacity. A reader that searches by key could not tell
// two nested objects with equal names apart.
void AddKeyframe(Members& m, const char* prefix, const MotionTemplateAnimationKeyframeRecord& frame)
{
    const std::string p(prefix);
    m.Add(p + "X", Number(frame.X))
        .Add(p + "Y", Number(frame.Y))
        .Add(p + "Width", Number(frame.Width))
        .Add(p + "Height", Number(frame.Height))
        .Add(p + "RotationDegrees", Number(frame.RotationDegrees))
        .Add(p + "Opacity", Number(frame.Opacity));
}

// Both frame flags are always written, but the six values of a frame follow only when its flag is
// set. Parameters is left out altogether when the animation has no overrides.
std::string AnimationLine(const MotionTemplateDocumentAnimationRecord& animation)
{
    std::string out;
    Members m(out);
    m.Add("Id", Quoted(animation.Id))
        .Add("TargetNodeId", Quoted(animation.TargetNodeId))
        .Add("Storyboard", Quoted(animation.Storyboard))
        .Add("PresetId", Quoted(animation.PresetId))
        .Add("DisplayName", Quoted(animation.DisplayName))
        .Add("Direction", Quoted(animation.Direction))
        .Add("Easing", Quoted(animation.Easing))
        .Add("Order", Decimal(animation.Order))
        .Add("DelaySeconds", Number(animation.DelaySeconds))
        .Add("DurationSeconds", Number(animation.DurationSeconds))
        .Add("Speed", Number(animation.Speed))
        .Add("Enabled", Boolean(animation.Enabled))
        .Add("Reverse", Boolean(animation.Reverse))
        .Add("HasStartKeyframe", Boolean(animation.HasStartKeyframe))
        .Add("HasEndKeyframe", Boolean(animation.HasEndKeyframe));
    if (!animation.Parameters.empty())
    {
        // In the preset's descriptor order; values no descriptor has are dropped.
        std::string parameters = "[";
        bool first = true;
        const auto [descriptors, count] = MotionAnimationParameters(animation.PresetId);
        for (std::size_t d = 0; d < count; ++d)
        {
            // If an override occurs twice for one key, the first in the list is the one stored.
            const auto value = std::find_if(animation.Parameters.begin(), animation.Parameters.end(),
                                            [&](const MotionAnimationParameterOverride& item)
                                            { return item.Key == descriptors[d].Key; });
            if (value == animation.Parameters.end())
            {
                continue;
            }
            // The loop index cannot decide about the comma, because descriptors without an
            // override are skipped. If only the second and third have one, the second must come
            // without a leading comma.
            if (!first)
            {
                parameters.append(", ");
            }
            first = false;
            Members p(parameters);
            p.Add("Key", Quoted(descriptors[d].Name)).Add("Value", Number(value->Value));
            p.Close();
        }
        parameters.push_back(']');
        m.Add("Parameters", parameters);
    }
    if (animation.HasStartKeyframe)
    {
        AddKeyframe(m, "Start", animation.StartKeyframe);
    }
    if (animation.HasEndKeyframe)
    {
        AddKeyframe(m, "End", animation.EndKeyframe);
    }
    m.Close();
    return out;
}

// Puts each record on its own line through the given writer. The comma flag concerns the text
// after the closing bracket and is false for the last array of the document. An empty list still
// gives a valid, empty array.
template <class Record, class Writer>
void Array(std::string& out, std::string_view key, const std::vector<Record>& records, Writer write, bool comma)
{
    out.append("  \"").append(key).append("\": [\n");
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        out.append("    ").append(write(records[i]));
        out.append(i + 1 < records.size() ? ",\n" : "\n");
    }
    out.append(comma ? "  ],\n" : "  ]\n");
}

// Used for the manifest and the project document alike, so both carry the same keys. Every line
// ends in a comma, so the caller must write at least one more member afterwards. Renaming a key
// here makes the manifest reader see 0 or an empty text for it.
void AppendAuthoringRenderSettingsJson(std::string& out, const MotionTemplateAuthoringRenderSettings& s,
                                       std::string_view indent)
{
    Line(out, indent, "AuthoringOutputWidth", Decimal(s.OutputWidth));
    Line(out, indent, "AuthoringOutputHeight", Decimal(s.OutputHeight));
    Line(out, indent, "AuthoringFrameRateNumerator", Decimal(s.FrameRateNumerator));
    Line(out, indent, "AuthoringFrameRateDenominator", Decimal(s.FrameRateDenominator));
    Line(out, indent, "AuthoringVideoBitrateKbps", Decimal(s.VideoBitrateKbps));
    Line(out, indent, "AuthoringVideoKeyframeIntervalSeconds", Decimal(s.VideoKeyframeIntervalSeconds));
    Line(out, indent, "AuthoringAudioSampleRate", Decimal(s.AudioSampleRate));
    Line(out, indent, "AuthoringAudioChannelCount", Decimal(s.AudioChannelCount));
    Line(out, indent, "AuthoringAudioBitrateKbps", Decimal(s.AudioBitrateKbps));
    Line(out, indent, "AuthoringCodecVideoEncoder", Quoted(s.CodecVideoEncoder));
    Line(out, indent, "AuthoringCodecAudioEncoder", Quoted(s.CodecAudioEncoder));
    Line(out, indent, "AuthoringFrameType", Quoted(s.FrameType));
    Line(out, indent, "AuthoringPixelFormat", Decimal(s.PixelFormat));
    Line(out, indent, "AuthoringColorSpace", Decimal(s.ColorSpace));
    Line(out, indent, "AuthoringColorRange", Decimal(s.ColorRange));
    Line(out, indent, "AuthoringTransferFunction", Decimal(s.TransferFunction));
    Line(out, indent, "AuthoringSdrWhiteLevelNits", Decimal(s.SdrWhiteLevelNits));
    Line(out, indent, "AuthoringHdrNominalPeakLevelNits", Decimal(s.HdrNominalPeakLevelNits));
    Line(out, indent, "AuthoringHdrEnabled", Boolean(s.HdrEnabled));
    Line(out, indent, "AuthoringResizePolicy", Decimal(s.ResizePolicy));
    Line(out, indent, "AuthoringScaleQuality", Decimal(s.ScaleQuality));
}

// Lower-cased ASCII letters: entry lookups ignore their case.
std::string FoldedEntryName(std::string_view name)
{
    std::string folded(name);
    // Only the bytes A to Z change. Bytes of multi-byte UTF-8 characters lie outside that range
    // and stay intact.
    for (char& c : folded)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

// One reference in gathering order; a failure found while listing keeps its place.
struct Gathered
{
    // Empty when the item stands for a failure.
    std::wstring Reference;
    bool Packaged = false;
    std::optional<MotionResult> Failure;
};

// Collects references in the order they are met and keeps each one once. The order matters because
// files from disk are later numbered by it.
class ReferenceList
{
public:
    std::vector<Gathered> Items;

    void Add(std::wstring_view text)
    {
        // Trimming comes before the duplicate test, so the same path with and without spaces
        // around it yields one asset. Blank text is no reference and is dropped silently.
        std::wstring trimmed = TrimWhitespace(text);
        if (trimmed.empty() || !seen.insert(trimmed).second)
        {
            return;
        }
        // Worked out on its own line because the next one moves the text away.
        const bool packaged = Sources::IsPackageAssetReference(trimmed);
        Items.push_back({std::move(trimmed), packaged, std::nullopt});
    }
    // Skips the duplicate test and adds the failure as an item. The reading loop then reports
    // whichever problem comes first in the list, be it this one or an unreadable file before it.
    void Fail(MotionResult failure) { Items.push_back({{}, false, std::move(failure)}); }

private:
    std::set<std::wstring> seen;
};

// Reads the frame count from whichever value the property's kind selects and always returns at
// least 1. For example, 2.5 rounds to 3, while a missing property, a false Boolean and unreadable
// text all end as 1.
std::uint32_t PackagedSequenceFrameCount(const MotionTemplateDocumentNodeRecord& node)
{
    double count = 1.0;
    const auto property = std::find_if(node.Properties.begin(), node.Properties.end(),
                                       [](const auto& p) { return p.Key == Key::ImageSequenceFrameCount; });
    if (property != node.Properties.end())
    {
        if (property->ValueKind == kMotionElementValueBoolean)
        {
            count = property->Boolean ? 1.0 : 0.0;
        }
        else if (property->ValueKind == kMotionElementValueNumber)
        {
            // Infinity and NaN are replaced here because NaN would pass through the clamp and
            // could not be converted to an integer.
            count = std::isfinite(property->Number) ? property->Number : 1.0;
        }
        else
        {
            count = ParseElementPropertyNumber(property->Text).value_or(1.0);
        }
    }
    const double rounded = std::round(count);
    return static_cast<std::uint32_t>(
        std::clamp(rounded, 1.0, static_cast<double>(kMotionImageSequenceLargestFrameCount)));
}

// Adds the frames after the first one, which the caller has already listed. Frames in a package
// are found by computing their names from the count; frames on disk are found by looking for them.
void ListSequenceFrames(const MotionTemplateDocumentNodeRecord& node, const std::wstring& text, ReferenceList& list)
{
    if (Sources::IsPackageAssetReference(text))
    {
        const std::filesystem::path first(Sources::NormalizeAssetReference(text));
        const std::uint32_t count = PackagedSequenceFrameCount(node);
        // A count of 4 gives the steps 1, 2 and 3; a count of 1 adds nothing.
        for (std::uint32_t k = 1; k < count; ++k)
        {
            const std::optional<std::filesystem::path> frame = Sources::MotionImageSequenceFramePath(first, k);
            if (!frame)
            {
                // One frame without a name ends the listing, since the remaining ones would leave
                // a gap in the sequence.
                list.Fail(MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.b8824305a4725c5d"));
                return;
            }
            list.Add(Utf8ToWideLossless(frame->generic_string()));
        }
        return;
    }
    const std::vector<std::filesystem::path> frames = DiscoverMotionImageSequenceFrames(std::filesystem::path(text));
    for (std::size_t i = 1; i < frames.size(); ++i)
    {
        list.Add(frames[i].wstring());
    }
}

// Loads one file whole, or fails and leaves the output untouched. An empty file is no failure
// here; BuildDocumentPackage refuses it later.
MotionResult ReadDiskAsset(const std::wstring& reference, std::vector<std::uint8_t>& bytes)
{
    const std::filesystem::path path(reference);
    // A relative path would depend on the working directory of the process, so only paths with a
    // root are accepted.
    if (!path.has_root_directory())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.7108aef4784cc364");
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || error)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.1c39a0e64014ebd2");
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.e35c87441b088432");
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kLargestAssetBytes)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::UnsupportedContent, L"native.b741b0211ba017e9");
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.669ea76a2018f329");
    }
    std::vector<std::uint8_t> content(static_cast<std::size_t>(size));
    stream.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()));
    const bool complete = stream.gcount() == static_cast<std::streamsize>(content.size());
    // The file must hold exactly the measured number of bytes. Too few mean it shrank or a read
    // failed; one byte more, found by peek, means it grew after its size was taken.
    if (!complete || stream.peek() != std::char_traits<char>::eof())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure,
                                         L"native.669ea76a2018f329.MotionSession.ReadFileBytes");
    }
    bytes = std::move(content);
    return OkMotionResult();
}

} // namespace

// Reports no failure: when the conversion does not succeed, the caller gets whatever the converter
// left in the string.
std::string WideToUtf8Lossless(std::wstring_view text)
{
    std::string out;
    Core::Text::TryWideToUtf8(text, out);
    return out;
}

std::wstring Utf8ToWideLossless(std::string_view text)
{
    std::wstring out;
    Core::Text::TryUtf8ToWide(text, out);
    return out;
}

// Escapes the UTF-8 bytes one at a time. This cannot split a character, because every byte handled
// specially is ASCII and the bytes of longer characters are all 0x80 or above. A quote becomes a
// backslash and a quote, and a backslash is doubled.
std::string JsonEscape(std::wstring_view text)
{
    const std::string utf8 = WideToUtf8Lossless(text);
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8)
    {
        switch (c)
        {
        case '\b':
            out.append("\\b");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        default:
            out.push_back(c);
            break;
        }
    }
    return out;
}

// Needs an exact match of both sides. Every other size, 1920 by 1080 as well as 1280 by 720, gives
// HD, so the result is never empty.
std::wstring_view ResolutionPresetFor(std::uint32_t width, std::uint32_t height)
{
    if (width == 3840 && height == 2160)
    {
        return L"4K";
    }
    if (width == 1080 && height == 1920)
    {
        return L"Vertical";
    }
    if (width == 1080 && height == 1080)
    {
        return L"Square";
    }
    return L"HD";
}

std::wstring SanitizeManifestTemplateId(std::wstring_view templateId)
{
    // Trimming only serves the blank test; the id itself keeps its spaces, which then become
    // hyphens. Thus " a b" turns into "-a-b", and a blank id turns into "motion-template". The
    // result is never empty, which the manifest reader requires.
    std::wstring id = TrimWhitespace(templateId).empty() ? std::wstring(L"motion-template") : std::wstring(templateId);
    for (wchar_t& c : id)
    {
        if (!IsLetterOrDigit(c) && c != L'-' && c != L'_')
        {
            c = L'-';
        }
    }
    return id;
}

// Builds a name from a number and the extension of the source file: 7 and "Photo.JPG" give
// "assets/asset-007.jpg". The rest of the file name is not used, so nothing else from the user's
// path reaches the archive.
std::string AssetEntryName(std::uint32_t number, const std::filesystem::path& sourcePath)
{
    std::wstring extension = sourcePath.filename().extension().wstring();
    // The limit of 12 includes the dot. A missing, longer or oddly spelled extension is replaced
    // by .png; this changes only the name, not the bytes.
    if (extension.empty() || extension.size() > 12)
    {
        extension = L".png";
    }
    else
    {
        extension = Core::Text::LowerCodePoints(extension);
        for (const wchar_t c : extension)
        {
            if (!IsLetterOrDigit(c) && c != L'.')
            {
                extension = L".png";
                break;
            }
        }
    }
    std::string digits = Decimal(number);
    // Pads to three digits, while longer numbers keep their length: 12 becomes 012 and 1234 stays
    // 1234.
    if (digits.size() < 3)
    {
        digits.insert(0, 3 - digits.size(), '0');
    }
    return "assets/asset-" + digits + WideToUtf8Lossless(extension);
}

std::string BuildProjectJson(const MotionTemplateDocumentSnapshot& document, std::wstring_view title,
                             const PackageAssetPathMap& assetPaths)
{
    // Copies are sorted because the snapshot is read-only and its own order must not change.
    std::vector<MotionTemplateDocumentNodeRecord> elements = document.Nodes;
    std::vector<MotionTemplateDocumentEffectRecord> effects = document.Effects;
    std::vector<MotionTemplateDocumentDataFieldRecord> fields = document.DataFields;
    std::vector<MotionTemplateDocumentAnimationRecord> animations = document.Animations;
    // Groups the nodes by parent, then by stacking order, with the name deciding between equal
    // positions. Document order in memory therefore has little influence on the file.
    std::sort(elements.begin(), elements.end(),
              [](const auto& a, const auto& b)
              { return std::tie(a.ParentId, a.ZIndex, a.Name) < std::tie(b.ParentId, b.ZIndex, b.Name); });
    std::sort(effects.begin(), effects.end(),
              [](const auto& a, const auto& b)
              { return std::tie(a.NodeId, a.Order, a.Name) < std::tie(b.NodeId, b.Order, b.Name); });
    std::sort(fields.begin(), fields.end(),
              [](const auto& a, const auto& b) { return std::tie(a.Order, a.Key) < std::tie(b.Order, b.Key); });
    std::sort(animations.begin(), animations.end(),
              [](const auto& a, const auto& b) {
                  return std::tie(a.TargetNodeId, a.Order, a.DisplayName) <
                         std::tie(b.TargetNodeId, b.Order, b.DisplayName);
              });

    // The order of the members matters. Elements have a Width and a Height of their own, and a
    // search by key takes the first hit, so the document's values have to stand before the arrays.
    std::string out = "{\n";
    // Differs from the Format value of the manifest, which has no ".Document" at the end.
    Line(out, "  ", "Format", "\"Orvex.MotionTemplate.Document\"");
    Line(out, "  ", "SchemaVersion", Decimal(kMotionTemplatePackageSchemaVersion));
    Line(out, "  ", "DocumentId", Quoted(document.DocumentId));
    Line(out, "  ", "SourceTemplateId", Quoted(document.SourceTemplateId));
    Line(out, "  ", "WidgetTemplate", Boolean(document.WidgetTemplate));
    Line(out, "  ", "Title", Quoted(title));
    Line(out, "  ", "Width", Decimal(document.Width));
    Line(out, "  ", "Height", Decimal(document.Height));
    AppendAuthoringRenderSettingsJson(out, document.AuthoringRenderSettings, "  ");
    Line(out, "  ", "SelectedNodeId", Quoted(document.SelectedNodeId));
    // An empty selection gives an empty array, so the key is present in every document.
    std::string selection = "[";
    for (std::size_t i = 0; i < document.SelectedNodeIds.size(); ++i)
    {
        selection.append(i == 0 ? "" : ", ").append(Quoted(document.SelectedNodeIds[i]));
    }
    selection.push_back(']');
    Line(out, "  ", "SelectedNodeIds", selection);
    Array(
        out, "Elements", elements, [&](const auto& r) { return ElementLine(r, assetPaths); }, true);
    Array(
        out, "Effects", effects, [&](const auto& r) { return EffectLine(r, assetPaths); }, true);
    Array(
        out, "DataFields", fields, [&](const auto& r) { return DataFieldLine(r, assetPaths); }, true);
    // The last member, hence no comma. Animations need no path map because they hold no asset
    // paths.
    Array(
        out, "Animations", animations, [](const auto& r) { return AnimationLine(r); }, false);
    out.append("}\n");
    return out;
}

// Writes the small file the catalog is built from. The package reader demands every key here, and
// it refuses the package if Width or Height is 0 or if the name is empty.
std::string BuildManifestJson(const MotionTemplateDocumentSnapshot& document, std::wstring_view title,
                              std::wstring_view templateId, std::uint32_t assetCount)
{
    std::string out = "{\n";
    Line(out, "  ", "Format", "\"Orvex.MotionTemplate\"");
    Line(out, "  ", "SchemaVersion", Decimal(kMotionTemplatePackageSchemaVersion));
    Line(out, "  ", "TemplateId", Quoted(SanitizeManifestTemplateId(templateId)));
    Line(out, "  ", "Name", Quoted(title));
    Line(out, "  ", "Width", Decimal(document.Width));
    Line(out, "  ", "Height", Decimal(document.Height));
    Line(out, "  ", "ResolutionPreset", Quoted(ResolutionPresetFor(document.Width, document.Height)));
    // The reader looks up the preview under the name given here, so it has to match the entry name
    // used in BuildDocumentPackage.
    Line(out, "  ", "Preview", "\"preview.png\"");
    AppendAuthoringRenderSettingsJson(out, document.AuthoringRenderSettings, "  ");
    // The last member, which also supplies the line that must follow the render settings.
    Line(out, "  ", "AssetCount", Decimal(assetCount), false);
    out.append("}\n");
    return out;
}

// Works in two passes: first it lists all references, then it loads each one and gives it an entry
// name. After a failure the outputs may hold the assets loaded so far and must not be used.
MotionResult CollectDocumentImageAssets(const MotionTemplateDocumentSnapshot& document,
                                        std::vector<PackageAssetRecord>& assets, PackageAssetPathMap& assetPaths)
{
    assets.clear();
    assetPaths.clear();

    // Effects are listed before nodes, so their masks from disk get the lower numbers.
    ReferenceList list;
    for (const MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        for (const MotionTemplateEffectPropertyRecord& property : effect.Properties)
        {
            if (property.Key == EffectKey::ShapeMaskPath)
            {
                list.Add(property.Text);
            }
        }
    }
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.Kind != MotionTemplateDocumentNodeKind::Element)
        {
            continue;
        }
        const std::wstring kind = NormalizeMotionTemplateElementKind(node.ElementKind);
        for (const MotionTemplateElementPropertyRecord& property : node.Properties)
        {
            // The key counts only for a matching element kind. A logo or image path left on an
            // element of another kind is not packed.
            if (property.Key == Key::QrLogoPath && MotionTemplateElementKindIsQrCode(kind))
            {
                list.Add(property.Text);
            }
            else if (property.Key == Key::ImagePath && MotionTemplateElementKindIsImageLike(kind))
            {
                // For an image sequence this is the first frame; ListSequenceFrames adds only
                // those after it.
                list.Add(property.Text);
                const std::wstring trimmed = TrimWhitespace(property.Text);
                if (kind == L"Image Sequence" && !trimmed.empty())
                {
                    ListSequenceFrames(node, trimmed, list);
                }
            }
        }
    }

    // Names kept from the source package are reserved before files from disk are
    // numbered, so no two entries ever share a name.
    std::set<std::string> taken;
    for (const Gathered& item : list.Items)
    {
        if (item.Packaged)
        {
            taken.insert(FoldedEntryName(WideToUtf8Lossless(Sources::NormalizeAssetReference(item.Reference))));
        }
    }

    // Opened at the first packaged reference and reused for the rest, so a document with files
    // from disk alone never needs a source package.
    std::optional<MotionZipReader> package;
    std::uint32_t counter = 1;
    for (const Gathered& item : list.Items)
    {
        if (item.Failure)
        {
            return *item.Failure;
        }
        PackageAssetRecord record;
        record.Reference = item.Reference;
        if (item.Packaged)
        {
            record.EntryWideName = Sources::NormalizeAssetReference(item.Reference);
            record.EntryName = WideToUtf8Lossless(record.EntryWideName);
            // A packaged reference has no meaning without the package it came from, so the build
            // stops here.
            if (document.PackagePath.empty())
            {
                return MakeLocalizedMotionResult(MotionErrorCode::CorruptData, L"native.db86ccc0de255c0b");
            }
            if (!package)
            {
                package.emplace();
                if (!package->Open(std::filesystem::path(document.PackagePath)))
                {
                    package.reset();
                    return MakeLocalizedMotionResult(MotionErrorCode::CorruptData, L"native.d25273183f557582");
                }
            }
            const MotionResult read = ReadZipEntryBytes(*package, record.EntryName, record.Bytes);
            if (read.Failed())
            {
                return read;
            }
        }
        else
        {
            const MotionResult read = ReadDiskAsset(item.Reference, record.Bytes);
            if (read.Failed())
            {
                return read;
            }
            std::string name = AssetEntryName(counter++, std::filesystem::path(item.Reference));
            // A kept name pushes the number on: if "assets/asset-001.png" is taken, the first PNG
            // from disk becomes asset-002.png and the next file starts at 003. Names are compared
            // in folded form because lookups ignore ASCII case.
            while (taken.count(FoldedEntryName(name)) != 0)
            {
                name = AssetEntryName(counter++, std::filesystem::path(item.Reference));
            }
            taken.insert(FoldedEntryName(name));
            record.EntryName = name;
            record.EntryWideName = Utf8ToWideLossless(name);
        }
        // The key is the trimmed reference and occurs once, as the list holds no duplicates. This
        // has to happen before the record is moved into the list.
        assetPaths.emplace(record.Reference, record.EntryWideName);
        assets.push_back(std::move(record));
    }
    return OkMotionResult();
}

// Separates an entry that is missing from one that cannot be read by the message alone; both have
// the CorruptData code.
MotionResult ReadZipEntryBytes(const MotionZipReader& archive, std::string_view name, std::vector<std::uint8_t>& bytes)
{
    const std::optional<std::uint64_t> index = archive.Locate(name);
    if (!index)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::CorruptData, L"native.c21c9f27a10142ef");
    }
    if (archive.Read(*index, bytes) != MotionZipReader::ReadOutcome::Ok)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::CorruptData, L"native.6152d8412d1725ac");
    }
    return OkMotionResult();
}

// The target is not touched until the archive is complete, so a failed build leaves an existing
// package as it was. This also allows saving over the document's own source package, whose assets
// have been read by then.
MotionResult WriteDocumentPackage(const std::filesystem::path& target, const MotionTemplateDocumentSnapshot& document,
                                  std::wstring_view title, std::wstring_view templateId,
                                  const std::vector<std::uint8_t>& previewPng)
{
    std::vector<std::uint8_t> archive;
    if (const MotionResult built = BuildDocumentPackage(document, title, templateId, previewPng, archive);
        built.Failed())
    {
        return built;
    }
    return WriteAtomicBytes(target, archive);
}

MotionResult BuildDocumentPackage(const MotionTemplateDocumentSnapshot& document, std::wstring_view title,
                                  std::wstring_view templateId, const std::vector<std::uint8_t>& previewPng,
                                  std::vector<std::uint8_t>& archive)
{
    // Clearing first means that a failure before the ZIP step leaves an empty archive, not the
    // bytes of an earlier call.
    archive.clear();
    // The package reader applies the same check, so settings it would refuse are stopped before
    // anything is written.
    const MotionResult settings = ValidateAuthoringRenderSettings(document.AuthoringRenderSettings);
    if (settings.Failed())
    {
        return settings;
    }
    if (previewPng.empty())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::CorruptData, L"native.MotionSession.687f8abf1b8d");
    }
    std::vector<PackageAssetRecord> assets;
    PackageAssetPathMap assetPaths;
    const MotionResult collected = CollectDocumentImageAssets(document, assets, assetPaths);
    if (collected.Failed())
    {
        return collected;
    }
    // An asset without a name or without bytes fails the whole build, which is where an empty
    // image file from disk ends up.
    for (const PackageAssetRecord& asset : assets)
    {
        if (asset.EntryName.empty() || asset.Bytes.empty())
        {
            return MakeLocalizedMotionResult(MotionErrorCode::CorruptData, L"native.00d5af918eebf657");
        }
    }
    // The count covers only the collected assets and leaves out the manifest, project and preview
    // entries.
    const std::string manifestText =
        BuildManifestJson(document, title, templateId, static_cast<std::uint32_t>(assets.size()));
    const std::string projectText = BuildProjectJson(document, title, assetPaths);
    const std::vector<std::uint8_t> manifest(manifestText.begin(), manifestText.end());
    const std::vector<std::uint8_t> project(projectText.begin(), projectText.end());

    // The entries hold pointers, not copies. The two JSON vectors, the preview and the asset list
    // must stay alive and unchanged until the archive has been built. The three fixed entries come
    // first, and the error handling below depends on that.
    std::vector<MotionZipEntry> entries{{std::string(kManifestEntryName), &manifest},
                                        {std::string(kProjectEntryName), &project},
                                        {std::string(kPreviewEntryName), &previewPng}};
    for (const PackageAssetRecord& asset : assets)
    {
        entries.push_back({asset.EntryName, &asset.Bytes});
    }
    std::size_t failedEntry = 0;
    switch (BuildMotionZipArchive(entries, archive, failedEntry))
    {
    case MotionZipWriteFailure::None:
        break;
    case MotionZipWriteFailure::Start:
        return MotionFailure(MotionErrorCode::CorruptData, L"Motion template ZIP writer could not be initialized.");
    case MotionZipWriteFailure::Entry:
        // Indexes 0 to 2 are the manifest, the project and the preview; from 3 on the failed entry
        // is an asset and gets a message of its own.
        return failedEntry < 3
                   ? MotionFailure(MotionErrorCode::CorruptData, L"Motion template ZIP entries could not be written.")
                   : MakeLocalizedMotionResult(MotionErrorCode::CorruptData, L"native.f5966d3088c34dc3");
    case MotionZipWriteFailure::Finish:
        return MotionFailure(MotionErrorCode::CorruptData, L"Motion template ZIP archive could not be finalized.");
    }
    return OkMotionResult();
}

// Makes a name no other writer is using: the process id separates processes, and the counter
// separates calls within one.
std::filesystem::path WriterTemporaryPath(const std::filesystem::path& target)
{
    static std::atomic<std::uint64_t> counter{0};
    std::filesystem::path temporary = target;
    // Appends to the file name itself and does not add a path part, so the temporary file lies in
    // the target's folder. A rename can only be atomic within one file system.
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" +
                 std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())) + "-" +
                 std::to_string(counter.fetch_add(1, std::memory_order_relaxed) + 1);
    return temporary;
}

// Readers of the target see either the old content or the new, since the bytes go to a temporary
// file that replaces the target in one step.
MotionResult WriteAtomicBytes(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes)
{
    if (target.empty())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.028ee143a5ba22cc");
    }
    std::error_code error;
    // A bare file name has no parent, and there is no folder to create for it. A folder that
    // already exists is not an error.
    if (target.has_parent_path())
    {
        std::filesystem::create_directories(target.parent_path(), error);
        if (error)
        {
            return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.7c5e4825520e3ac2");
        }
    }
    const std::filesystem::path temporary = WriterTemporaryPath(target);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.beda33e3f0c01882");
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed by hand so that buffered bytes are flushed before the test below. The destructor
        // would also close the file, but an error at that point would go unnoticed.
        out.close();
        if (!out)
        {
            // The error code overload keeps a failed removal from throwing; its outcome is
            // ignored, as the write failure is what the caller must hear about.
            std::filesystem::remove(temporary, error);
            return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.410001c8045d69e3");
        }
    }
    if (!Platform::Foundation::ReplaceFileAtomically(temporary, target).succeeded)
    {
        // The target has not been replaced, so only the temporary file needs to be cleared away.
        std::filesystem::remove(temporary, error);
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.2121b5ac889e0e67");
    }
    return OkMotionResult();
}

} // namespace Orvex::Native::Motion::Packages
