// The three typed settings tables: application settings, the guest settings of each
// collection and the replay settings of each collection. Every row carries all five
// value columns as they are in the value, so a row read back is the value written.
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/SettingValueColumns.h"
#include "runtime/core/persistence/WorkspaceRowSynchronization.h"

#include "foundation/localization/LocalizationCatalog.h"

namespace Orvex::Native::Core
{
// Moves typed setting values between SettingValue objects and five value columns, for three tables
// that differ in their name and row key. Loads empty the caller's list, check that the connection
// is open and run their query through ReadRows, which rebuilds each value with ReadSettingValue.
// Writes lay out the same columns with BindSettingValue, so the order kind, boolean, integer,
// double, text must stay the same in both helpers and in the SQL. Application and guest settings
// are written one row at a time behind a shared change guard, while replay settings are replaced
// as a complete set inside one transaction.
SettingValue ReadSettingValue(std::int32_t kind, std::int32_t boolean, std::int64_t int64, double real,
                              std::wstring text)
{
    // The kind picks the one column that matters and the other four are ignored: kind 2 with
    // integer 300 gives Int64(300) whatever the boolean or text holds. The case numbers must stay
    // equal to the numbers BindSettingValue stores.
    switch (kind)
    {
    case 1:
        return SettingValue::Boolean(boolean != 0);
    case 2:
        return SettingValue::Int64(int64);
    case 3:
        return SettingValue::Double(real);
    case 4:
        return SettingValue::Text(std::move(text));
    case 5:
        return SettingValue::SecretReference(std::move(text));
    default:
        // An unknown kind reads as empty text instead of an error, so one such row does not stop
        // the load of the others.
        return SettingValue::Text(std::wstring());
    }
}

// Fills five consecutive parameters starting at `first`: with 2 they are 2 to 6, with 3 they are 3
// to 7. All five columns are bound whatever the kind, which lets the change guard compare whole
// rows. The first failed bind is returned and the rest are skipped.
CoreResult BindSettingValue(SQLiteStatement& statement, int first, const SettingValue& value)
{
    // The number of the kind goes into the database, so renumbering the kinds would change the
    // meaning of rows already stored.
    if (CoreResult bound = statement.BindInt(first, static_cast<std::int32_t>(value.kind)); bound.Failed())
    {
        return bound;
    }
    if (CoreResult bound = statement.BindInt(first + 1, value.booleanValue ? 1 : 0); bound.Failed())
    {
        return bound;
    }
    if (CoreResult bound = statement.BindInt64(first + 2, value.int64Value); bound.Failed())
    {
        return bound;
    }
    if (CoreResult bound = statement.BindDouble(first + 3, value.doubleValue); bound.Failed())
    {
        return bound;
    }
    return statement.BindText(first + 4, value.textValue);
}

namespace
{

// Runs a query of (key, kind, boolean, integer, double, text) rows with an optional
// collection parameter and appends every row.
CoreResult ReadRows(SQLiteConnection& connection, const char* sql, const std::wstring_view* collectionId,
                    std::vector<PersistedSettingRow>& rows)
{
    SQLiteStatement statement;
    if (CoreResult prepared = connection.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    // A null pointer means that the SQL has no parameter, as in LoadSettings, so nothing may be
    // bound.
    if (collectionId != nullptr)
    {
        if (CoreResult bound = statement.BindText(1, *collectionId); bound.Failed())
        {
            return bound;
        }
    }
    CoreResult stepped;
    // The loop ends both after the last row and on a failed step; `stepped` tells the two apart
    // and is therefore the result returned below.
    while (statement.StepRow(stepped))
    {
        // Result columns count from 0 while bound parameters count from 1. Each query passed in
        // must select the key first and then the five value columns in this order.
        rows.push_back(PersistedSettingRow{
            statement.ColumnText(0),
            ReadSettingValue(statement.ColumnInt(1), statement.ColumnInt(2), statement.ColumnInt64(3),
                             statement.ColumnDouble(4), statement.ColumnText(5))});
    }
    return stepped;
}

// Completes the WHERE of an upsert. Unqualified names mean the row already stored and `excluded`
// the row offered, and one differing column is enough to write. IS NOT also gives a definite
// answer for NULL, where <> would give NULL and skip the update. The time column is left out on
// purpose of the comparison: it would differ on nearly every call.
constexpr const char* kChangedValueGuard =
    " kind IS NOT excluded.kind OR boolean_value IS NOT excluded.boolean_value OR int64_value IS NOT "
    "excluded.int64_value OR double_value IS NOT excluded.double_value OR text_value IS NOT excluded.text_value;";

} // namespace

CoreResult PersistenceSession::LoadSettings(std::vector<PersistedSettingRow>& rows)
{
    const std::lock_guard lock(databaseLock_);
    // Emptied before the open check, so a caller never keeps rows of an earlier load after a
    // failure.
    rows.clear();
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core settings cannot be loaded before Persistence opens.");
    }
    // UpsertSetting does not filter the excluded keys, so a value written under one of them is
    // stored but does not come back from here.
    return ReadRows(connection_,
                    "SELECT key, kind, boolean_value, int64_value, double_value, text_value FROM core_settings "
                    "WHERE key NOT IN ('automation.localControls.bindings', 'appearance.useFloatingUi', "
                    "'appearance.useGlassBlur') ORDER BY key;",
                    nullptr, rows);
}

// Stores the key and the value only; the isDefault and requiresRestart flags of the snapshot are
// not written.
CoreResult PersistenceSession::UpsertSetting(const SettingSnapshot& setting)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core setting cannot be stored before Persistence opens.");
    }
    SQLiteStatement statement;
    // The literal ends in WHERE and the guard begins with a space, so the two join into valid SQL.
    // Six parameters are bound: the key, then the five value columns; the time comes from SQLite
    // itself.
    const std::string sql =
        std::string("INSERT INTO core_settings(key, kind, boolean_value, int64_value, double_value, text_value, "
                    "updated_utc) VALUES (?, ?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now')) "
                    "ON CONFLICT(key) DO UPDATE SET kind=excluded.kind, boolean_value=excluded.boolean_value, "
                    "int64_value=excluded.int64_value, double_value=excluded.double_value, "
                    "text_value=excluded.text_value, updated_utc=excluded.updated_utc WHERE") +
        kChangedValueGuard;
    if (CoreResult prepared = connection_.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, setting.key); bound.Failed())
    {
        return bound;
    }
    if (CoreResult bound = BindSettingValue(statement, 2, setting.value); bound.Failed())
    {
        return bound;
    }
    // When the guard finds no difference, SQLite treats the conflict as handled and changes
    // nothing, so an unchanged value is a success too.
    return statement.StepDone();
}

