/*
 * Turns a catalog record into the place where its model belongs and tests whether a usable model
 * is there. One half is pure text work that derives folder and file names from the record; the
 * other half probes the disk for Fast folder layouts or for files with a supported extension.
 * InstalledModelPath joins both. The derived names are the sole link between a record and its
 * folder, so changing the naming rules makes models already on disk look not installed.
 */
#include "tools/src/speech/SpeechModelLocations.h"

#include "foundation/text/Paths.h"

#include <system_error>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;

// With these limits a model folder name has at most 64 + 1 + 12 = 77 characters.
constexpr std::size_t kSafeSegmentLength = 64;
constexpr std::size_t kFolderIdLength = 12;

// The error is dropped on purpose: the query answers false when it fails, which callers treat as
// no folder. IsRegularFile works the same way.
bool IsFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool IsUnsafeSegmentCharacter(wchar_t c) noexcept
{
    return c < 0x20 || std::wstring_view(L"\"*/:<>?\\|").find(c) != std::wstring_view::npos;
}

bool IsSegmentEdge(wchar_t c) noexcept
{
    // Trimming dots also keeps a name such as ".." from acting as the parent folder.
    return c == L' ' || c == L'-' || c == L'.';
}

// Length of the path as text, in characters.
std::size_t PathTextLength(const fs::path& path)
{
    try
    {
        return Core::Paths::ToWideText(path).size();
    }
    catch (...)
    {
        // If the conversion to wide text throws, the native length stands in. It may count other
        // units, which is enough for ranking paths.
        return path.native().size();
    }
}

std::wstring_view EngineFolder(SpeechEngine engine) noexcept
{
    switch (engine)
    {
    case SpeechEngine::Fast:
        return L"Fast";
    case SpeechEngine::Assistant:
        return L"Assistant";
    // Smart and any value without its own case share this folder.
    default:
        return L"Smart";
    }
}

// Calls `visit` for every entry below `folder` (unreadable folders skipped, links to
// folders not followed) until it answers false or the walk reports an error.
template <typename Visit> void WalkFolder(const fs::path& folder, Visit visit)
{
    std::error_code error;
    // If the folder cannot be opened, the error is set here and `visit` is not called at all.
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error))
    {
        if (!visit(walk->path()))
        {
            return;
        }
    }
}

} // namespace

bool PathExists(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !path.empty() && !error && fs::exists(status);
}

std::wstring SafePathSegment(std::wstring_view text)
{
    // For example, "a/b: c. " becomes "a-b- c. " by replacement and then "a-b- c" by trimming.
    std::wstring segment(text);
    for (wchar_t& c : segment)
    {
        if (IsUnsafeSegmentCharacter(c))
        {
            c = L'-';
        }
    }
    // Trimming follows replacement so that hyphens made from bad characters at the edges go too:
    // "?name?" ends as "name".
    while (!segment.empty() && IsSegmentEdge(segment.back()))
    {
        segment.pop_back();
    }
    std::size_t leading = 0;
    while (leading < segment.size() && IsSegmentEdge(segment[leading]))
    {
        ++leading;
    }
    segment.erase(0, leading);
    // Cut after trimming, so removed leading characters do not count towards the limit.
    if (segment.size() > kSafeSegmentLength)
    {
        segment.resize(kSafeSegmentLength);
    }
    // A text made of edge characters alone, such as "...", is empty by now and gets the fallback
    // name.
    return segment.empty() ? std::wstring(L"model") : segment;
}

std::wstring FileExtensionFor(const SpeechCatalogModel& record)
{
    const std::wstring type = ToUpper(record.fileType);
    if (type == L"ZIP")
    {
        return L".zip";
    }
    if (type == L"GGUF")
    {
        return L".gguf";
    }
    // Unknown and empty file types end here as well.
    return L".bin";
}

std::wstring CatalogDownloadFileName(const SpeechCatalogModel& record)
{
    return SafePathSegment(record.displayName) + FileExtensionFor(record);
}

fs::path CatalogModelDirectory(const fs::path& storageRoot, const SpeechCatalogModel& record)
{
    // "Small: EN" with the id "abcdef0123456789" gives "Small- EN-abcdef012345". The id part
    // separates models that share a display name, as long as those 12 characters differ.
    const std::wstring name =
        SafePathSegment(record.displayName) + L"-" + SafePathSegment(record.id).substr(0, kFolderIdLength);
    try
    {
        return storageRoot / "Models" / Core::Paths::FromWideText(EngineFolder(record.engine)) /
               Core::Paths::FromWideText(name);
    }
    catch (...)
    {
        // Callers must test for this empty path before probing, as InstalledModelPath does.
        return {};
    }
}

