// The recording marks of each recorded or broadcast session of an output: one artifact
// row with its ordered range rows.
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/StatementBinder.h"
#include "runtime/core/persistence/WorkspaceRowSynchronization.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <unordered_map>

namespace Orvex::Native::Core
{
namespace
{

// Takes the raw number instead of the enum so that LoadOutputMarkArtifacts can test a stored value
// before casting it, while ValidRange uses the same test on the way in. The bounds are inclusive:
// 1 and 7 pass, 0 and 8 do not. A new category needs this upper bound raised, or its ranges can be
// neither saved nor loaded.
bool ValidCategory(std::int32_t category) noexcept
{
    return category >= 1 && category <= 7;
}

// Gate for ranges about to be saved; loading repeats just the category part. An out timestamp of 0
// passes with any non-negative in point, so in 500 with out 0 is accepted. Otherwise the out point
// may not lie before the in point: 500 to 500 passes, 500 to 400 fails.
bool ValidRange(const PersistedOutputMarkRangeRow& range) noexcept
{
    return !range.rangeId.empty() && ValidCategory(static_cast<std::int32_t>(range.category)) &&
           range.inTimestampNs >= 0 && range.outTimestampNs >= 0 &&
           (range.outTimestampNs == 0 || range.outTimestampNs >= range.inTimestampNs);
}

// Both load queries write the layout filter with two anonymous placeholders, so the same id is
// bound at positions 1 and 2. A query passed here has to keep those two as its first placeholders,
// since an extra one in front would shift both bindings.
CoreResult PrepareForLayout(SQLiteConnection& connection, const char* sql, std::wstring_view layoutId,
                            SQLiteStatement& statement)
{
    if (CoreResult prepared = connection.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, layoutId); bound.Failed())
    {
        return bound;
    }
    return statement.BindText(2, layoutId);
}

} // namespace

