// The host's dock arrangements, one text file per collection, functionality level and
// floating choice, and per named arrangement. The engine stores the host's text as it
// came and never reads it.

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Orvex::Native::Runtime
{

namespace
{

namespace fs = std::filesystem;

constexpr wchar_t kDefaultLayoutFile[] = L"workspace.xml";

RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

bool IsIdCharacter(wchar_t c) noexcept
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'-';
}

bool BlankText(std::wstring_view text) noexcept
{
    return Core::Text::TrimWideSpace(text).empty();
}

void RemoveQuietly(const fs::path& file) noexcept
{
    std::error_code ignored;
    fs::remove(file, ignored);
}

} // namespace

bool NormalizeDockLayoutIdSegment(std::wstring_view text, std::wstring& normalized)
{
    normalized.clear();
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(text);
    if (trimmed.empty() || trimmed.size() > 128 || !std::all_of(trimmed.begin(), trimmed.end(), IsIdCharacter))
    {
        return false;
    }
    normalized.assign(trimmed);
    return true;
}

RuntimeResult ResolveWorkspaceDockLayoutCollectionDirectory(const Core::CoreSession* core,
                                                            const Ops::OperationsService* operations, bool floating,
                                                            const std::wstring& collectionId, fs::path& folder)
{
    folder.clear();
    if (operations == nullptr || operations->Paths().applicationData.empty())
    {
        return Refuse(RuntimeCode::Failed, L"native.29736ce1c525d592");
    }
    std::wstring id;
    if (!NormalizeDockLayoutIdSegment(collectionId, id))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.20e9a82a9908b233");
    }
    if (core == nullptr)
    {
        return Refuse(RuntimeCode::Failed, L"native.29736ce1c525d592.ApplicationSession.context1");
    }
    const Core::DomainSnapshot domain = core->DomainState();
    const auto collection = std::find_if(domain.collections.begin(), domain.collections.end(),
                                         [&](const Core::CollectionRecord& row) { return row.id == id; });
    if (collection == domain.collections.end())
    {
        return Refuse(RuntimeCode::NotFound, L"native.20e9a82a9908b233.ApplicationSession.context1");
    }
    if (collection->functionality_level != Core::kNormalFunctionalityLevel &&
        collection->functionality_level != Core::kProFunctionalityLevel)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"collection.functionality.invalid.ApplicationSession.context1");
    }
    // The id holds ASCII only, so its path needs no conversion rule.
    fs::path built =
        operations->Paths().applicationData / "UiWorkspaceLayouts" / "Collections" / std::string(id.begin(), id.end());
    if (collection->functionality_level == Core::kNormalFunctionalityLevel)
    {
        built /= "Normal";
    }
    else
    {
        built /= "Pro";
        if (collection->is_active ? floating : collection->use_floating_ui)
        {
            built /= "Floating";
        }
    }
    folder = std::move(built);
    return RuntimeOk();
}

RuntimeResult ResolveWorkspaceDockLayoutPath(const Core::CoreSession* core, const Ops::OperationsService* operations,
                                             bool floating, const std::wstring& collectionId,
                                             const std::wstring& layoutKey, fs::path& file)
{
    file.clear();
    fs::path folder;
    if (RuntimeResult resolved =
            ResolveWorkspaceDockLayoutCollectionDirectory(core, operations, floating, collectionId, folder);
        resolved.Failed())
    {
        return resolved;
    }
    if (BlankText(layoutKey))
    {
        file = folder / "workspace.xml";
        return RuntimeOk();
    }
    std::wstring key;
    if (!NormalizeDockLayoutIdSegment(layoutKey, key))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.d2096c8aad2df96a");
    }
    const std::wstring name = kWorkspaceDockLayoutFilePrefix + key + kWorkspaceDockLayoutFileExtension;
    file = folder / std::string(name.begin(), name.end());
    return RuntimeOk();
}

