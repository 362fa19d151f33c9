// The assistant's conversation history and the last size of each desktop window,
// kept as metadata rows whose contents the engine neither reads nor changes.
#include "runtime/core/persistence/PersistenceSession.h"

#include "foundation/core/SettingValue.h"
#include "foundation/localization/LocalizationCatalog.h"

namespace Orvex::Native::Core
{
namespace
{

// Keeps two kinds of desktop state in the session's metadata rows: one text under a fixed key, and
// one width and height pair per window under a shared key prefix. Saving checks lengths, key
// characters and ranges before a row is written, and loading hands the result back as text. SQLite
// gathers the window rows into one JSON object, so what the save method writes has to stay valid
// JSON. Each session method holds databaseLock_ while it touches the database.
constexpr std::wstring_view kAssistantHistoryKey = L"assistant.history";
// The query in LoadDesktopWindowSizes repeats these 19 characters as its GLOB pattern and as the
// offset 20, so all three change together.
constexpr std::wstring_view kWindowSizePrefix = L"desktop.windowSize.";
constexpr std::size_t kMaximumHistoryLength = std::size_t{1} << 24;
constexpr std::size_t kMaximumWindowKeyLength = 160;
constexpr std::uint32_t kMaximumWindowExtent = 4194304;

bool IsWindowKeyCharacter(wchar_t c) noexcept
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'.' || c == L'-' ||
           c == L'_';
}

bool IsValidWindowKey(std::wstring_view key) noexcept
{
    if (key.empty() || key.size() > kMaximumWindowKeyLength)
    {
        return false;
    }
    for (const wchar_t c : key)
    {
        if (!IsWindowKeyCharacter(c))
        {
            return false;
        }
    }
    return true;
}

bool IsValidWindowExtent(std::uint32_t extent) noexcept
{
    // Both ends are included: 1 and 4194304 pass, 0 and 4194305 do not.
    return extent >= 1 && extent <= kMaximumWindowExtent;
}

} // namespace

CoreResult PersistenceSession::LoadAssistantHistory(std::wstring& history)
{
    const std::lock_guard lock(databaseLock_);
    return LoadMetadata(kAssistantHistoryKey, history);
}

CoreResult PersistenceSession::SaveAssistantHistory(std::wstring_view history)
{
    const std::lock_guard lock(databaseLock_);
    if (history.size() > kMaximumHistoryLength)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Conversation history is full. Remove an older conversation and try again.");
    }
    return ExecuteTransaction([&] { return UpsertMetadata(kAssistantHistoryKey, history); });
}

CoreResult PersistenceSession::LoadDesktopWindowSizes(std::wstring& sizes)
{
    const std::lock_guard lock(databaseLock_);
    SQLiteStatement statement;
    // SQLite's substr counts from 1, so 20 drops the prefix: a row desktop.windowSize.main holding
    // [1280,720] becomes {"main":[1280,720]}. The json call embeds the array instead of a quoted
    // string, and json_valid skips rows that would make it raise an error. With no matching row
    // the aggregate still yields one row, {}.
    if (CoreResult prepared =
            connection_.Prepare("SELECT json_group_object(substr(key, 20), json(value)) FROM core_metadata "
                                "WHERE key GLOB 'desktop.windowSize.*' AND json_valid(value);",
                                statement);
        prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    if (statement.StepRow(stepped))
    {
        sizes = statement.ColumnText(0);
    }
    return stepped;
}

CoreResult PersistenceSession::SaveDesktopWindowSize(std::wstring_view windowKey, std::uint32_t width,
                                                     std::uint32_t height)
{
    if (!IsValidWindowKey(windowKey) || !IsValidWindowExtent(width) || !IsValidWindowExtent(height))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"desktop.windowSize.invalid");
    }
    std::wstring key(kWindowSizePrefix);
    key += windowKey;
    const std::wstring value = L"[" + ToWide(width) + L"," + ToWide(height) + L"]";
    const std::lock_guard lock(databaseLock_);
    return UpsertMetadata(key, value);
}

} // namespace Orvex::Native::Core
