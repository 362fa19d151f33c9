#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/persistence/SQLiteConnection.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

struct PlatformChatTemporaryMessagePartRecord
{
    std::wstring partText;
    std::wstring imageUrl;
    std::wstring altText;
    bool isImage = false;
};

struct PlatformChatTemporaryMessageRecord
{
    std::wstring messageId;
    std::wstring author;
    std::wstring messageText;
    std::wstring platformName;
    std::wstring sourceName;
    std::wstring sourceLabel;
    std::wstring typeLabel;
    std::wstring paymentLabel;
    std::wstring createdLabel;
    std::wstring authorProfileImageUrl;
    std::wstring mediaUrl;
    std::wstring stickerAltText;
    std::vector<PlatformChatTemporaryMessagePartRecord> parts;
    std::uint32_t messageKind = 0;
    std::uint64_t createdUnixSeconds = 0;
    bool isPaid = false;
};

// The platform chat of the current broadcast, in a database file of its own
// ("Temp/PlatformChat/current.db" in the application data folder). Every broadcast
// starts from a fresh file; at its end the file is kept until the next broadcast or
// deleted. Paid messages are kept; unpaid ones are capped at the newest 2,000.
class PlatformChatTemporaryStore
{
public:
    static constexpr std::int64_t kUnpaidMessageLimit = 2000;

    PlatformChatTemporaryStore() = default;
    ~PlatformChatTemporaryStore();
    PlatformChatTemporaryStore(const PlatformChatTemporaryStore&) = delete;
    PlatformChatTemporaryStore& operator=(const PlatformChatTemporaryStore&) = delete;

    // Deletes the files of the previous broadcast and opens a fresh database.
    CoreResult BeginNewBroadcast();
    // Stores one message with its parts in one immediate transaction; a message id
    // still stored fails with InvalidState and changes nothing.
    CoreResult AppendMessage(const PlatformChatTemporaryMessageRecord& record);
    // Deletes one message and its parts; an unknown id changes nothing.
    CoreResult RemoveMessage(std::wstring_view messageId);
    void CloseKeepingData();
    void DeleteBroadcastData();
    bool IsOpen() const;
    // The file in use, or the default location before any was chosen.
    std::filesystem::path DatabasePath() const;

    // The default location; throws as the application data resolver does.
    static std::filesystem::path ResolveDatabasePath();
    // Deletes the file and its "-wal" and "-shm" companions, ignoring every error.
    static void DeleteDatabaseFiles(const std::filesystem::path& path);

private:
    // Prepared once per database and reused for every message.
    struct Statements
    {
        SQLiteStatement seen;
        SQLiteStatement message;
        SQLiteStatement part;
        SQLiteStatement trimOldestUnpaid;
        SQLiteStatement remove;
    };

    CoreResult CreateSchemaLocked();
    CoreResult PrepareStatementsLocked();
    // Inside the open transaction; commits it.
    CoreResult InsertMessageLocked(const PlatformChatTemporaryMessageRecord& record);
    void CloseLocked() noexcept;

    mutable std::mutex lock_;
    SQLiteConnection connection_;
    Statements statements_;
    // The unpaid rows of the open database, so trimming needs no count.
    std::int64_t unpaidCount_ = 0;
    std::filesystem::path databasePath_;
};

} // namespace Orvex::Native::Core
