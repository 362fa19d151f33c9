#include "runtime/core/persistence/PlatformChatTemporaryStore.h"

#include "runtime/core/persistence/StatementBinder.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <system_error>

namespace Orvex::Native::Core
{
namespace
{

constexpr const char* kSchema = R"sql(
CREATE TABLE platform_chat_seen_messages (
    message_id TEXT NOT NULL PRIMARY KEY
);
CREATE TABLE platform_chat_messages (
    sequence_number          INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    message_id               TEXT    NOT NULL UNIQUE,
    is_paid                  INTEGER NOT NULL CHECK(is_paid IN (0,1)),
    author                   TEXT    NOT NULL,
    message_text             TEXT    NOT NULL,
    platform_name            TEXT    NOT NULL,
    source_name              TEXT    NOT NULL,
    source_label             TEXT    NOT NULL,
    type_label               TEXT    NOT NULL,
    payment_label            TEXT    NOT NULL,
    created_label            TEXT    NOT NULL,
    author_profile_image_url TEXT    NOT NULL,
    media_url                TEXT    NOT NULL,
    sticker_alt_text         TEXT    NOT NULL,
    message_kind             INTEGER NOT NULL,
    created_unix_seconds     INTEGER NOT NULL
);
CREATE INDEX platform_chat_messages_free_order ON platform_chat_messages(is_paid, sequence_number DESC);
CREATE TABLE platform_chat_message_parts (
    message_id TEXT    NOT NULL REFERENCES platform_chat_messages(message_id) ON DELETE CASCADE,
    part_order INTEGER NOT NULL,
    part_text  TEXT    NOT NULL,
    image_url  TEXT    NOT NULL,
    alt_text   TEXT    NOT NULL,
    is_image   INTEGER NOT NULL CHECK(is_image IN (0,1)),
    PRIMARY KEY(message_id, part_order)
);
)sql";

// A keyed failure that keeps the cause's detail and native code.
CoreResult FailureFrom(CoreErrorCode code, std::wstring_view key, const CoreResult& cause)
{
    return Localization::Failure(code, key, cause.detail, cause.nativeCode);
}

CoreResult InsertMessage(SQLiteConnection& connection, const PlatformChatTemporaryMessageRecord& record)
{
    {
        SQLiteStatement statement;
        if (CoreResult prepared = connection.Prepare(
                "INSERT OR IGNORE INTO platform_chat_seen_messages(message_id) VALUES(?1);", statement);
            prepared.Failed())
        {
            return prepared;
        }
        if (CoreResult stepped = StatementBinder(statement).Text(record.messageId).Step(); stepped.Failed())
        {
            return stepped;
        }
    }
    {
        SQLiteStatement statement;
        if (CoreResult prepared = connection.Prepare(
                "INSERT INTO platform_chat_messages(message_id,is_paid,author,message_text,platform_name,"
                "source_name,source_label,type_label,payment_label,created_label,author_profile_image_url,"
                "media_url,sticker_alt_text,message_kind,created_unix_seconds) "
                "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15);",
                statement);
            prepared.Failed())
        {
            return prepared;
        }
        constexpr std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (CoreResult stepped =
                StatementBinder(statement)
                    .Text(record.messageId)
                    .Flag(record.isPaid)
                    .Text(record.author)
                    .Text(record.messageText)
                    .Text(record.platformName)
                    .Text(record.sourceName)
                    .Text(record.sourceLabel)
                    .Text(record.typeLabel)
                    .Text(record.paymentLabel)
                    .Text(record.createdLabel)
                    .Text(record.authorProfileImageUrl)
                    .Text(record.mediaUrl)
                    .Text(record.stickerAltText)
                    .Int64(static_cast<std::int64_t>(record.messageKind))
                    .Int64(static_cast<std::int64_t>(std::min(record.createdUnixSeconds, largest)))
                    .Step();
            stepped.Failed())
        {
            return stepped;
        }
    }
    std::int64_t order = 0;
    for (const PlatformChatTemporaryMessagePartRecord& part : record.parts)
    {
        SQLiteStatement statement;
        if (CoreResult prepared = connection.Prepare(
                "INSERT INTO platform_chat_message_parts(message_id,part_order,part_text,image_url,alt_text,"
                "is_image) VALUES(?1,?2,?3,?4,?5,?6);",
                statement);
            prepared.Failed())
        {
            return prepared;
        }
        if (CoreResult stepped = StatementBinder(statement)
                                     .Text(record.messageId)
                                     .Int64(order++)
                                     .Text(part.partText)
                                     .Text(part.imageUrl)
                                     .Text(part.altText)
                                     .Flag(part.isImage)
                                     .Step();
            stepped.Failed())
        {
            return stepped;
        }
    }
    if (!record.isPaid)
    {
        SQLiteStatement statement;
        if (CoreResult prepared = connection.Prepare(
                "DELETE FROM platform_chat_messages WHERE message_id IN (SELECT message_id FROM "
                "platform_chat_messages WHERE is_paid=0 ORDER BY sequence_number DESC LIMIT -1 OFFSET ?1);",
                statement);
            prepared.Failed())
        {
            return prepared;
        }
        if (CoreResult stepped =
                StatementBinder(statement).Int64(PlatformChatTemporaryStore::kUnpaidMessageLimit).Step();
            stepped.Failed())
        {
            return stepped;
        }
    }
    return connection.Execute("COMMIT;");
}

} // namespace

