/*
 * Turns lists of missing-file rows and search matches into arrays of views that the host reads
 * through a plain record. A populate call builds a heap owner, fills one view per row with texts
 * held by that owner, and only then writes the pointer, count and owner into the record. A throw
 * on the way therefore frees the owner and leaves the record as it was.
 */
#include "runtime/abi/views/MissingSourceFileViews.h"

#include "foundation/text/Paths.h"

#include <memory>

namespace Orvex::Native::Runtime
{

void FillMissingSourceFileView(const Core::MissingSourceFileRecord& row, RuntimeAbiTextOwner& texts,
                               OrvexRuntimeMissingSourceFileView& view)
{
    view.size = sizeof(view);
    view.ownerId = texts.View(row.source_id);
    view.itemId = texts.View(row.content_item_id);
    view.ownerName = texts.View(row.source_name);
    view.sourceType = row.source_type_value;
    view.settingKey = texts.View(row.path_key);
    view.label = texts.View(row.label);
    // The stored path has to be converted before it can be viewed, so a row can fail here after
    // earlier rows were filled.
    view.path = texts.View(Core::Paths::ToWideText(row.path));
    view.filterNodeId = texts.View(row.filter_node_id);
    view.templateId = texts.View(row.template_id);
}

void FillMissingSourceFileMatchView(const Core::MissingSourceFileMatchRecord& row, RuntimeAbiTextOwner& texts,
                                    OrvexRuntimeMissingSourceFileMatchView& view)
{
    view.size = sizeof(view);
    view.ownerId = texts.View(row.source_id);
    view.itemId = texts.View(row.content_item_id);
    view.settingKey = texts.View(row.path_key);
    view.path = texts.View(Core::Paths::ToWideText(row.candidate_path));
    view.filterNodeId = texts.View(row.filter_node_id);
}

void PopulateMissingSourceFilesView(const std::vector<Core::MissingSourceFileRecord>& rows,
                                    OrvexRuntimeMissingSourceFilesSnapshot& record)
{
    auto owner = std::make_unique<OwnedMissingSourceFiles>();
    owner->entries.reserve(rows.size());
    for (const Core::MissingSourceFileRecord& row : rows)
    {
        // emplace_back adds a zeroed view and passes it by reference, so it is filled in place.
        FillMissingSourceFileView(row, owner->texts, owner->entries.emplace_back());
    }
    // No rows give a null pointer with count 0; three rows give the address of the first view with
    // count 3.
    record.entries = owner->entries.empty() ? nullptr : owner->entries.data();
    record.entryCount = owner->entries.size();
    record.owner = owner.release();
}

void PopulateMissingSourceFileMatchView(const std::vector<Core::MissingSourceFileMatchRecord>& rows,
                                        OrvexRuntimeMissingSourceFileMatchSnapshot& record)
{
    auto owner = std::make_unique<OwnedMissingSourceFileMatches>();
    owner->matches.reserve(rows.size());
    for (const Core::MissingSourceFileMatchRecord& row : rows)
    {
        FillMissingSourceFileMatchView(row, owner->texts, owner->matches.emplace_back());
    }
    record.matches = owner->matches.empty() ? nullptr : owner->matches.data();
    record.matchCount = owner->matches.size();
    record.owner = owner.release();
}

} // namespace Orvex::Native::Runtime
