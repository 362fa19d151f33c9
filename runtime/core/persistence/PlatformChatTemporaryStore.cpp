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

} // namespace

PlatformChatTemporaryStore::~PlatformChatTemporaryStore()
{
    const std::lock_guard guard(lock_);
    CloseLocked();
}

void PlatformChatTemporaryStore::CloseLocked() noexcept
{
    // Statements go before their connection.
    statements_ = {};
    unpaidCount_ = 0;
    connection_.Close();
}

CoreResult PlatformChatTemporaryStore::PrepareStatementsLocked()
{
    const std::pair<const char*, SQLiteStatement*> statements[] = {
        {"INSERT OR IGNORE INTO platform_chat_seen_messages(message_id) VALUES(?1);", &statements_.seen},
        {"INSERT INTO platform_chat_messages(message_id,is_paid,author,message_text,platform_name,"
         "source_name,source_label,type_label,payment_label,created_label,author_profile_image_url,"
         "media_url,sticker_alt_text,message_kind,created_unix_seconds) "
         "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15);",
         &statements_.message},
        {"INSERT INTO platform_chat_message_parts(message_id,part_order,part_text,image_url,alt_text,"
         "is_image) VALUES(?1,?2,?3,?4,?5,?6);",
         &statements_.part},
        // The index on (is_paid, sequence_number) finds the oldest unpaid row at once.
        {"DELETE FROM platform_chat_messages WHERE sequence_number=(SELECT sequence_number FROM "
         "platform_chat_messages WHERE is_paid=0 ORDER BY sequence_number ASC LIMIT 1);",
         &statements_.trimOldestUnpaid},
        {"DELETE FROM platform_chat_messages WHERE message_id=?1 RETURNING is_paid;", &statements_.remove},
    };
    for (const auto& [sql, statement] : statements)
    {
        if (CoreResult prepared = connection_.Prepare(sql, *statement); prepared.Failed())
        {
            return prepared;
        }
    }
    return CoreOk();
}

CoreResult PlatformChatTemporaryStore::InsertMessageLocked(const PlatformChatTemporaryMessageRecord& record)
{
    statements_.seen.Reset();
    if (CoreResult stepped = StatementBinder(statements_.seen).Text(record.messageId).Step(); stepped.Failed())
    {
        return stepped;
    }
    constexpr std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    statements_.message.Reset();
    if (CoreResult stepped = StatementBinder(statements_.message)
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
    std::int64_t order = 0;
    for (const PlatformChatTemporaryMessagePartRecord& part : record.parts)
    {
        statements_.part.Reset();
        if (CoreResult stepped = StatementBinder(statements_.part)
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
    std::int64_t unpaid = unpaidCount_ + (record.isPaid ? 0 : 1);
    if (unpaid > kUnpaidMessageLimit)
    {
        statements_.trimOldestUnpaid.Reset();
        if (CoreResult stepped = statements_.trimOldestUnpaid.StepDone(); stepped.Failed())
        {
            return stepped;
        }
        --unpaid;
    }
    if (CoreResult committed = connection_.Execute("COMMIT;"); committed.Failed())
    {
        return committed;
    }
    unpaidCount_ = unpaid;
    return CoreOk();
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
    CloseLocked();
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
        CloseLocked();
        return FailureFrom(CoreErrorCode::NotOpen, L"native.c944a2cecee7cb58", opened);
    }
    CoreResult created = CreateSchemaLocked();
    if (created.Succeeded())
    {
        created = PrepareStatementsLocked();
    }
    if (created.Failed())
    {
        CloseLocked();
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
    CoreResult stored = InsertMessageLocked(record);
    if (stored.Failed())
    {
        (void)connection_.Execute("ROLLBACK;");
    }
    return stored;
}

CoreResult PlatformChatTemporaryStore::RemoveMessage(std::wstring_view messageId)
{
    const std::lock_guard guard(lock_);
    if (!connection_.IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.71f5e85b096ea309");
    }
    SQLiteStatement& remove = statements_.remove;
    remove.Reset();
    if (CoreResult bound = remove.BindText(1, messageId); bound.Failed())
    {
        return bound;
    }
    CoreResult stepped;
    while (remove.StepRow(stepped))
    {
        if (remove.ColumnInt(0) == 0)
        {
            --unpaidCount_;
        }
    }
    remove.Reset();
    return stepped;
}

void PlatformChatTemporaryStore::CloseKeepingData()
{
    const std::lock_guard guard(lock_);
    CloseLocked();
}

void PlatformChatTemporaryStore::DeleteBroadcastData()
{
    const std::lock_guard guard(lock_);
    CloseLocked();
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
