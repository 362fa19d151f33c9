#include "runtime/motion/library/MotionTemplateLibrary.h"

#include "foundation/text/CodePointCase.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <chrono>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Motion
{
namespace
{

std::filesystem::path WeaklyCanonicalNoThrow(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical;
}

std::wstring AsciiLower(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
    {
        if (c >= L'A' && c <= L'Z')
        {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return out;
}

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    return !error && std::filesystem::exists(status);
}

MotionResult MoveLegacyWidgets(const std::filesystem::path& library)
{
    const std::filesystem::path legacy = library / L"Motion Graphic" / L"Widgets";
    const std::filesystem::path widgets = library / L"Widgets";
    std::error_code error;
    const bool legacyExists = std::filesystem::exists(legacy, error);
    if (error)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"motion.widget.libraryMoveFailed");
    }
    if (!legacyExists)
    {
        return EnsureDirectoryExists(widgets);
    }
    std::filesystem::path target = widgets;
    if (std::filesystem::exists(widgets, error) || error)
    {
        target = widgets / L"Migrated Widgets";
        for (std::uint64_t n = 2; Exists(target); ++n)
        {
            target = widgets / (L"Migrated Widgets " + std::to_wstring(n));
        }
    }
    std::filesystem::rename(legacy, target, error);
    if (error)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"motion.widget.libraryMoveFailed");
    }
    return EnsureDirectoryExists(widgets);
}

} // namespace

MotionResult EnsureDirectoryExists(const std::filesystem::path& path)
{
    if (path.empty())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.fd4925ddf1ef0f22");
    }
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.0ae6f384d4bd19eb");
    }
    if (!std::filesystem::is_directory(path, error) || error)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.997d44243268486c");
    }
    return OkMotionResult();
}

MotionResult EnsureMotionTemplateLibraryStructure()
{
    const std::optional<std::filesystem::path> library = MotionTemplateLibraryRoot();
    if (!library)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.150c70e8f36bd824");
    }
    for (const std::filesystem::path& folder : {*library, *library / L"Motion Graphic", *library / L"Subtitle"})
    {
        const MotionResult made = EnsureDirectoryExists(folder);
        if (made.Failed())
        {
            return made;
        }
    }
    // Two sessions (or threads) must not both move the legacy folder.
    static std::mutex migration;
    std::lock_guard lock(migration);
    return MoveLegacyWidgets(*library);
}

std::vector<std::filesystem::path> MotionTemplateLibraryScopeRoots()
{
    std::vector<std::filesystem::path> roots;
    const std::optional<std::filesystem::path> library = MotionTemplateLibraryRoot();
    if (library)
    {
        for (const wchar_t* name : {L"Motion Graphic", L"Subtitle", L"Widgets"})
        {
            roots.push_back(WeaklyCanonicalNoThrow(*library / name));
        }
    }
    return roots;
}

std::optional<std::wstring> LibraryDirectoryNameForKind(std::wstring_view kind)
{
    std::wstring normalized;
    for (wchar_t c : AsciiLower(TrimWhitespace(kind)))
    {
        c = c == L'_' || c == L'-' ? L' ' : c;
        if (c == L' ' && !normalized.empty() && normalized.back() == L' ')
        {
            continue;
        }
        normalized.push_back(c);
    }
    if (normalized == L"motion graphic" || normalized == L"motion graphics" || normalized == L"motion template")
    {
        return L"Motion Graphic";
    }
    if (normalized == L"subtitle" || normalized == L"sub title" || normalized == L"subtitles")
    {
        return L"Subtitle";
    }
    if (normalized == L"widgets" || normalized == L"widget")
    {
        return L"Widgets";
    }
    return std::nullopt;
}

MotionResult ValidateLibraryFolderName(std::wstring_view name)
{
    const std::wstring trimmed = TrimWhitespace(name);
    if (trimmed.empty())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.fb9aa3858309c2b6");
    }
    if (trimmed == L"." || trimmed == L"..")
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.65bc6573fcf7fdab");
    }
    for (const wchar_t c : trimmed)
    {
        if (c < 0x20 || std::wstring_view(L"\"*/:<>?\\|").find(c) != std::wstring_view::npos)
        {
            return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.MotionSession.9c93f22b7a53");
        }
    }
    if (trimmed.back() == L'.' || trimmed.back() == L' ')
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.MotionSession.8c4364bd18f9");
    }
    return OkMotionResult();
}