RuntimeResult ApplicationSession::SaveWorkspaceDockLayout(const std::wstring& collectionId,
                                                          const std::wstring& layoutKey, const std::wstring& layoutText)
{
    const bool floating = coreSession && coreSession->UsesFloatingAppearance();
    fs::path file;
    if (RuntimeResult resolved = ResolveWorkspaceDockLayoutPath(coreSession.get(), operationsService.get(), floating,
                                                                collectionId, layoutKey, file);
        resolved.Failed())
    {
        return resolved;
    }
    if (BlankText(layoutText))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.23f208f5a9648510");
    }
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(layoutText, utf8))
    {
        throw std::invalid_argument("Workspace layout state is not valid Unicode.");
    }
    if (utf8.size() > kWorkspaceDockLayoutMaxBytes)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.828db5ff8fa1dfbd");
    }
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error)
    {
        return Refuse(RuntimeCode::Failed, L"native.756f9ac78f6cbaa7");
    }
    fs::path temporary = file;
    temporary += ".tmp";
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    if (!stream)
    {
        return Refuse(RuntimeCode::Failed, L"native.abc3bf03fa5e0d41");
    }
    stream.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    stream.flush();
    if (!stream)
    {
        stream.close();
        RemoveQuietly(temporary);
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.fd7e7bbdede4");
    }
    stream.close();
    if (!Platform::Foundation::ReplaceFileAtomically(temporary, file).succeeded)
    {
        RemoveQuietly(temporary);
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.3a53dd789bd8");
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::LoadWorkspaceDockLayout(const std::wstring& collectionId,
                                                          const std::wstring& layoutKey, std::wstring& layoutText)
{
    layoutText.clear();
    const bool floating = coreSession && coreSession->UsesFloatingAppearance();
    fs::path file;
    if (RuntimeResult resolved = ResolveWorkspaceDockLayoutPath(coreSession.get(), operationsService.get(), floating,
                                                                collectionId, layoutKey, file);
        resolved.Failed())
    {
        return resolved;
    }
    std::error_code error;
    if (!fs::exists(file, error) || error)
    {
        return Refuse(RuntimeCode::NotFound, L"native.78d7a80f3a8affb4");
    }
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > kWorkspaceDockLayoutMaxBytes)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.fce1f0c47cc22c86");
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
    {
        return Refuse(RuntimeCode::Failed, L"native.c53455e5925a3275");
    }
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad())
    {
        return Refuse(RuntimeCode::Failed, L"native.0ea15dab9f6a20e9");
    }
    std::string_view content = bytes;
    if (content.starts_with("\xEF\xBB\xBF"))
    {
        content.remove_prefix(3);
    }
    std::wstring text;
    if (!Core::Text::TryUtf8ToWide(content, text))
    {
        throw std::invalid_argument("Workspace layout state is not valid UTF-8.");
    }
    if (BlankText(text))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.ApplicationSession.e0a88cfd0f3b");
    }
    layoutText = std::move(text);
    return RuntimeOk();
}

RuntimeResult ApplicationSession::ResetWorkspaceDockLayout(const std::wstring& collectionId)
{
    const bool floating = coreSession && coreSession->UsesFloatingAppearance();
    fs::path folder;
    if (RuntimeResult resolved = ResolveWorkspaceDockLayoutCollectionDirectory(
            coreSession.get(), operationsService.get(), floating, collectionId, folder);
        resolved.Failed())
    {
        return resolved;
    }
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found)
    {
        return RuntimeOk();
    }
    if (error || status.type() != fs::file_type::directory)
    {
        return Refuse(RuntimeCode::Failed, L"native.23d432cb0deebcb9");
    }
    const fs::path defaultFile = folder / "workspace.xml";
    if (fs::exists(fs::symlink_status(defaultFile, error)) && !error)
    {
        fs::remove(defaultFile, error);
        if (error)
        {
            return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.847a6a5095f3");
        }
    }
    fs::directory_iterator entry(folder, error);
    if (error)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.724789398e62");
    }
    const std::string prefix(std::begin(kWorkspaceDockLayoutFilePrefix), std::end(kWorkspaceDockLayoutFilePrefix) - 1);
    for (; entry != fs::directory_iterator(); entry.increment(error))
    {
        if (error)
        {
            return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.724789398e62");
        }
        const fs::file_status entryStatus = fs::status(entry->path(), error);
        if (error)
        {
            return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.6a9ad2579cd5");
        }
        const std::string name = entry->path().filename().string();
        if (entryStatus.type() == fs::file_type::regular && name.starts_with(prefix) &&
            entry->path().extension() == ".xml")
        {
            fs::remove(entry->path(), error);
            if (error)
            {
                return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.847a6a5095f3");
            }
        }
    }
    if (error)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.724789398e62");
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CopyProjectorPolicy(ProjectorPolicyState& state) const
{
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    const std::pair<const wchar_t*, bool*> settings[] = {
        {L"workspace.projectors.hideCursor", &state.hideCursor},
        {L"workspace.projectors.alwaysOnTop", &state.alwaysOnTop},
        {L"workspace.projectors.saveOnExit", &state.saveOnExit},
        {L"workspace.projectors.limitOneFullscreenPerScreen", &state.limitOneFullscreenPerScreen},
    };
    for (const auto& [key, field] : settings)
    {
        if (RuntimeResult read = ReadCoreBooleanSetting(*coreSession, key, *field); read.Failed())
        {
            return read;
        }
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
