/*
 * Turns one package file into a catalog record and stops at the first check that fails.
 * ReadPackage tests the file itself, opens the ZIP, scans the manifest, looks up the project and
 * preview entries, and fills the record only after the last check has passed. Manifest values come
 * from small text scans that go through FindFieldValue, which searches for a quoted key instead of
 * parsing JSON. The scans read views into byte vectors that ReadPackage owns, and they keep no
 * state between calls.
 */
#include "runtime/motion/packages/MotionTemplatePackageReader.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/motion/packages/MotionPackageJsonScan.h"
#include "runtime/motion/packages/MotionProjectDocumentScanner.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/packages/MotionZipArchive.h"
#include "runtime/motion/vocabulary/MotionAuthoringRenderSettings.h"

#include <unistd.h>

#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace Orvex::Native::Motion::Templates
{
namespace
{

using Packages::MotionZipReader;

// Takes vertical tab and form feed as well as JSON's own four space characters, and does not
// depend on the locale.
bool IsJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The position of the value after the first occurrence of "key" anywhere in the text
// and the next colon; the readers rely on the writer's fixed layout, not on JSON.
std::optional<std::size_t> FindFieldValue(std::string_view text, std::string_view key)
{
    // The quotes are part of the search, so "Width" does not match inside "AuthoringOutputWidth".
    const std::string needle = "\"" + std::string(key) + "\"";
    const std::size_t found = text.find(needle);
    // The second test covers a key that ends the text: no colon can follow it, so the field counts
    // as absent.
    if (found == std::string_view::npos || found + needle.size() >= text.size())
    {
        return std::nullopt;
    }
    const std::size_t colon = text.find(':', found + needle.size());
    if (colon == std::string_view::npos)
    {
        return std::nullopt;
    }
    std::size_t position = colon + 1;
    while (position < text.size() && IsJsonSpace(text[position]))
    {
        ++position;
    }
    // A returned position is always inside the text. Callers rely on this when they index the text
    // with it directly.
    if (position >= text.size())
    {
        return std::nullopt;
    }
    return position;
}

// Absent when the key is missing or no string can be read at its value. The outcome of the wide
// conversion is not checked, so bytes that do not decode still give a present value; ReadPackage
// therefore tests the texts it needs for being empty too.
std::optional<std::wstring> ExtractString(std::string_view text, std::string_view key)
{
    const std::optional<std::size_t> start = FindFieldValue(text, key);
    if (!start)
    {
        return std::nullopt;
    }
    const std::optional<std::string> bytes = Packages::ReadJsonString(text, *start);
    if (!bytes)
    {
        return std::nullopt;
    }
    std::wstring wide;
    Core::Text::TryUtf8ToWide(*bytes, wide);
    return wide;
}

std::optional<std::uint32_t> ExtractUInt32(std::string_view text, std::string_view key)
{
    const std::optional<std::size_t> start = FindFieldValue(text, key);
    if (!start)
    {
        return std::nullopt;
    }
    return Packages::ReadDecimalUInt32(text, *start);
}

// Gives 0 for a missing key and for a value that is not an array, so a caller cannot tell these
// from an empty array.
std::uint32_t CountTopLevelObjectsInArray(std::string_view text, std::string_view key)
{
    const std::optional<std::size_t> start = FindFieldValue(text, key);
    if (!start || text[*start] != '[')
    {
        return 0;
    }
    std::uint32_t count = 0;
    // Only the first callback counts; the second has nothing to do here.
    Packages::WalkTopLevelArrayObjects(
        text, *start, [&](std::size_t) { ++count; }, [](std::size_t) {});
    return count;
}

// The keys must match those that AppendAuthoringRenderSettingsJson writes. A missing or unreadable
// number becomes 0 and a missing text becomes empty, so this step cannot fail;
// AuthoringRenderSettingsValid decides afterwards whether the result is usable.
MotionTemplateAuthoringRenderSettings ExtractAuthoringRenderSettings(std::string_view text)
{
    const auto number = [&](std::string_view key) { return ExtractUInt32(text, key).value_or(0); };
    const auto string = [&](std::string_view key) { return ExtractString(text, key).value_or(std::wstring()); };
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
    const std::optional<std::size_t> hdr = FindFieldValue(text, "AuthoringHdrEnabled");
    // Compares just the four characters at the value, so a missing key or any other value means
    // false. The position is inside the text, which keeps substr from throwing.
    s.HdrEnabled = hdr && text.substr(*hdr, 4) == "true";
    s.ResizePolicy = number("AuthoringResizePolicy");
    s.ScaleQuality = number("AuthoringScaleQuality");
    return s;
}

// Judged by the same rule the writer and the document reader apply, so every package
// the writer accepts is catalogued (a frame type in other letter case included).
bool AuthoringRenderSettingsValid(const MotionTemplateAuthoringRenderSettings& settings)
{
    return !ValidateAuthoringRenderSettings(settings).Failed();
}

// Both failures carry the CorruptData code and differ in their message: the first means the entry
// is not in the archive, the second that it was found but could not be read.
MotionResult ExtractZipEntry(const MotionZipReader& archive, std::string_view name, std::vector<std::uint8_t>& bytes)
{
    const std::optional<std::uint64_t> index = archive.Locate(name);
    if (!index)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::CorruptData,
                                         L"native.MotionTemplatePackageReader.8fade05db086");
    }
    if (archive.Read(*index, bytes) != MotionZipReader::ReadOutcome::Ok)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::CorruptData,
                                         L"native.MotionTemplatePackageReader.274815b15710");
    }
    return OkMotionResult();
}