CoreResult PersistenceSession::LoadCollectionSettings(std::wstring_view collectionId,
                                                      std::vector<PersistedSettingRow>& rows)
{
    const std::lock_guard lock(databaseLock_);
    rows.clear();
    if (!connection_.IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.f4588f9088b56576");
    }
    // Refused after the list was emptied, so this failure also leaves the caller with no rows.
    if (collectionId.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.12c138be78dcb835");
    }
    return ReadRows(connection_,
                    "SELECT key, kind, boolean_value, int64_value, double_value, text_value FROM core_guest_settings "
                    "WHERE collection_id = ? ORDER BY key;",
                    &collectionId, rows);
}

CoreResult PersistenceSession::UpsertCollectionSetting(std::wstring_view collectionId, const SettingSnapshot& setting)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.PersistenceSession.05f9683f4f9d");
    }
    if (collectionId.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.PersistenceSession.391438a0cfc1");
    }
    SQLiteStatement statement;
    // The conflict target is the pair of collection and key, so the same key in two collections
    // makes two independent rows. It needs a matching unique constraint or primary key on the
    // table, or SQLite rejects the statement.
    const std::string sql =
        std::string("INSERT INTO core_guest_settings(collection_id, key, kind, boolean_value, int64_value, "
                    "double_value, text_value, updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, "
                    "strftime('%Y-%m-%dT%H:%M:%fZ','now')) ON CONFLICT(collection_id, key) DO UPDATE SET "
                    "kind=excluded.kind, boolean_value=excluded.boolean_value, int64_value=excluded.int64_value, "
                    "double_value=excluded.double_value, text_value=excluded.text_value, "
                    "updated_utc=excluded.updated_utc WHERE") +
        kChangedValueGuard;
    if (CoreResult prepared = connection_.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, collectionId); bound.Failed())
    {
        return bound;
    }
    if (CoreResult bound = statement.BindText(2, setting.key); bound.Failed())
    {
        return bound;
    }
    // The collection and the key take parameters 1 and 2, so the value starts at 3 and ends at 7.
    if (CoreResult bound = BindSettingValue(statement, 3, setting.value); bound.Failed())
    {
        return bound;
    }
    return statement.StepDone();
}