bool IsBuiltInModel(const SpeechCatalogModel& record) noexcept
{
    return TextEqualsOrdinalIgnoreCase(record.id, kBuiltInSmartModelId);
}

bool IsFastModelRoot(const fs::path& path)
{
    if (path.empty() || !IsFolder(path))
    {
        return false;
    }
    // Either marker file is enough. The last test accepts the two names alone, whatever they
    // contain, and does not check that they are folders.
    return PathExists(path / "conf" / "model.conf") || PathExists(path / "am" / "final.mdl") ||
           (PathExists(path / "conf") && PathExists(path / "am"));
}

std::optional<fs::path> FindFastModelRoot(const fs::path& path)
{
    // A root at `path` itself wins at once, without looking at roots nested inside it.
    if (IsFastModelRoot(path))
    {
        return path;
    }
    if (!IsFolder(path))
    {
        return std::nullopt;
    }
    std::optional<fs::path> best;
    std::size_t bestLength = 0;
    WalkFolder(path, [&](const fs::path& entry) {
        if (IsFolder(entry) && IsFastModelRoot(entry))
        {
            const std::size_t length = PathTextLength(entry);
            // A parent's path is shorter than those of its children, so an outer root beats one
            // nested in it. The strict comparison keeps the first of equal lengths.
            if (!best || length < bestLength)
            {
                best = entry;
                bestLength = length;
            }
        }
        // The walk must go on to the end, since a later entry may have a shorter path.
        return true;
    });
    return best;
}

bool HasSupportedSmartExtension(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return Core::Text::EqualsIgnoringAsciiCase(std::string_view(extension), ".bin") ||
           Core::Text::EqualsIgnoringAsciiCase(std::string_view(extension), ".gguf");
}

std::optional<fs::path> FindSmartModelFile(const fs::path& path)
{
    if (path.empty())
    {
        return std::nullopt;
    }
    // Both tests are needed: a folder named "x.bin" is not a model file and is searched below
    // instead.
    if (IsRegularFile(path) && HasSupportedSmartExtension(path))
    {
        return path;
    }
    if (!IsFolder(path))
    {
        return std::nullopt;
    }
    std::optional<fs::path> found;
    WalkFolder(path, [&](const fs::path& entry) {
        if (IsRegularFile(entry) && HasSupportedSmartExtension(entry))
        {
            found = entry;
            // Stops at the first match. Directory order is unspecified, so with several model
            // files in the folder the choice among them is not fixed.
            return false;
        }
        return true;
    });
    return found;
}

bool DirectoryHasAnyEntry(const fs::path& path)
{
    if (path.empty() || !IsFolder(path))
    {
        return false;
    }
    std::error_code error;
    const fs::directory_iterator listing(path, fs::directory_options::skip_permission_denied, error);
    // An iterator equal to the end right after opening means an empty folder, so no loop is
    // needed.
    return !error && listing != fs::directory_iterator();
}

std::optional<fs::path> InstalledModelPath(const fs::path& storageRoot, const fs::path& builtInModelFile,
                                           const SpeechCatalogModel& record)
{
    // Settled before any folder is derived: if the shipped file is missing, a copy below the data
    // root does not count as installed.
    if (IsBuiltInModel(record))
    {
        if (!builtInModelFile.empty() && PathExists(builtInModelFile))
        {
            return builtInModelFile;
        }
        return std::nullopt;
    }
    // Without a data root there is no model folder: a relative one would probe the
    // current folder.
    const fs::path folder = storageRoot.empty() ? fs::path() : CatalogModelDirectory(storageRoot, record);
    // Covers both a missing storage root and a record whose texts could not form a path.
    if (folder.empty())
    {
        return std::nullopt;
    }
    // A Fast model must have its root exactly at the derived folder; one nested deeper is not
    // found here. Smart and Assistant files may lie at any depth below theirs.
    if (record.engine == SpeechEngine::Fast)
    {
        return IsFastModelRoot(folder) ? std::optional<fs::path>(folder) : std::nullopt;
    }
    return FindSmartModelFile(folder);
}

} // namespace Orvex::Native::Tools::Speech