// The view borrows the vector's memory, so the vector must outlive it and must not be changed
// while it is in use.
std::string_view View(const std::vector<std::uint8_t>& bytes)
{
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace

// Checks run from cheap to costly: path, file type, size and access first, then the archive and
// its entries. With the default options only the manifest is decompressed.
MotionTemplatePackageReadResult MotionTemplatePackageReader::ReadPackage(const std::filesystem::path& path,
                                                                         std::wstring category,
                                                                         MotionTemplatePackageReadOptions options) const
{
    MotionTemplatePackageReadResult result;
    result.Result = OkMotionResult();
    // Moves the shared result out, so it may run only once per call; every use is a return
    // statement. No package field has been set by then, so a failed read carries a default record.
    const auto fail = [&](MotionResult failure)
    {
        result.Result = std::move(failure);
        return std::move(result);
    };
    if (path.empty())
    {
        return fail(MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.10d8526b05677fb0"));
    }
    std::error_code error;
    // Resolves links and relative parts, and this resolved path is the one stored in the record.
    // When resolving fails the path is used as given, and the file test below judges it.
    std::filesystem::path work = std::filesystem::weakly_canonical(path, error);
    if (error)
    {
        work = path;
    }
    if (!std::filesystem::is_regular_file(work, error) || error)
    {
        return fail(MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.22a7edc1c7bd26f7"));
    }
    const std::uintmax_t packageSize = std::filesystem::file_size(work, error);
    if (error)
    {
        return fail(MotionFailure(MotionErrorCode::StorageFailure, L"Motion template package size could not be read."));
    }
    if (packageSize == 0)
    {
        return fail(MotionFailure(MotionErrorCode::StorageFailure, L"Motion template package file is empty."));
    }
    if (::access(work.c_str(), R_OK) != 0)
    {
        return fail(MakeLocalizedMotionResult(MotionErrorCode::StorageFailure,
                                              L"native.MotionTemplatePackageReader.0ae69a88dc0d"));
    }
    MotionZipReader archive;
    if (!archive.Open(work))
    {
        return fail(
            MotionFailure(MotionErrorCode::CorruptData, L"Motion template package is not a readable ZIP archive."));
    }
    std::vector<std::uint8_t> manifestBytes;
    const MotionResult manifestRead = ExtractZipEntry(archive, Packages::kManifestEntryName, manifestBytes);
    if (manifestRead.Failed())
    {
        return fail(manifestRead);
    }
    const std::optional<std::uint64_t> projectIndex = archive.Locate(Packages::kProjectEntryName);
    // An entry that is missing and an entry without a recorded size end in the same failure. The
    // test runs even when the project is not wanted, so a package without a project document is
    // not catalogued.
    const std::optional<std::uint64_t> projectRecorded =
        projectIndex ? archive.RecordedSize(*projectIndex) : std::nullopt;
    if (!projectRecorded)
    {
        return fail(MakeLocalizedMotionResult(MotionErrorCode::CorruptData,
                                              L"native.MotionTemplatePackageReader.f1e5c0c629e8"));
    }
    // Starts as the size the archive records and is replaced by the real byte count once the entry
    // has been decompressed.
    std::uint64_t projectSize = *projectRecorded;
    std::vector<std::uint8_t> projectBytes;
    if (options.ReadProjectJson)
    {
        const MotionResult projectRead = ExtractZipEntry(archive, Packages::kProjectEntryName, projectBytes);
        if (projectRead.Failed())
        {
            return fail(projectRead);
        }
        projectSize = projectBytes.size();
    }

    const std::string_view manifest = View(manifestBytes);
    const std::optional<std::wstring> format = ExtractString(manifest, "Format");
    const std::optional<std::uint32_t> schema = ExtractUInt32(manifest, "SchemaVersion");
    const std::optional<std::wstring> templateId = ExtractString(manifest, "TemplateId");
    const std::optional<std::wstring> name = ExtractString(manifest, "Name");
    const std::optional<std::uint32_t> width = ExtractUInt32(manifest, "Width");
    const std::optional<std::uint32_t> height = ExtractUInt32(manifest, "Height");
    const std::optional<std::wstring> preset = ExtractString(manifest, "ResolutionPreset");
    const std::optional<std::wstring> preview = ExtractString(manifest, "Preview");
    const std::optional<std::uint32_t> assetCount = ExtractUInt32(manifest, "AssetCount");
    const MotionTemplateAuthoringRenderSettings settings = ExtractAuthoringRenderSettings(manifest);
    // Each optional is tested before it is read, so the order inside each pair matters.
    // ResolutionPreset only has to be present and may be empty, and an AssetCount of 0 is
    // accepted, while Width and Height must not be 0.
    const bool accepted = format && *format == L"Orvex.MotionTemplate" && schema &&
                          *schema == Packages::kMotionTemplatePackageSchemaVersion && templateId &&
                          !templateId->empty() && name && !name->empty() && width && *width != 0 && height &&
                          *height != 0 && preset && preview && !preview->empty() && assetCount &&
                          AuthoringRenderSettingsValid(settings);
    if (!accepted)
    {
        return fail(MotionFailure(MotionErrorCode::UnsupportedContent,
                                  L"Motion template manifest does not match the approved schema."));
    }

    std::string previewName;
    std::optional<std::uint64_t> previewIndex;
    // The entry name comes from the manifest and is turned into UTF-8 for the lookup. A name that
    // cannot be converted leaves the index absent and fails in the same way as an entry that is
    // not there.
    if (Core::Text::TryWideToUtf8(*preview, previewName))
    {
        previewIndex = archive.Locate(previewName);
    }
    if (!previewIndex)
    {
        return fail(MakeLocalizedMotionResult(MotionErrorCode::CorruptData, L"native.06c52c21801949f8"));
    }
    const std::optional<std::uint64_t> previewRecorded = archive.RecordedSize(*previewIndex);
    if (!previewRecorded)
    {
        return fail(MakeLocalizedMotionResult(MotionErrorCode::CorruptData,
                                              L"native.MotionTemplatePackageReader.679f25c369af"));
    }
    std::uint64_t previewSize = *previewRecorded;
    std::vector<std::uint8_t> previewBytes;
    if (options.ReadPreviewBytes)
    {
        const MotionResult previewRead = ExtractZipEntry(archive, previewName, previewBytes);
        if (previewRead.Failed())
        {
            return fail(previewRead);
        }
        previewSize = previewBytes.size();
    }

    // Nothing below can return a failure, so the record is either filled completely or left
    // untouched.
    MotionTemplatePackageRecord& record = result.Package;
    record.PackagePath = work;
    record.Category = std::move(category);
    record.TemplateId = *templateId;
    record.Name = *name;
    record.Format = *format;
    record.ResolutionPreset = *preset;
    record.Preview = *preview;
    record.SchemaVersion = *schema;
    record.Width = *width;
    record.Height = *height;
    record.AuthoringRenderSettings = settings;
    record.AssetCount = *assetCount;
    // Without the project bytes there is nothing to count, and both counts keep the defaults of
    // the record.
    if (options.ReadProjectJson)
    {
        record.ElementCount = CountTopLevelObjectsInArray(View(projectBytes), "Elements");
        record.DataFieldCount = CountTopLevelObjectsInArray(View(projectBytes), "DataFields");
    }
    record.PackageSizeBytes = packageSize;
    record.ProjectSizeBytes = projectSize;
    // Taken from a separate variable because the next line moves the preview bytes away. Without
    // ReadPreviewBytes the size is still set, while PreviewPng stays empty.
    record.PreviewSizeBytes = previewSize;
    record.PreviewPng = std::move(previewBytes);
    return result;
}

} // namespace Orvex::Native::Motion::Templates