CoreResult PersistenceSession::LoadReplaySettings(std::wstring_view collectionId,
                                                  std::vector<PersistedSettingRow>& rows)
{
    const std::lock_guard lock(databaseLock_);
    rows.clear();
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen,
                           L"Core Darara Didir settings cannot be loaded before Persistence opens.");
    }
    // Rows come back sorted by key, not in the order in which they were given to
    // UpsertReplaySettings.
    return ReadRows(connection_,
                    "SELECT key, kind, boolean_value, int64_value, double_value, text_value FROM core_replay_settings "
                    "WHERE collection_id = ? ORDER BY key;",
                    &collectionId, rows);
}

// Takes the complete set of settings, not a list of changes: a caller that wants to alter one
// value must pass the others as well.
CoreResult PersistenceSession::UpsertReplaySettings(std::wstring_view collectionId,
                                                    const std::vector<PersistedSettingRow>& rows)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen,
                           L"Core Darara Didir settings cannot be stored before Persistence opens.");
    }
    if (collectionId.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core Darara Didir settings require collection identity.");
    }
    // Each early return in the action is a failed result, which makes ExecuteTransaction roll this
    // level back, so the stored set is either replaced completely or left as it was. Inside a
    // caller's transaction this is a nested level.
    return ExecuteTransaction([&]() -> CoreResult {
        WorkspaceRowSynchronization synchronization(connection_);
        if (CoreResult begun = synchronization.Begin(false); begun.Failed())
        {
            return begun;
        }
        // Names the table and the collection the new rows belong to, before the first insert; rows
        // of other collections are outside this replacement.
        if (CoreResult prepared =
                synchronization.PreparePartition("core_replay_settings", "collection_id", collectionId);
            prepared.Failed())
        {
            return prepared;
        }
        // An empty set is an error, so this method cannot be used to clear a collection's
        // settings. The failure also undoes the preparation above.
        if (rows.empty())
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, L"Core Darara Didir settings cannot be empty.");
        }
        for (const PersistedSettingRow& row : rows)
        {
            // Keys are checked as the loop reaches them: an empty third key fails after two rows
            // were already handed over, and the rollback discards those two.
            if (row.key.empty())
            {
                return CoreFailure(CoreErrorCode::InvalidArgument, L"Core Darara Didir setting key is required.");
            }
            SQLiteStatement statement;
            // Prepared through the synchronization and not through the connection, because it
            // decides which rows really differ. That is why this is a plain INSERT without the
            // conflict clause and guard of the single-row upserts.
            if (CoreResult prepared = synchronization.Prepare(
                    "INSERT INTO core_replay_settings(collection_id, key, kind, boolean_value, int64_value, "
                    "double_value, text_value, updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, "
                    "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                    statement);
                prepared.Failed())
            {
                return prepared;
            }
            if (CoreResult bound = statement.BindText(1, collectionId); bound.Failed())
            {
                return bound;
            }
            if (CoreResult bound = statement.BindText(2, row.key); bound.Failed())
            {
                return bound;
            }
            if (CoreResult bound = BindSettingValue(statement, 3, row.value); bound.Failed())
            {
                return bound;
            }
            if (CoreResult stepped = statement.StepDone(); stepped.Failed())
            {
                return stepped;
            }
        }
        // Reached only after every row was accepted; its result decides whether the transaction
        // commits.
        return synchronization.Finish();
    });
}

} // namespace Orvex::Native::Core
