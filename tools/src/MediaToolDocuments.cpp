/*
 * Gives a media tool document the text, message key and action flags that belong to its state, and
 * finds two places on disk: the journal file and the folder holding ffmpeg and ffprobe. Nothing is
 * kept between calls, and results go to the return value, the passed snapshot or an out parameter.
 * Both path lookups report trouble as a ToolStatus, and the ffmpeg lookup accepts a base folder
 * only if it is the one the runtime library was loaded from.
 */
#include "tools/src/MediaToolDocuments.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/DynamicModules.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "orvex/runtime/lifecycle.h"

#include <dlfcn.h>

#include <exception>
#include <system_error>

namespace Orvex::Native::Tools
{

namespace fs = std::filesystem;

namespace
{

constexpr std::wstring_view RuntimeLocationUnavailable = L"The application runtime location is unavailable.";
constexpr std::wstring_view RuntimeLocationUnverified = L"The application runtime location could not be verified.";

// Both views point at string literals, so they stay valid after the struct is gone.
struct StateTexts
{
    std::wstring_view text;
    std::wstring_view key;
};

// A value outside the enumeration matches no case and gets the Unknown texts, just as Unknown
// itself does.
StateTexts TextsOf(MediaToolDocumentState state) noexcept
{
    switch (state)
    {
    case MediaToolDocumentState::Ready:
        return {L"Ready.", L"native.MediaToolDocumentStore.9d4eb13b951a"};
    case MediaToolDocumentState::Queued:
        return {L"Queued.", L"native.a104f0e95730e171"};
    case MediaToolDocumentState::Running:
        return {L"Running.", L"native.117f7d1eef9783f0"};
    case MediaToolDocumentState::Completed:
        return {L"Completed.", L"native.cf3c58257d90bd03"};
    case MediaToolDocumentState::Failed:
        return {L"Failed.", L"native.794548f29d319b9d"};
    case MediaToolDocumentState::Canceled:
        return {L"Canceled.", L"native.b5056801e52a3578"};
    case MediaToolDocumentState::Unknown:
        break;
    }
    return {L"Unknown.", L"native.9cf9f50925b2a780"};
}

// Only these four count: a folder name of other white space is a name.
bool IsBlankFolderText(const std::string& text) noexcept
{
    // An empty text never enters the loop and so counts as blank.
    for (const char c : text)
    {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
        {
            return false;
        }
    }
    return true;
}

// The folder of the loaded runtime library: the staged tools lie below it, whichever
// program loaded it.
fs::path RuntimeLibraryFolder() noexcept
{
    try
    {
        // dladdr finds the module that contains this function's address. It returns 0 on failure,
        // the reverse of the usual convention.
        Dl_info info{};
        if (::dladdr(reinterpret_cast<const void*>(&orvex_runtime_abi_version), &info) == 0 ||
            info.dli_fname == nullptr || info.dli_fname[0] == '\0')
        {
            return {};
        }
        return fs::path(info.dli_fname).parent_path();
    }
    catch (...)
    {
        return {};
    }
}

// Follows symbolic links, so a link to a regular file passes; a missing or unreadable path gives
// false.
bool IsRegularFile(const fs::path& path) noexcept
{
    std::error_code error;
    const bool regular = fs::is_regular_file(path, error);
    return regular && !error;
}

} // namespace

std::wstring_view MediaToolDocumentStateText(MediaToolDocumentState state) noexcept
{
    return TextsOf(state).text;
}

std::wstring_view MediaToolDocumentStateMessageKey(MediaToolDocumentState state) noexcept
{
    return TextsOf(state).key;
}

bool IsActiveMediaToolDocumentState(MediaToolDocumentState state) noexcept
{
    return state == MediaToolDocumentState::Queued || state == MediaToolDocumentState::Running;
}

// Call after changing State. Unknown can be neither submitted nor canceled.
void UpdateMediaToolDocumentFlags(MediaToolDocumentSnapshot& snapshot)
{
    using State = MediaToolDocumentState;
    const State state = snapshot.State;
    snapshot.CanSubmit =
        state == State::Ready || state == State::Completed || state == State::Failed || state == State::Canceled;
    snapshot.CanCancel = IsActiveMediaToolDocumentState(state);
    // A message already present wins: a snapshot moved from Queued to Running that still holds
    // "Queued." keeps it. Clear StatusMessage first to get the new state's text; the key is
    // replaced only together with the text.
    if (snapshot.StatusMessage.empty())
    {
        const StateTexts texts = TextsOf(state);
        snapshot.StatusMessage = texts.text;
        snapshot.StatusMessageKey = texts.key;
    }
}

// Resolves links in the part of the path that exists and normalizes the rest. On failure the path
// comes back unchanged, or empty if even copying it fails, so a result is no proof that the path
// exists.
fs::path WeaklyCanonicalNoThrow(const fs::path& path) noexcept
{
    try
    {
        std::error_code error;
        // The error code covers file system errors only; running out of memory still throws, hence
        // the outer try.
        fs::path canonical = fs::weakly_canonical(path, error);
        if (error)
        {
            return path;
        }
        return canonical;
    }
    catch (...)
    {
        // Copying the path may itself fail to allocate.
        try
        {
            return path;
        }
        catch (...)
        {
            return {};
        }
    }
}

// Yields "Tools/media-tools-current.oxtools" below the application data root. `journalPath` is
// assigned only on success, and nothing is created on disk here.
ToolStatus ResolveMediaToolJournalPath(fs::path& journalPath)
{
    try
    {
        fs::path path = Platform::Foundation::ResolveApplicationDataRoot();
        for (const std::wstring_view segment :
             {std::wstring_view(L"Tools"), std::wstring_view(L"media-tools-current.oxtools")})
        {
            // An absolute segment replaces what was built so far, as path joining does.
            path /= fs::path(Core::Paths::NormalizeApplicationDataPathSegment(segment));
        }
        journalPath = std::move(path);
        return {};
    }
    catch (const std::exception& error)
    {
        std::wstring detail;
        if (!Core::Text::TryUtf8ToWide(error.what(), detail))
        {
            // An exception text that is not valid UTF-8 is dropped, and the status then carries an
            // empty detail.
            detail.clear();
        }
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.8c3f6f2ef4198e5f", detail);
    }
    catch (...)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.579e10d2a610c23f");
    }
}

