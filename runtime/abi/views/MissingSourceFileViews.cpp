#include "runtime/abi/views/MissingSourceFileViews.h"

#include "foundation/text/Paths.h"

#include <memory>

namespace Orvex::Native::Runtime
{

void PopulateMissingSourceFilesView(const std::vector<Core::MissingSourceFileRecord>& rows,
                                    OrvexRuntimeMissingSourceFilesSnapshot& record)
{
    auto owner = std::make_unique<OwnedMissingSourceFiles>();
    owner->entries.reserve(rows.size());
    for (const Core::MissingSourceFileRecord& row : rows)
    {
        OrvexRuntimeMissingSourceFileView& view = owner->entries.emplace_back();
        view.size = sizeof(view);
        view.ownerId = owner->texts.View(row.source_id);
        view.itemId = owner->texts.View(row.content_item_id);
        view.ownerName = owner->texts.View(row.source_name);
        view.sourceType = row.source_type_value;
        view.settingKey = owner->texts.View(row.path_key);
        view.label = owner->texts.View(row.label);
        view.path = owner->texts.View(Core::Paths::ToWideText(row.path));
        view.filterNodeId = owner->texts.View(row.filter_node_id);
        view.templateId = owner->texts.View(row.template_id);
    }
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
        OrvexRuntimeMissingSourceFileMatchView& view = owner->matches.emplace_back();
        view.size = sizeof(view);
        view.ownerId = owner->texts.View(row.source_id);
        view.itemId = owner->texts.View(row.content_item_id);
        view.settingKey = owner->texts.View(row.path_key);
        view.path = owner->texts.View(Core::Paths::ToWideText(row.candidate_path));
        view.filterNodeId = owner->texts.View(row.filter_node_id);
    }
    record.matches = owner->matches.empty() ? nullptr : owner->matches.data();
    record.matchCount = owner->matches.size();
    record.owner = owner.release();
}

} // namespace Orvex::Native::Runtime
