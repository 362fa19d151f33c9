/*
 * Finds files and motion templates that the active collection refers to, working on a snapshot and
 * never changing the state. The file scan goes from the active layout to its collection, collects
 * that collection's source ids, then adds rows for source settings, dynamic content items and
 * filter parameters whose file is absent, and finally sorts them for display. Template references
 * are gathered separately and only list the chosen ids, without judging whether the templates
 * exist. The keys put into the rows are the ones the replacement code accepts.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/MissingFileRules.h"
#include "runtime/core/workspace/rules/OutputProfileRules.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// Replay sources get special treatment in SourcesInActiveCollection, where one without a
// collection still belongs to the active one.
constexpr std::uint32_t kReplayType = SourceTypeValue(SourceType::Replay);

// A Boolean condition holds only for an existing Boolean setting that is true.
bool BooleanSettingTrue(const SourceDefinitionRecord& source, std::wstring_view key)
{
    const SourceSettingRecord* setting = FindSourceSetting(source.settings, key);
    return setting != nullptr && setting->value.kind == SettingValueKind::Boolean && setting->value.booleanValue;
}

// Hands every file setting of the source, in table order, to `visit(key, label, text)`.
template <typename Visit> void VisitSourceFileSettings(const SourceDefinitionRecord& source, Visit&& visitStored)
{
    // Looks up the stored text of a fixed key. Slides bypass this step because their loop already
    // holds the setting.
    const auto visit = [&](std::wstring_view key, std::wstring_view label)
    { visitStored(key, label, SourceSettingText(source, key)); };
    switch (static_cast<SourceType>(source.source_type_value))
    {
    case SourceType::Video:
        // A path matters only while the source reads it: a video source playing from the network
        // may keep an old "filePath" that would otherwise be reported as missing. The same holds
        // for the browser, text and audio cases below.
        if (BooleanSettingTrue(source, L"isLocalFile") || BooleanSettingTrue(source, L"localFile"))
        {
            visit(L"filePath", L"Video file");
        }
        break;
    case SourceType::Image:
        visit(L"filePath", L"Image file");
        break;
    case SourceType::Browser:
        if (BooleanSettingTrue(source, L"localFile"))
        {
            visit(L"localFilePath", L"Browser file");
        }
        break;
    case SourceType::TextGdi:
    case SourceType::DynamicText:
        if (BooleanSettingTrue(source, L"readFromFile"))
        {
            visit(L"filePath", L"Text file");
        }
        break;
    case SourceType::GuestMedia:
    case SourceType::DynamicCameraGrid:
        // A template chosen by id takes the place of the package file, so the path is looked at
        // only when the id is empty.
        if (SourceSettingText(source, L"infoTemplate.id").empty())
        {
            visit(L"infoTemplate.packagePath", L"Information template");
        }
        break;
    case SourceType::ImageSlideShow:
        // The number of slides varies, so the keys are recognised by pattern over all settings;
        // each missing slide gets its own row under its own key.
        for (const SourceSettingRecord& setting : source.settings)
        {
            if (setting.value.kind == SettingValueKind::Text && IsSlidePathKey(setting.key))
            {
                visitStored(setting.key, L"Slide", setting.value.textValue);
            }
        }
        break;
    case SourceType::ImageSequence:
        visit(L"firstFramePath", L"First frame");
        break;
    case SourceType::Subtitle:
        visit(L"templatePackagePath", L"Subtitle template");
        break;
    case SourceType::Audio:
        if (SourceSettingText(source, L"inputMode") == L"LocalFile")
        {
            visit(L"filePath", L"Audio file");
        }
        break;
    case SourceType::Draw:
        visit(L"toolImagePath", L"Drawing image");
        break;
    case SourceType::Presentation:
        visit(L"filePath", L"Presentation");
        break;
    case SourceType::DynamicMedia:
        // Both paths are offered without a condition; an active content item suppresses the whole
        // visit in AddMissingSourceFiles.
        visit(L"imageFilePath", L"Image file");
        visit(L"filePath", L"Video file");
        break;
    case SourceType::QrCode:
        visit(L"logoPath", L"QR code logo");
        break;
    case SourceType::PdfDocument:
        visit(L"filePath", L"PDF document");
        break;
    default:
        break;
    }
}

// The dynamic content items of each source, in snapshot order.
using ContentItemsBySource = std::unordered_map<std::wstring_view, std::vector<const DynamicContentItemRecord*>>;

// Built once per scan, so that each source does not search the full item list again. The index
// holds views and pointers into the snapshot, which must therefore outlive it unchanged.
ContentItemsBySource IndexContentItems(const DomainSnapshot& snapshot)
{
    ContentItemsBySource index;
    for (const DynamicContentItemRecord& item : snapshot.dynamic_content_items)
    {
        index[item.source_id].push_back(&item);
    }
    return index;
}

// Adds the rows of one source: first its file settings, then its image and video items, active or
// not.
void AddMissingSourceFiles(const SourceDefinitionRecord& source, const ContentItemsBySource& contentItems,
                           std::vector<MissingSourceFileRecord>& rows)
{
    const auto found = contentItems.find(source.id);
    // A named empty list lets the reference below bind to either vector without copying the items.
    const std::vector<const DynamicContentItemRecord*> noItems;
    const std::vector<const DynamicContentItemRecord*>& items = found == contentItems.end() ? noItems : found->second;
    // The active content item of a dynamic source stands in for the source's own file.
    const bool contentReplacesFile =
        (IsSourceType(source.source_type_value, SourceType::DynamicMedia) ||
         IsSourceType(source.source_type_value, SourceType::DynamicText)) &&
        std::any_of(items.begin(), items.end(),
                    [](const DynamicContentItemRecord* item) { return item->is_active_for_source; });
    if (!contentReplacesFile)
    {
        VisitSourceFileSettings(source,
                                [&](std::wstring_view key, std::wstring_view label, std::wstring_view text)
                                { AddMissingFileIfAbsent(source, key, label, text, rows); });
    }
    for (const DynamicContentItemRecord* item : items)
    {
        // Other content kinds do not keep a file in `content_path`, so their text must not be
        // tested as a path.
        if (item->content_kind != kDynamicContentImage && item->content_kind != kDynamicContentVideo)
        {
            continue;
        }
        // The helper takes no item id and does not say whether it added a row, so growth of the
        // list is the sign. Without the comparison, the id of an item whose file exists would be
        // written onto the row of a different file.
        const std::size_t before = rows.size();
        AddMissingFileIfAbsent(source, L"contentPath",
                               item->content_kind == kDynamicContentImage ? L"Dynamic content image"
                                                                          : L"Dynamic content video",
                               item->content_path, rows);
        if (rows.size() != before)
        {
            rows.back().content_item_id = item->id;
        }
    }
}

// The owner of a filter as a row shows it; false when the node belongs to nothing of the
// active collection.
bool ResolveFilterOwner(const DomainSnapshot& snapshot, const FilterNodeRecord& node,
                        const std::unordered_set<std::wstring>& collectionSources, std::wstring_view collectionId,
                        MissingSourceFileRecord& row)
{
    // Shared by scenes and scene items. The row is filled only when the scene is in the
    // collection, and its source id and type keep their defaults because the owner is no source.
    const auto sceneOwner = [&](std::wstring_view sceneId)
    {
        const SceneRecord* scene = FindSceneById(snapshot, sceneId);
        if (scene == nullptr || scene->collection_id != collectionId)
        {
            return false;
        }
        row.source_name = scene->name;
        return true;
    };
    switch (node.owner_kind)
    {
    case FilterNodeOwnerKinds::Source:
    case FilterNodeOwnerKinds::AudioInput:
    {
        // Membership is tested before the lookup, so a filter on a source of another collection is
        // dropped even though the source exists.
        const SourceDefinitionRecord* source =
            collectionSources.contains(node.owner_id) ? FindSourceDefinition(snapshot, node.owner_id) : nullptr;
        if (source == nullptr)
        {
            return false;
        }
        row.source_id = source->id;
        row.source_name = source->name;
        row.source_type_value = source->source_type_value;
        return true;
    }
    case FilterNodeOwnerKinds::SceneItem:
    case FilterNodeOwnerKinds::SceneItemAsSource:
    {
        // A scene item carries no collection of its own; it is placed through its scene, whose
        // name the row then shows.
        const SceneItemRecord* item = FindSceneItemById(snapshot, node.owner_id);
        return item != nullptr && sceneOwner(item->scene_id);
    }
    case FilterNodeOwnerKinds::Scene:
        return sceneOwner(node.owner_id);
    // An audio bus is not tied to a collection, so its filters are reported whichever collection
    // is active.
    case FilterNodeOwnerKinds::AudioMix:
        row.source_name = L"Audio bus";
        return true;
    default:
        return false;
    }
}

void AddMissingFilterFiles(const DomainSnapshot& snapshot, const std::unordered_set<std::wstring>& collectionSources,
                           std::wstring_view collectionId, std::vector<MissingSourceFileRecord>& rows)
{
    for (const FilterNodeRecord& node : snapshot.filter_nodes)
    {
        // The owner fields are resolved once per node and serve as the starting point of a row for
        // each of its missing files.
        MissingSourceFileRecord owner;
        if (!ResolveFilterOwner(snapshot, node, collectionSources, collectionId, owner))
        {
            continue;
        }
        // A node of a kind the catalog does not know has no parameter definitions, so nothing
        // tells which of its values are files.
        const auto entry = FindCoreFilter(node.node_kind);
        if (entry == nullptr)
        {
            continue;
        }
        for (const FilterParameterDefinitionRecord& definition : entry->parameters)
        {
            // The walk follows the catalog's definitions, not the stored values, since only a
            // definition tells a file parameter from a plain text.
            if (definition.kind != FilterParameterKind::Asset)
            {
                continue;
            }
            const auto value = std::find_if(node.parameters.begin(), node.parameters.end(),
                                            [&](const FilterParameterValueRecord& candidate)
                                            { return candidate.parameter_id == definition.id; });
            // A blank value means no file was chosen, which is not a missing file. This also keeps
            // a parameter that the user cleared from coming back as a row.
            if (value == node.parameters.end() || value->value.kind != SettingValueKind::Text ||
                IsBlank(value->value.textValue))
            {
                continue;
            }
            std::filesystem::path path;
            // A text that cannot be turned into a path counts as missing, so the user gets a row
            // to repair it.
            const bool readable = StoredTextToPath(value->value.textValue, path);
            // A plug-in may be a bundle folder, so any existing entry is present.
            const bool present =
                readable && (definition.id == kPluginPathParameter ? FileEntryExists(path) : FilePathExists(path));
            if (present)
            {
                continue;
            }
            MissingSourceFileRecord row = owner;
            row.path_key = definition.id;
            // For example, a filter named "Mask" with a parameter labelled "Image" gives "Mask:
            // Image".
            row.label = entry->name + L": " + definition.label;
            row.path = std::move(path);
            // This id routes a later replacement to the filter node instead of the source
            // settings.
            row.filter_node_id = node.id;
            rows.push_back(std::move(row));
        }
    }
}

} // namespace

// The rows describe the state at the moment of the copy. Edits made while the scan runs are not
// seen, so a replacement has to look up its owner again when it is applied.
CoreResult WorkspaceSession::FindMissingSourceFilesInActiveCollection(std::vector<MissingSourceFileRecord>& rows) const
{
    // The scan reads the file system, so it runs on a copy outside the mutex.
    return FindMissingSourceFiles(Snapshot(), rows);
}

// Works only on the given snapshot and the file system. The list is emptied first, so a failure
// never leaves rows of an earlier scan behind.
CoreResult WorkspaceSession::FindMissingSourceFiles(const DomainSnapshot& snapshot,
                                                    std::vector<MissingSourceFileRecord>& rows)
{
    rows.clear();
    const LayoutRecord* layout = FindActiveLayout(snapshot);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core active layout was not found for missing-source-file scan.");
    }
    const CollectionRecord* collection = FindCollectionById(snapshot, layout->collection_id);
    if (collection == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core active collection was not found for missing-source-file scan.");
    }
    const std::vector<std::wstring> ids = SourceIdsForCollection(snapshot.source_definitions, collection->id);
    // A set, because membership is tested for each source here and again for each filter node
    // owned by a source.
    const std::unordered_set<std::wstring> collectionSources(ids.begin(), ids.end());
    const ContentItemsBySource contentItems = IndexContentItems(snapshot);
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (collectionSources.contains(source.id))
        {
            AddMissingSourceFiles(source, contentItems, rows);
        }
    }
    AddMissingFilterFiles(snapshot, collectionSources, collection->id, rows);
    // Rows of one owner end up together, since the name is compared first. The comparison goes by
    // character code, so "Zoom" comes before "camera".
    std::sort(rows.begin(), rows.end(),
              [](const MissingSourceFileRecord& left, const MissingSourceFileRecord& right)
              {
                  return std::tie(left.source_name, left.label, left.path_key, left.content_item_id) <
                         std::tie(right.source_name, right.label, right.path_key, right.content_item_id);
              });
    return CoreOk();
}

// Returns copies in snapshot order, or an empty list when there is no active collection, which is
// not treated as an error.
std::vector<SourceDefinitionRecord> WorkspaceSession::SourcesInActiveCollection(const DomainSnapshot& snapshot)
{
    std::vector<SourceDefinitionRecord> sources;
    const CollectionRecord* collection = FindActiveCollection(snapshot);
    // An empty id has to stop here: it would match every source that has no collection.
    if (collection == nullptr || collection->id.empty())
    {
        return sources;
    }
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.collection_id == collection->id ||
            (source.collection_id.empty() && source.source_type_value == kReplayType))
        {
            sources.push_back(source);
        }
    }
    return sources;
}

// Lists each template id chosen by a source of the active collection, under the key that a
// template replacement must name.
std::vector<SourceTemplateReferenceRecord> WorkspaceSession::SourceTemplateReferences(const DomainSnapshot& snapshot)
{
    std::vector<SourceTemplateReferenceRecord> references;
    for (const SourceDefinitionRecord& source : SourcesInActiveCollection(snapshot))
    {
        if (!ChoosesTemplateById(source.source_type_value))
        {
            continue;
        }
        // A subtitle source that names its template by file chooses none by id.
        if (IsSourceType(source.source_type_value, SourceType::Subtitle) &&
            !SourceSettingText(source, L"templatePackagePath").empty())
        {
            continue;
        }
        // The setting depends on the type: a guest media source stores its choice under
        // "infoTemplate.id", a subtitle source under "templateId". These are the two keys
        // IsTemplateChoice recognises.
        const bool infoTemplate = IsSourceType(source.source_type_value, SourceType::GuestMedia) ||
                                  IsSourceType(source.source_type_value, SourceType::DynamicCameraGrid);
        const std::wstring_view key = infoTemplate ? L"infoTemplate.id" : L"templateId";
        const std::wstring_view templateId = SourceSettingText(source, key);
        // An empty id means that no template was chosen, so there is nothing to look for.
        if (!templateId.empty())
        {
            // The id is copied because the view points into the list of source copies, which is
            // gone once the loop ends.
            references.push_back({source.id, source.name, std::wstring(templateId), source.source_type_value,
                                  std::wstring(key)});
        }
    }
    return references;
}

} // namespace Orvex::Native::Core