PlatformChatTemporaryStore::~PlatformChatTemporaryStore()
{
    const std::lock_guard guard(lock_);
    connection_.Close();
}

std::filesystem::path PlatformChatTemporaryStore::ResolveDatabasePath()
{
    return Paths::ResolveApplicationDataPath({L"Temp", L"PlatformChat", L"current.db"});
}

void PlatformChatTemporaryStore::DeleteDatabaseFiles(const std::filesystem::path& path)
{
    if (path.empty())
    {
        return;
    }
    for (const char* suffix : {"", "-wal", "-shm"})
    {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(path.native() + suffix), ignored);
    }
}

CoreResult PlatformChatTemporaryStore::CreateSchemaLocked()
{
    for (const char* pragma : {"PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;", "PRAGMA foreign_keys=ON;"})
    {
        if (CoreResult applied = connection_.Execute(pragma); applied.Failed())
        {
            return applied;
        }
    }
    if (CoreResult created = connection_.Execute(kSchema); created.Failed())
    {
        return FailureFrom(CoreErrorCode::NotOpen, L"native.6673e2126966acaa", created);
    }
    return CoreOk();
}

CoreResult PlatformChatTemporaryStore::BeginNewBroadcast()
{
    const std::lock_guard guard(lock_);
    connection_.Close();
    try
    {
        databasePath_ = ResolveDatabasePath();
    }
    catch (const std::exception&)
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.c944a2cecee7cb58");
    }
    DeleteDatabaseFiles(databasePath_);
    if (CoreResult opened = connection_.Open(databasePath_); opened.Failed())
    {
        connection_.Close();
        return FailureFrom(CoreErrorCode::NotOpen, L"native.c944a2cecee7cb58", opened);
    }
    if (CoreResult created = CreateSchemaLocked(); created.Failed())
    {
        connection_.Close();
        DeleteDatabaseFiles(databasePath_);
        return created;
    }
    return CoreOk();
}

CoreResult PlatformChatTemporaryStore::AppendMessage(const PlatformChatTemporaryMessageRecord& record)
{
    if (record.messageId.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.0bb553b7c1feea74");
    }
    const std::lock_guard guard(lock_);
    if (!connection_.IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.71f5e85b096ea309");
    }
    if (CoreResult begun = connection_.Execute("BEGIN IMMEDIATE TRANSACTION;"); begun.Failed())
    {
        return begun;
    }
    CoreResult stored = InsertMessage(connection_, record);
    if (stored.Failed())
    {
        (void)connection_.Execute("ROLLBACK;");
    }
    return stored;
}

CoreResult PlatformChatTemporaryStore::RemoveMessage(std::wstring_view messageId)
{
    const std::lock_guard guard(lock_);
    SQLiteStatement statement;
    if (CoreResult prepared = connection_.Prepare("DELETE FROM platform_chat_messages WHERE message_id=?1;", statement);
        prepared.Failed())
    {
        return prepared;
    }
    return StatementBinder(statement).Text(messageId).Step();
}

void PlatformChatTemporaryStore::CloseKeepingData()
{
    const std::lock_guard guard(lock_);
    connection_.Close();
}

void PlatformChatTemporaryStore::DeleteBroadcastData()
{
    const std::lock_guard guard(lock_);
    connection_.Close();
    if (databasePath_.empty())
    {
        try
        {
            databasePath_ = ResolveDatabasePath();
        }
        catch (const std::exception&)
        {
            return;
        }
    }
    DeleteDatabaseFiles(databasePath_);
}

bool PlatformChatTemporaryStore::IsOpen() const
{
    const std::lock_guard guard(lock_);
    return connection_.IsOpen();
}

std::filesystem::path PlatformChatTemporaryStore::DatabasePath() const
{
    const std::lock_guard guard(lock_);
    if (!databasePath_.empty())
    {
        return databasePath_;
    }
    try
    {
        return ResolveDatabasePath();
    }
    catch (const std::exception&)
    {
        return {};
    }
}

} // namespace Orvex::Native::Core
