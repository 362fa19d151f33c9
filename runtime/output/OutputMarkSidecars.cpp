/*
 * Writes XML files that list an artifact's mark ranges, and checks whether such a file still holds
 * what would be written now. Manual ranges go to one file and the rest to another, chosen by the
 * same flag throughout. The text depends on the artifact alone, so equal artifacts give equal
 * bytes; the check relies on this and compares bytes instead of parsing XML. A write replaces the
 * file through an atomic output, or removes it when the artifact has no range of the asked kind.
 */
#include "runtime/output/OutputMarkSidecars.h"

#include "foundation/io/AtomicFileOutput.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Orvex::Native::Output
{
namespace
{

using Core::CoreErrorCode;
using Core::CoreResult;
using Core::PersistedOutputMarkCategory;
using Core::Localization::Failure;

// Bigger sidecars are never read back: no session writes that many ranges.
constexpr std::uintmax_t kMaximumSidecarBytes = 16u * 1024u * 1024u;

// Every other category counts as automatic, so a range belongs to exactly one of the two files.
bool IsManual(const Core::PersistedOutputMarkRangeRow& range) noexcept
{
    return range.category == PersistedOutputMarkCategory::Manual;
}

// Decides whether a sidecar should exist at all; the writer and the check both ask it first, so
// they agree on that.
bool HasRangeOfKind(const Core::PersistedOutputMarkArtifactRow& artifact, bool manual) noexcept
{
    for (const Core::PersistedOutputMarkRangeRow& range : artifact.ranges)
    {
        if (IsManual(range) == manual)
        {
            return true;
        }
    }
    return false;
}

std::wstring_view CategoryName(PersistedOutputMarkCategory category) noexcept
{
    // The switch has no default, which lets a compiler warn about a new category without a name; a
    // value outside the enumeration falls through to Unknown.
    switch (category)
    {
    case PersistedOutputMarkCategory::Manual:
        return L"Manual";
    case PersistedOutputMarkCategory::Draw:
        return L"Draw";
    case PersistedOutputMarkCategory::Zoom:
        return L"Zoom";
    case PersistedOutputMarkCategory::MotionTemplate:
        return L"MotionTemplate";
    case PersistedOutputMarkCategory::PlatformChat:
        return L"PlatformChat";
    case PersistedOutputMarkCategory::MediaImage:
        return L"MediaImage";
    case PersistedOutputMarkCategory::MediaVideo:
        return L"MediaVideo";
    }
    return L"Unknown";
}

std::wstring Decimal(std::int64_t value)
{
    // Room for any value: the lowest 64-bit number takes 19 digits and a sign, 20 characters, so
    // the conversion cannot fail and its error is ignored.
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    (void)error;
    return std::wstring(digits, end);
}

// The value is added as it stands, so callers escape free text first; fixed names and decimals
// need no escaping.
void Attribute(std::wstring& text, std::wstring_view name, std::wstring_view value)
{
    text += L' ';
    text += name;
    text += L"=\"";
    text += value;
    text += L'"';
}

std::wstring SidecarPathOf(const Core::PersistedOutputMarkArtifactRow& artifact, bool manual)
{
    return manual ? artifact.manualSidecarPath : artifact.autoSidecarPath;
}

std::string Utf8SidecarText(const Core::PersistedOutputMarkArtifactRow& artifact, bool manual)
{
    // A text that is no valid Unicode converts to nothing: the sidecar is written empty
    // and never matches, so its ranges are not offered again.
    std::string bytes;
    (void)Core::Text::TryWideToUtf8(SidecarText(artifact, manual), bytes);
    return bytes;
}

} // namespace

std::wstring SidecarPath(std::wstring_view mediaPath, std::wstring_view suffix)
{
    try
    {
        // Only the last extension is dropped: "clips/show.part1.mp4" with the suffix "-auto" gives
        // "clips/show.part1-auto.xml". Media files that differ only in that extension therefore
        // share one path.
        const std::filesystem::path media = Core::Paths::FromWideText(mediaPath);
        std::wstring name = Core::Paths::ToWideText(media.stem());
        name += suffix;
        name += L".xml";
        return Core::Paths::ToWideText(media.parent_path() / Core::Paths::FromWideText(name));
    }
    catch (const std::exception&)
    {
        // An empty result stands for a path that could not be formed, and WriteSidecar refuses an
        // empty path.
        return {};
    }
}

std::wstring XmlEscape(std::wstring_view text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the ampersands of the inserted entities are not escaped again:
    // "R&D" becomes "R&amp;D" and stays so.
    for (const wchar_t character : text)
    {
        switch (character)
        {
        case L'&':
            escaped += L"&amp;";
            break;
        case L'<':
            escaped += L"&lt;";
            break;
        case L'>':
            escaped += L"&gt;";
            break;
        case L'"':
            escaped += L"&quot;";
            break;
        case L'\'':
            escaped += L"&apos;";
            break;
        default:
            escaped += character;
            break;
        }
    }
    return escaped;
}

// SidecarMatches compares against this exact text, so any change here, even to spacing or
// attribute order, makes the files already on disk stop matching.
std::wstring SidecarText(const Core::PersistedOutputMarkArtifactRow& artifact, bool manual)
{
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OrvexMarks";
    Attribute(text, L"version", L"1");
    Attribute(text, L"family",
              artifact.family == Core::PersistedOutputMarkFamily::Broadcasting ? L"Broadcasting" : L"Recording");
    Attribute(text, L"profile", XmlEscape(artifact.profileName));
    Attribute(text, L"layout", XmlEscape(artifact.layoutName));
    Attribute(text, L"media", XmlEscape(artifact.mediaPath));
    text += L">\n";
    for (const Core::PersistedOutputMarkRangeRow& range : artifact.ranges)
    {
        // Ranges keep the artifact's order, so the same ranges in another order count as a
        // different text.
        if (IsManual(range) != manual)
        {
            continue;
        }
        text += L"  <Range";
        Attribute(text, L"id", XmlEscape(range.rangeId));
        Attribute(text, L"category", CategoryName(range.category));
        Attribute(text, L"inNanoseconds", Decimal(range.inTimestampNs));
        Attribute(text, L"outNanoseconds", Decimal(range.outTimestampNs));
        Attribute(text, L"sourceId", XmlEscape(range.sourceId));
        Attribute(text, L"sourceName", XmlEscape(range.sourceName));
        Attribute(text, L"occurrenceId", XmlEscape(range.sourceOccurrenceId));
        text += L" />\n";
    }
    text += L"</OrvexMarks>\n";
    return text;
}

CoreResult WriteSidecar(const Core::PersistedOutputMarkArtifactRow& artifact, bool manual)
{
    const std::wstring pathText = SidecarPathOf(artifact, manual);
    if (pathText.empty())
    {
        return Failure(CoreErrorCode::InvalidArgument, L"native.OutputMarkingCoordinator.8ef9067ff811");
    }
    std::filesystem::path path;
    try
    {
        path = Core::Paths::FromWideText(pathText);
    }
    catch (const std::exception&)
    {
        return Failure(CoreErrorCode::InvalidArgument, L"native.OutputMarkingCoordinator.8ef9067ff811");
    }
    if (!HasRangeOfKind(artifact, manual))
    {
        std::error_code error;
        // Removing a file that does not exist is no error, so clearing the same sidecar twice
        // succeeds.
        std::filesystem::remove(path, error);
        return error ? Failure(CoreErrorCode::StorageFailed, L"native.d5c986967f1ae269") : Core::CoreOk();
    }
    const std::string bytes = Utf8SidecarText(artifact, manual);
    const std::filesystem::path folder = path.parent_path();
    // A bare file name has no parent folder and is refused before anything is created on disk.
    if (folder.empty())
    {
        return Failure(CoreErrorCode::InvalidArgument, L"native.847472ec419fe786");
    }
    std::error_code error;
    // A folder that already exists is no error here; missing parents are created along with it.
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        return Failure(CoreErrorCode::StorageFailed, L"native.6155b4e1d8bdc205");
    }
    Core::Paths::AtomicFileOutput output;
    if (output.Open(path).Failed())
    {
        return Failure(CoreErrorCode::StorageFailed, L"native.770195d7846836af");
    }
    output.stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test pushes buffered bytes out, so a failed write, such as on a full
    // disk, is seen here and not after the commit.
    output.stream.flush();
    if (!output.stream)
    {
        return Failure(CoreErrorCode::StorageFailed, L"native.126dd6265b6be5e1");
    }
    // Reached only when all bytes went out; each failure above returns without committing.
    if (output.Commit().Failed())
    {
        return Failure(CoreErrorCode::StorageFailed, L"native.573621e960805372");
    }
    return Core::CoreOk();
}