MotionResult ResolveLibraryFolderPath(std::wstring_view kind, std::wstring_view folder, std::filesystem::path& path)
{
    const MotionResult structure = EnsureMotionTemplateLibraryStructure();
    if (structure.Failed())
    {
        return structure;
    }
    const std::optional<std::filesystem::path> library = MotionTemplateLibraryRoot();
    const std::optional<std::wstring> scope = LibraryDirectoryNameForKind(kind);
    if (!library || !scope)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.2f3ee6787e9fd27a");
    }
    std::filesystem::path resolved = *library / *scope;
    const std::wstring trimmed = TrimWhitespace(folder);
    if (!trimmed.empty())
    {
        const MotionResult valid = ValidateLibraryFolderName(trimmed);
        if (valid.Failed())
        {
            return valid;
        }
        resolved /= trimmed;
    }
    path = std::move(resolved);
    return OkMotionResult();
}

bool IsMotionTemplatePackage(const std::filesystem::path& path)
{
    const std::wstring name = path.filename().wstring();
    const std::size_t dot = name.rfind(L'.');
    return dot != std::wstring::npos && AsciiLower(name.substr(dot)) == Packages::kMotionTemplatePackageExtension;
}

std::wstring CategoryForPackage(const std::filesystem::path& scopeRoot, const std::filesystem::path& packagePath)
{
    const std::wstring root =
        scopeRoot.filename().empty() ? scopeRoot.parent_path().filename().wstring() : scopeRoot.filename().wstring();
    const std::filesystem::path relative = packagePath.parent_path().lexically_relative(scopeRoot);
    if (relative.empty() || relative == ".")
    {
        return root;
    }
    const std::wstring first = relative.begin()->wstring();
    if (first == kBuiltInTemplateFolderName || first == L"..")
    {
        return root;
    }
    return root + L"/" + first;
}

bool IsPathInsideMotionTemplateLibrary(const std::filesystem::path& path)
{
    if (path.empty())
    {
        return false;
    }
    for (const std::filesystem::path& root : MotionTemplateLibraryScopeRoots())
    {
        if (IsPathInsideDirectoryTree(path, root))
        {
            return true;
        }
    }
    return false;
}

std::wstring SanitizePackageStem(std::wstring_view text)
{
    std::wstring stem;
    for (const wchar_t c : TrimWhitespace(text))
    {
        const bool ascii = c < 0x80;
        const bool letterOrDigit =
            ascii ? ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))
                  : Core::Text::IsLetterOrDigitCodePoint(c);
        if (letterOrDigit)
        {
            stem.push_back(c);
        }
        else if ((c == L' ' || c == L'-' || c == L'_') && (stem.empty() || stem.back() != L'-'))
        {
            stem.push_back(L'-');
        }
    }
    const std::size_t first = stem.find_first_not_of(L'-');
    if (first == std::wstring::npos)
    {
        return L"Imported-PSD";
    }
    stem = stem.substr(first, stem.find_last_not_of(L'-') - first + 1);
    return stem;
}

std::optional<std::filesystem::path> NextAvailableLibraryPackagePath(const std::filesystem::path& folder,
                                                                     std::wstring& title)
{
    const std::wstring trimmed = TrimWhitespace(title);
    const std::wstring base = trimmed.empty() ? std::wstring(L"Motion Template") : trimmed;
    const auto candidate = [&](const std::wstring& name)
    { return folder / (SanitizePackageStem(name) + std::wstring(Packages::kMotionTemplatePackageExtension)); };
    std::wstring name = base;
    for (std::uint32_t n = 1; n <= 9999; ++n)
    {
        if (!Exists(candidate(name)))
        {
            title = name;
            return candidate(name);
        }
        name = base + L" " + std::to_wstring(n);
    }
    if (!Exists(candidate(name)))
    {
        title = name;
        return candidate(name);
    }
    for (std::uint32_t attempt = 0; attempt < 1000; ++attempt)
    {
        const auto now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        name = base + L" " + std::to_wstring(now) + L" " + std::to_wstring(attempt);
        if (!Exists(candidate(name)))
        {
            title = name;
            return candidate(name);
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Motion