// `ffmpegRoot` stays empty on every returned failure. The code matters to callers: NotFound means
// the base folder was verified but a program is missing, while the earlier checks return other
// codes.
ToolStatus LocateInstalledFfmpegTools(const fs::path& baseFolder, fs::path& ffmpegRoot)
{
    ffmpegRoot.clear();
    if (IsBlankFolderText(baseFolder.native()))
    {
        return MakeToolStatus(ToolStatusCode::InvalidArgument, RuntimeLocationUnavailable);
    }
    const fs::path base = WeaklyCanonicalNoThrow(baseFolder);
    const fs::path candidate = base / "Tools" / "ffmpeg";
    {
        std::error_code error;
        const fs::file_status status = fs::status(base, error);
        if (error || !fs::is_directory(status))
        {
            return MakeToolStatus(ToolStatusCode::InvalidArgument, RuntimeLocationUnavailable);
        }
    }
    const fs::path runtimeFolder = RuntimeLibraryFolder();
    if (runtimeFolder.empty())
    {
        return MakeToolStatus(ToolStatusCode::Failed, RuntimeLocationUnverified);
    }
    {
        std::error_code error;
        // Compares the file system objects, not the spelling, so two different paths to one folder
        // match.
        const bool same = fs::equivalent(base, WeaklyCanonicalNoThrow(runtimeFolder), error);
        if (error || !same)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Unavailable, L"native.MediaToolDocumentStore.b9aa3456dc5e");
        }
    }
    // Both programs are required; ffmpeg without ffprobe is still NotFound.
    if (!IsRegularFile(candidate / Platform::Foundation::NativeExecutableFileName("ffmpeg")) ||
        !IsRegularFile(candidate / Platform::Foundation::NativeExecutableFileName("ffprobe")))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.aba605087f84");
    }
    ffmpegRoot = WeaklyCanonicalNoThrow(candidate);
    return {};
}

} // namespace Orvex::Native::Tools