bool SidecarMatches(const Core::PersistedOutputMarkArtifactRow& artifact, bool manual)
{
    // WriteSidecar leaves no file for this case, so a file found at the path would be no match
    // either.
    if (!HasRangeOfKind(artifact, manual))
    {
        return false;
    }
    try
    {
        const std::filesystem::path path = Core::Paths::FromWideText(SidecarPathOf(artifact, manual));
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error) || error)
        {
            return false;
        }
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error || size == 0 || size > kMaximumSidecarBytes)
        {
            return false;
        }
        const std::string expected = Utf8SidecarText(artifact, manual);
        // Both sizes count UTF-8 bytes, so a file of another length is turned down without being
        // read.
        if (expected.size() != size)
        {
            return false;
        }
        std::ifstream file(path, std::ios::binary);
        std::string actual(static_cast<std::size_t>(size), '\0');
        // A short read fails too, so a file that shrank after its size was taken does not match.
        if (!file.read(actual.data(), static_cast<std::streamsize>(actual.size())))
        {
            return false;
        }
        // A file that grew after its size was read is not the file that was written.
        return file.peek() == std::ifstream::traits_type::eof() && actual == expected;
    }
    catch (const std::exception&)
    {
        // Path conversion and allocation can throw; callers then get the same answer as for a file
        // that differs.
        return false;
    }
}

} // namespace Orvex::Native::Output
