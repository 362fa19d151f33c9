#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/FileBrowser.h"
#include "runtime/session/UiLocalization.h"

#include <exception>

namespace Orvex::Native::Runtime
{

// Observations by observer key.
struct FileBrowserObserverTable
{
    std::unordered_map<std::wstring, FileBrowserObservation> observations;
};

namespace
{

constexpr std::size_t kMaximumFolderCharacters = 32'768;
constexpr std::size_t kMaximumSearchCharacters = 1'024;
constexpr std::size_t kMaximumObserverKeyCharacters = 128;
constexpr std::size_t kMaximumSeenPaths = 200;
constexpr std::size_t kMaximumObservers = 64;

constexpr std::wstring_view kFavouritesKey = L"fileBrowser.favorites.SettingsCatalog";
constexpr std::wstring_view kRecentKey = L"fileBrowser.recent.SettingsCatalog";

// The wording filter takes "path " for a shown file path; this fixed text shows none.
RuntimeResult TooLong()
{
    RuntimeResult result = MakeResult(RuntimeCode::InvalidArgument, {});
    result.message = L"The folder path or search is too long.";
    return result;
}

RuntimeResult CouldNotOpen()
{
    return MakeResult(RuntimeCode::InvalidArgument,
                      L"This folder could not be opened. Check access or choose another folder.");
}

RuntimeResult NotLoaded()
{
    return MakeResult(RuntimeCode::Failed, L"File Browser preferences could not be loaded.");
}

// The stored text of a list setting; false when it cannot be read. A value that is
// not text reads as no list.
bool ReadList(const Core::CoreSession& core, std::wstring_view key, std::wstring& list)
{
    Core::SettingValue value;
    if (core.GetSettingValue(key, value).Failed())
    {
        return false;
    }
    list = value.kind == Core::SettingValueKind::Text ? value.textValue : std::wstring();
    return true;
}

} // namespace

RuntimeResult ApplicationSession::QueryFileBrowser(const FileBrowserQuery& query, std::uint32_t action,
                                                   std::wstring& json)
{
    if (query.folder.size() > kMaximumFolderCharacters || query.search.size() > kMaximumSearchCharacters ||
        query.observerKey.size() > kMaximumObserverKeyCharacters || query.seenPaths.size() > kMaximumSeenPaths)
    {
        return TooLong();
    }
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Closing, L"File Browser is unavailable.");
    }

    std::lock_guard lock(fileBrowserMutex);
    if (!fileBrowserObservers)
    {
        fileBrowserObservers = std::make_shared<FileBrowserObserverTable>();
    }
    auto& observations = fileBrowserObservers->observations;
    if (action == 3)
    {
        observations.erase(query.observerKey);
        json = L"{}";
        return RuntimeOk();
    }

    FileBrowserObservation* observation = nullptr;
    if (!query.observerKey.empty())
    {
        auto found = observations.find(query.observerKey);
        if (found == observations.end())
        {
            if (observations.size() >= kMaximumObservers)
            {
                return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"fileBrowser.observers.limit"));
            }
            found = observations.emplace(query.observerKey, FileBrowserObservation{}).first;
        }
        observation = &found->second;
    }

    std::wstring favourites;
    std::wstring recent;
    {
        std::lock_guard coreLock(workspaceEditMutex);
        if (!ReadList(*core, kFavouritesKey, favourites) || !ReadList(*core, kRecentKey, recent))
        {
            return NotLoaded();
        }
    }

    try
    {
        json = BrowseFiles(query, favourites, recent, observation);
        if ((action == 1 || action == 2) && !query.folder.empty())
        {
            std::lock_guard coreLock(workspaceEditMutex);
            if (!ReadList(*core, kFavouritesKey, favourites) || !ReadList(*core, kRecentKey, recent))
            {
                return NotLoaded();
            }
            const bool favourite = action == 1;
            std::wstring& list = favourite ? favourites : recent;
            list = UpdateBrowserPaths(list, query.folder, favourite);
            Core::SettingSnapshot update;
            update.key = std::wstring(favourite ? kFavouritesKey : kRecentKey);
            update.value = Core::SettingValue::Text(list);
            if (core->ApplySettingsAtomically({update}, {}).Failed())
            {
                return MakeResult(RuntimeCode::Failed, L"File Browser preferences could not be saved.");
            }
            json = BrowseFiles(query, favourites, recent, observation);
        }
    }
    catch (const std::exception&)
    {
        return CouldNotOpen();
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