// Loads in two passes: the artifact rows first, then the ranges of all of them in one joined
// query, handed out by artifact id. This avoids one range query per artifact. The output is
// cleared before the first check, and a failure halfway leaves the rows read so far in it, so
// callers must look at the result before using the vector.
CoreResult PersistenceSession::LoadOutputMarkArtifacts(std::wstring_view layoutId,
                                                       std::vector<PersistedOutputMarkArtifactRow>& artifacts)
{
    const std::lock_guard lock(databaseLock_);
    artifacts.clear();
    if (!connection_.IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.d777df609266752d");
    }
    // Maps an artifact id to its index in the output. An index stays right while emplace_back
    // moves the vector to new storage; a pointer or reference to an element would not.
    std::unordered_map<std::wstring, std::size_t> positions;
    {
        SQLiteStatement statement;
        if (CoreResult prepared = PrepareForLayout(
                connection_,
                "SELECT artifact_id, collection_id, layout_id, layout_name, profile_id, profile_name, family, "
                "media_path, manual_sidecar_path, auto_sidecar_path, started_unix_ms, completed FROM "
                "core_output_mark_artifacts WHERE (? = '' OR layout_id = ?) ORDER BY started_unix_ms DESC, "
                "profile_name COLLATE NOCASE ASC, artifact_id ASC;",
                layoutId, statement);
            prepared.Failed())
        {
            return prepared;
        }
        CoreResult stepped;
        while (statement.StepRow(stepped))
        {
            PersistedOutputMarkArtifactRow& artifact = artifacts.emplace_back();
            artifact.artifactId = statement.ColumnText(0);
            artifact.collectionId = statement.ColumnText(1);
            artifact.layoutId = statement.ColumnText(2);
            artifact.layoutName = statement.ColumnText(3);
            artifact.profileId = statement.ColumnText(4);
            artifact.profileName = statement.ColumnText(5);
            // Every stored number except 2 is read as Recording. This is more lenient than the
            // category of a range, where an unknown number fails the load.
            artifact.family = statement.ColumnInt(6) == 2 ? PersistedOutputMarkFamily::Broadcasting
                                                          : PersistedOutputMarkFamily::Recording;
            artifact.mediaPath = statement.ColumnText(7);
            artifact.manualSidecarPath = statement.ColumnText(8);
            artifact.autoSidecarPath = statement.ColumnText(9);
            artifact.startedUnixMs = statement.ColumnInt64(10);
            artifact.completed = statement.ColumnInt64(11) != 0;
            positions.emplace(artifact.artifactId, artifacts.size() - 1);
        }
        // One return serves two cases: a failed step hands back its error, and a clean run without
        // artifacts hands back its success. In the second case there is nothing to attach ranges
        // to, so the range query is skipped.
        if (stepped.Failed() || artifacts.empty())
        {
            return stepped;
        }
    }
    SQLiteStatement statement;
    // Uses the same layout filter as the artifact query, so each range should find its artifact in
    // the map. Ranges of two artifacts with the same start time can arrive interleaved; that does
    // no harm, because each row is placed by its own artifact id and sort_order still rises within
    // one artifact.
    if (CoreResult prepared = PrepareForLayout(
            connection_,
            "SELECT r.artifact_id, r.range_id, r.category, r.source_occurrence_id, r.source_id, r.source_name, "
            "r.in_timestamp_ns, r.out_timestamp_ns FROM core_output_mark_ranges r INNER JOIN "
            "core_output_mark_artifacts a ON a.artifact_id = r.artifact_id WHERE (? = '' OR a.layout_id = ?) "
            "ORDER BY a.started_unix_ms DESC, r.sort_order ASC;",
            layoutId, statement);
        prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    while (statement.StepRow(stepped))
    {
        // A miss means the two queries disagree about which artifacts exist. The whole load fails
        // then, rather than dropping the range and returning an artifact that looks complete.
        const auto found = positions.find(statement.ColumnText(0));
        if (found == positions.end())
        {
            return Localization::Failure(CoreErrorCode::InvalidData, L"native.40c9c230a6eccce2");
        }
        // The number is checked as an integer first, so the cast below cannot produce an enum
        // value outside the accepted range.
        const std::int32_t category = statement.ColumnInt(2);
        if (!ValidCategory(category))
        {
            return Localization::Failure(CoreErrorCode::InvalidData, L"native.679eedad31c41716");
        }
        PersistedOutputMarkRangeRow& range = artifacts[found->second].ranges.emplace_back();
        range.rangeId = statement.ColumnText(1);
        range.category = static_cast<PersistedOutputMarkCategory>(category);
        range.sourceOccurrenceId = statement.ColumnText(3);
        range.sourceId = statement.ColumnText(4);
        range.sourceName = statement.ColumnText(5);
        range.inTimestampNs = statement.ColumnInt64(6);
        range.outTimestampNs = statement.ColumnInt64(7);
    }
    return stepped;
}

// Stores one artifact together with its full list of ranges in a single transaction. The plain
// INSERT statements are prepared through the row synchronization and not through the connection,
// which is why both tables get their partition for this artifact id before the first row is
// written.
CoreResult PersistenceSession::SaveOutputMarkArtifact(const PersistedOutputMarkArtifactRow& artifact)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.5c68bac4f1549792");
    }
    // The two sidecar paths are left out of this check on purpose of the data model: an artifact
    // may have neither. The start time has to be positive, and loading sorts by it. All of this
    // runs before the transaction, so a rejected artifact touches no table.
    if (artifact.artifactId.empty() || artifact.collectionId.empty() || artifact.layoutId.empty() ||
        artifact.layoutName.empty() || artifact.profileId.empty() || artifact.profileName.empty() ||
        artifact.mediaPath.empty() || artifact.startedUnixMs <= 0)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.bdd43b775f09e948");
    }
    // An enum variable can hold a number that is none of its names. Such a value is refused here
    // because loading would turn it into Recording without a word.
    if (artifact.family != PersistedOutputMarkFamily::Recording &&
        artifact.family != PersistedOutputMarkFamily::Broadcasting)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.c54c992c8df13efb");
    }
    return ExecuteTransaction([&]() -> CoreResult {
        WorkspaceRowSynchronization synchronization(connection_);
        if (CoreResult begun = synchronization.Begin(false); begun.Failed())
        {
            return begun;
        }
        // Ranges come before the artifacts they belong to, the same dependants-first order that
        // DeleteOutputMarkArtifact uses.
        for (const char* table : {"core_output_mark_ranges", "core_output_mark_artifacts"})
        {
            if (CoreResult prepared = synchronization.PreparePartition(table, "artifact_id", artifact.artifactId);
                prepared.Failed())
            {
                return prepared;
            }
        }
        {
            SQLiteStatement statement;
            if (CoreResult prepared = synchronization.Prepare(
                    "INSERT INTO core_output_mark_artifacts(artifact_id, collection_id, layout_id, layout_name, "
                    "profile_id, profile_name, family, media_path, manual_sidecar_path, auto_sidecar_path, "
                    "started_unix_ms, completed, updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                    statement);
                prepared.Failed())
            {
                return prepared;
            }
            // The binder takes values by position, so this chain must follow the column list
            // exactly. It supplies twelve values for thirteen columns, since updated_utc is
            // computed by SQLite inside the statement.
            if (CoreResult stepped = StatementBinder(statement)
                                         .Text(artifact.artifactId)
                                         .Text(artifact.collectionId)
                                         .Text(artifact.layoutId)
                                         .Text(artifact.layoutName)
                                         .Text(artifact.profileId)
                                         .Text(artifact.profileName)
                                         .Int(static_cast<std::int32_t>(artifact.family))
                                         .Text(artifact.mediaPath)
                                         .Text(artifact.manualSidecarPath)
                                         .Text(artifact.autoSidecarPath)
                                         .Int64(artifact.startedUnixMs)
                                         .Flag(artifact.completed)
                                         .Step();
                stepped.Failed())
            {
                return stepped;
            }
        }
        // The order of the vector becomes the stored order. The counter starts at 1 and moves on
        // as each range is bound, so three ranges get 1, 2 and 3, and loading sorts by that number
        // to return them in the same sequence.
        std::int64_t position = 1;
        for (const PersistedOutputMarkRangeRow& range : artifact.ranges)
        {
            // By now the artifact row has been written. A bad range therefore has to leave through
            // the failed result of this body, so that ExecuteTransaction ends the whole save as a
            // failure and not just this range.
            if (!ValidRange(range))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.7952e1b90a62b911");
            }
            SQLiteStatement statement;
            if (CoreResult prepared = synchronization.Prepare(
                    "INSERT INTO core_output_mark_ranges(artifact_id, range_id, sort_order, category, "
                    "source_occurrence_id, source_id, source_name, in_timestamp_ns, out_timestamp_ns, updated_utc) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                    statement);
                prepared.Failed())
            {
                return prepared;
            }
            if (CoreResult stepped = StatementBinder(statement)
                                         .Text(artifact.artifactId)
                                         .Text(range.rangeId)
                                         .Int64(position++)
                                         .Int(static_cast<std::int32_t>(range.category))
                                         .Text(range.sourceOccurrenceId)
                                         .Text(range.sourceId)
                                         .Text(range.sourceName)
                                         .Int64(range.inTimestampNs)
                                         .Int64(range.outTimestampNs)
                                         .Step();
                stepped.Failed())
            {
                return stepped;
            }
        }
        // Comes last, once every row has been written, and its result decides the outcome of the
        // body. The early returns above skip it.
        return synchronization.Finish();
    });
}

// Removes an artifact and its ranges in one transaction. An id that matches no row is no error,
// since a DELETE that finds nothing still succeeds.
CoreResult PersistenceSession::DeleteOutputMarkArtifact(std::wstring_view artifactId)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.PersistenceSession.969fc6e1b284");
    }
    if (artifactId.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.b5cc2bd05c3ef7bd");
    }
    return ExecuteTransaction([&]() -> CoreResult {
        // Ranges go first so that at no point a range row is left without its artifact. Both
        // tables are named explicitly, so the result does not depend on a cascading foreign key.
        for (const char* sql : {"DELETE FROM core_output_mark_ranges WHERE artifact_id = ?;",
                                "DELETE FROM core_output_mark_artifacts WHERE artifact_id = ?;"})
        {
            SQLiteStatement statement;
            if (CoreResult prepared = connection_.Prepare(sql, statement); prepared.Failed())
            {
                return prepared;
            }
            if (CoreResult stepped = StatementBinder(statement).Text(artifactId).Step(); stepped.Failed())
            {
                return stepped;
            }
        }
        return CoreOk();
    });
}

} // namespace Orvex::Native::Core
