/*
 * Writes the user's choices for missing files back into the workspace state, as one batch that
 * applies completely or not at all. Both public entry points take the state lock and hand over to
 * the batch method, which sorts each replacement into one of four routes: a template chosen by id,
 * a list of prepared setting edits, a filter parameter, or a path of a source or dynamic content
 * item. The routes change the state in place under one mutation guard. Only after the whole state
 * validates is the guard committed and the number of applied replacements reported.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/DynamicContentSettings.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/MissingFileRules.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>

namespace Orvex::Native::Core
{
namespace
{

// Exactly 100,000 replacements are still accepted; one more is refused before the state is
// touched.
constexpr std::size_t kMaxReplacements = 100'000;

// Whether a replacement may write a path into the setting of a source of this type.
bool IsReplaceablePathKey(std::uint32_t sourceType, std::wstring_view key)
{
    // These keys match the ones VisitSourceFileSettings reports for each type. A key added there
    // but not here would show the user a missing file whose replacement is then refused.
    switch (static_cast<SourceType>(sourceType))
    {
    case SourceType::Video:
    case SourceType::Image:
    case SourceType::TextGdi:
    case SourceType::DynamicText:
    case SourceType::Audio:
    case SourceType::Presentation:
    // The scan reports the logo of a QR code and the file of a PDF document, so the
    // user can repair them too.
    case SourceType::PdfDocument:
        return key == L"filePath";
    case SourceType::QrCode:
        return key == L"logoPath";
    case SourceType::Browser:
        return key == L"localFilePath";
    case SourceType::GuestMedia:
    case SourceType::DynamicCameraGrid:
        return key == L"infoTemplate.packagePath";
    case SourceType::ImageSlideShow:
        return IsSlidePathKey(key);
    case SourceType::ImageSequence:
        return key == L"firstFramePath";
    case SourceType::Subtitle:
        return key == L"templatePackagePath";
    case SourceType::Draw:
        return key == L"toolImagePath";
    case SourceType::DynamicMedia:
        return key == L"imageFilePath" || key == L"filePath";
    default:
        return false;
    }
}

// Sets a Boolean companion that is missing or holds the other value; a companion of
// another kind is left alone.
void SetBooleanCompanion(std::vector<SourceSettingRecord>& settings, std::wstring_view key, bool value)
{
    // A correct value is not written again, and a value of another kind stays because overwriting
    // it would change the type of the setting.
    const SourceSettingRecord* setting = FindSourceSetting(settings, key);
    if (setting == nullptr ||
        (setting->value.kind == SettingValueKind::Boolean && setting->value.booleanValue != value))
    {
        SetSourceSettingBoolean(settings, key, value);
    }
}

// The settings that tell a source to read the path just written (or cleared).
void SetPathCompanions(std::uint32_t sourceType, std::wstring_view key, bool hasPath,
                       std::vector<SourceSettingRecord>& settings)
{
    // Browser and text sources get their flag switched both ways, so clearing the path also turns
    // file reading off. Video, dynamic media and audio sources are only switched towards the local
    // file: clearing their path leaves the mode as it is. For video the scan accepts either of the
    // two flags, which is why both are set.
    const auto type = static_cast<SourceType>(sourceType);
    if (type == SourceType::Browser && key == L"localFilePath")
    {
        SetBooleanCompanion(settings, L"localFile", hasPath);
    }
    else if ((type == SourceType::TextGdi || type == SourceType::DynamicText) && key == L"filePath")
    {
        SetBooleanCompanion(settings, L"readFromFile", hasPath);
    }
    else if ((type == SourceType::Video || type == SourceType::DynamicMedia) && key == L"filePath" && hasPath)
    {
        SetBooleanCompanion(settings, L"isLocalFile", true);
        SetBooleanCompanion(settings, L"localFile", true);
    }
    else if (type == SourceType::Audio && key == L"filePath" && hasPath &&
             SourceSettingText(settings, L"inputMode") != L"LocalFile")
    {
        SetSourceSettingText(settings, L"inputMode", L"LocalFile");
    }
}

// The text form stored in settings, where an empty path becomes an empty text, the stored form of
// "no file".
std::wstring PathText(const std::filesystem::path& path)
{
    return path.empty() ? std::wstring() : Paths::ToWideText(path);
}

// Whether a stored path text names the same file as the new one; a stored text that is
// no path names none.
bool SameStoredFile(std::wstring_view stored, std::wstring_view path)
{
    // Without the catch, one malformed path stored on an unrelated item would abort the whole
    // batch.
    try
    {
        return Paths::SameFilePathText(stored, path);
    }
    catch (const std::invalid_argument&)
    {
        return false;
    }
}

// Prepared setting edits and filter files take precedence over the key: a filter parameter that
// happens to be called "templateId" is still handled as a filter parameter.
bool IsTemplateChoice(const MissingSourceFileReplacementRecord& replacement)
{
    return replacement.setting_changes.empty() && replacement.filter_node_id.empty() &&
           (replacement.path_key == L"templateId" || replacement.path_key == L"infoTemplate.id");
}

} // namespace

CoreResult WorkspaceSession::ApplyMissingSourceFileReplacements(
    const std::vector<MissingSourceFileReplacementRecord>& replacements, std::uint64_t& applied)
{
    const StateLock lock(*this);
    return ApplyMissingSourceFileReplacementsLocked(replacements, applied);
}

// Runs a batch of one, so a single replacement passes the same validation and rollback as many. It
// carries no filter node id and so cannot address the file of a filter.
CoreResult WorkspaceSession::ApplyMissingSourceFileReplacement(std::wstring_view sourceId,
                                                               std::wstring_view contentItemId,
                                                               std::wstring_view pathKey,
                                                               const std::filesystem::path& replacementPath,
                                                               bool& applied)
{
    const StateLock lock(*this);
    applied = false;
    MissingSourceFileReplacementRecord replacement;
    replacement.source_id = std::wstring(sourceId);
    replacement.content_item_id = std::wstring(contentItemId);
    replacement.path_key = std::wstring(pathKey);
    replacement.replacement_path = replacementPath;
    std::uint64_t count = 0;
    CoreResult result = ApplyMissingSourceFileReplacementsLocked({replacement}, count);
    // A success with a count of 0 means the setting already held that path, which is reported as
    // not applied.
    applied = result.Succeeded() && count > 0;
    return result;
}

// The caller must hold the state lock. On any failure `applied` stays 0, even if earlier
// replacements of the batch had gone through, because those are rolled back too.
CoreResult WorkspaceSession::ApplyMissingSourceFileReplacementsLocked(
    const std::vector<MissingSourceFileReplacementRecord>& replacements, std::uint64_t& applied)
{
    applied = 0;
    if (replacements.size() > kMaxReplacements)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Select fewer files to replace at once.");
    }
    // Any failure, or an exception passing through, puts the whole state back.
    DomainMutationGuard guard(state_);
    // The keys are views into `replacements`, which outlives the set, so no text is copied.
    std::set<std::tuple<std::wstring_view, std::wstring_view, std::wstring_view, std::wstring_view>> keys;
    std::uint64_t count = 0;
    for (const MissingSourceFileReplacementRecord& replacement : replacements)
    {
        // Two replacements for the same row would make the result depend on their order, so the
        // second one fails the batch.
        if (!keys.emplace(replacement.source_id, replacement.content_item_id, replacement.path_key,
                          replacement.filter_node_id)
                 .second)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.b4cc9c1c0a9c182b");
        }
        if (IsTemplateChoice(replacement))
        {
            SourceDefinitionRecord* source = FindSource(replacement.source_id);
            // A template choice has neither a path nor a content item; a record that carries one
            // is contradictory and is refused instead of being half applied.
            if (source == nullptr || !ChoosesTemplateById(source->source_type_value) ||
                !replacement.replacement_path.empty() || !replacement.content_item_id.empty())
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.99e1b1ffef491db0");
            }
            SetSourceSettingText(source->settings, replacement.path_key, replacement.template_id);
            // A template chosen by id replaces the template package file.
            if (IsSourceType(source->source_type_value, SourceType::Subtitle))
            {
                // SourceTemplateReferences ignores the id of a subtitle source whose package path
                // is set, so a leftover path would hide the template just chosen.
                SetSourceSettingText(source->settings, L"templatePackagePath", L"");
            }
            if (replacement.path_key == L"infoTemplate.id")
            {
                // Emptied for the same reason: the chosen id and the package file are two ways to
                // name one template, and the scan looks at the file only while the id is empty.
                SetSourceSettingText(source->settings, L"infoTemplate.packagePath", L"");
            }
            ++count;
        }
        else if (replacement.setting_changes.empty())
        {
            bool changed = false;
            CoreResult result =
                replacement.filter_node_id.empty()
                    ? ApplyMissingSourceFileReplacementLocked(replacement.source_id, replacement.content_item_id,
                                                              replacement.path_key, replacement.replacement_path,
                                                              changed)
                    : ApplyMissingFilterAssetReplacementLocked(replacement, changed);
            if (result.Failed())
            {
                return result;
            }
            // Only real changes count. Of three replacements where one source path is already
            // stored, the batch reports 2.
            count += changed ? 1 : 0;
        }
        else
        {
            SourceDefinitionRecord* source = FindSource(replacement.source_id);
            // Prepared edits reach source settings only. In this route the record's path key
            // serves just to detect duplicates, and its replacement path is not read.
            if (source == nullptr || !replacement.filter_node_id.empty() || !replacement.content_item_id.empty())
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.5f1ac9d56c4d8428");
            }
            for (const MissingSourceSettingChange& change : replacement.setting_changes)
            {
                // Each edit is checked right before it is written, so it sees the edits before it:
                // "a" to "b" followed by "b" to "c" on one key works. A mismatch means the setting
                // changed after the edit was prepared, and the whole batch is dropped so that the
                // newer value survives.
                if (SourceSettingText(source->settings, change.key) != change.expected_text)
                {
                    return Localization::Failure(CoreErrorCode::InvalidState, L"native.c023e2eba09cec7c");
                }
                SetSourceSettingText(source->settings, change.key, change.replacement_text);
            }
            // The record counts once, however many settings it edits.
            ++count;
        }
    }
    // The state is validated once after all replacements, not after each, so intermediate states
    // need not be valid.
    if (CoreResult result = ValidateState(); result.Failed())
    {
        return result;
    }
    // Without this commit the guard restores the old state when it goes out of scope.
    guard.Commit();
    applied = count;
    return CoreOk();
}

// Handles one path of a source or, when a content item id is given, of one of its dynamic content
// items. The caller must hold the state lock. `applied` stays false on failure and also when the
// source setting already holds the path.
CoreResult WorkspaceSession::ApplyMissingSourceFileReplacementLocked(std::wstring_view sourceId,
                                                                     std::wstring_view contentItemId,
                                                                     std::wstring_view pathKey,
                                                                     const std::filesystem::path& replacementPath,
                                                                     bool& applied)
{
    applied = false;
    if (IsBlank(sourceId) || IsBlank(pathKey))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core missing-source-file replacement requires source id and path key.");
    }
    SourceDefinitionRecord* source = FindSource(sourceId);
    if (source == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core missing-source-file replacement source was not found.");
    }

    if (!contentItemId.empty())
    {
        if (pathKey != L"contentPath")
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core dynamic-content missing-file replacement path key is not valid.");
        }
        std::vector<DynamicContentItemRecord>& items = state_.dynamic_content_items;
        // The item must also belong to the named source, so an id paired with the wrong source is
        // treated as not found.
        const auto item = std::find_if(items.begin(), items.end(), [&](const DynamicContentItemRecord& candidate)
                                       { return candidate.id == contentItemId && candidate.source_id == sourceId; });
        if (item == items.end())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.902451d3bc01");
        }
        // Only images and videos keep a file in their content path; writing a path into another
        // kind would replace its content.
        if (item->content_kind != kDynamicContentImage && item->content_kind != kDynamicContentVideo)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.340d50a4140cff4e");
        }
        // An empty path skips the existence check because it asks for the item's removal.
        if (!replacementPath.empty() && !FilePathExists(replacementPath))
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.13b6b451b7f90f41");
        }
        // This guard covers the item and the source settings together, so a failure while updating
        // the settings also undoes the edit of the item.
        DomainMutationGuard guard(state_);
        if (!replacementPath.empty())
        {
            std::wstring stored;
            if (CoreResult result = ValidateDynamicContentPayload(item->content_kind, replacementPath, L"", stored);
                result.Failed())
            {
                return result;
            }
            // A source may list a file only once per content kind. The item itself is left out of
            // the comparison, so choosing the file it already names is not a duplicate.
            const bool listed = std::any_of(items.begin(), items.end(), [&](const DynamicContentItemRecord& other)
                                            {
                                                // The comparison is by address, since `item` points
                                                // into the same vector that is searched.
                                                return &other != &*item && other.source_id == sourceId &&
                                                       other.content_kind == item->content_kind &&
                                                       SameStoredFile(other.content_path, stored);
                                            });
            if (listed)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.3481a05a6c835941");
            }
            item->content_path = std::move(stored);
            item->dynamic_content_updated_utc = UtcTimestampNow();
            // The source's own settings follow its active item, so they are rebuilt only when that
            // item changed; replacing an inactive item leaves them alone.
            if (item->is_active_for_source)
            {
                if (CoreResult result = ApplyDynamicContentToSourceSettings(*source, &*item); result.Failed())
                {
                    return result;
                }
            }
        }
        else
        {
            // No file: the item leaves the list, with its template content states.
            const std::wstring itemId = item->id;
            // Both values are copied before the erase, after which `item` no longer refers to the
            // removed record.
            const bool wasActive = item->is_active_for_source;
            items.erase(item);
            std::erase_if(state_.dynamic_media_template_content_states,
                          [&](const DynamicMediaTemplateContentStateRecord& state)
                          { return state.content_item_id == itemId; });
            if (wasActive)
            {
                // The null item tells the source settings that no content is active any more; no
                // other item is activated here.
                if (CoreResult result = ApplyDynamicContentToSourceSettings(*source, nullptr); result.Failed())
                {
                    return result;
                }
            }
            // Closes the gap in the numbering of this source's items: removing the second of three
            // leaves the orders 0 and 1. Items of other sources keep theirs.
            std::int64_t order = 0;
            for (DynamicContentItemRecord& remaining : items)
            {
                if (remaining.source_id == sourceId)
                {
                    remaining.display_order = order++;
                }
            }
        }
        guard.Commit();
        applied = true;
        return CoreOk();
    }

    if (!IsReplaceablePathKey(source->source_type_value, pathKey))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core missing-source-file replacement path key is not valid for this source type.");
    }
    // An empty path is a request to clear the setting and needs no file.
    if (!replacementPath.empty() && !FilePathExists(replacementPath))
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core missing-source-file replacement path was not found.");
    }
    std::wstring text = PathText(replacementPath);
    if (const SourceSettingRecord* existing = FindSourceSetting(source->settings, pathKey); existing != nullptr)
    {
        // A missing setting is created below, but one of another kind is refused, because writing
        // a text would change its type.
        if (existing->value.kind != SettingValueKind::Text)
        {
            return CoreFailure(CoreErrorCode::InvalidState,
                               L"Core missing-source-file replacement target is not a text path setting.");
        }
        // Nothing to write: the result is a success with `applied` still false, and the companion
        // settings are not touched.
        if (existing->value.textValue == text)
        {
            return CoreOk();
        }
    }
    // Edited on a copy, so a refused normalisation leaves the source as it was.
    std::vector<SourceSettingRecord> settings = source->settings;
    // Read before the next line moves the text away.
    const bool hasPath = !text.empty();
    SetSourceSettingText(settings, pathKey, std::move(text));
    // The companions are set before normalisation, so the settings are normalised as one
    // consistent whole.
    SetPathCompanions(source->source_type_value, pathKey, hasPath, settings);
    std::vector<SourceSettingRecord> normalized;
    if (CoreResult result = NormalizeSourceSettings(settings, normalized); result.Failed())
    {
        return result;
    }
    source->settings = std::move(normalized);
    applied = true;
    return CoreOk();
}

// Handles one file parameter of a filter node, with the caller holding the state lock. The new
// value goes into a copy of the parameters and replaces the node's list only after normalisation
// succeeds. Unlike a source path, a path equal to the stored one still counts as applied.
CoreResult WorkspaceSession::ApplyMissingFilterAssetReplacementLocked(
    const MissingSourceFileReplacementRecord& replacement, bool& applied)
{
    applied = false;
    FilterNodeRecord* node = FindFilterNode(replacement.filter_node_id);
    if (node == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.28225ed8ec56d250");
    }
    const auto entry = FindCoreFilter(node->node_kind);
    if (entry == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.f8ca1d31a7dcff70");
    }
    // The catalog decides whether the key names a file parameter; a number or text parameter of
    // the same filter cannot be overwritten with a path.
    const bool fileParameter =
        std::any_of(entry->parameters.begin(), entry->parameters.end(),
                    [&](const FilterParameterDefinitionRecord& definition) {
                        return definition.id == replacement.path_key && definition.kind == FilterParameterKind::Asset;
                    });
    if (!fileParameter || !replacement.content_item_id.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.71eb2996ad0c4673");
    }
    const std::filesystem::path& path = replacement.replacement_path;
    if (!path.empty())
    {
        // A plug-in may be a bundle folder.
        const bool plugin = replacement.path_key == kPluginPathParameter;
        // Clearing skips these checks. For other file parameters a folder does not count as an
        // existing file, the same distinction the scan makes.
        if (!(plugin ? FileEntryExists(path) : FilePathExists(path)))
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.7d6294f7bd17cf83");
        }
        // Existence alone would let any folder pass as a plug-in, so the extension is required as
        // well.
        if (plugin && !HasVst3Extension(path))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.b3032e96d090cb11");
        }
    }
    std::vector<FilterParameterValueRecord> values = node->parameters;
    const auto value = std::find_if(values.begin(), values.end(), [&](const FilterParameterValueRecord& candidate)
                                    { return candidate.parameter_id == replacement.path_key; });
    // Only a parameter the node already stores can be replaced; none is added here.
    if (value == values.end())
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.b1b3e98710882a3f");
    }
    value->value = SettingValue::Text(PathText(path));
    if (CoreResult result = NormalizeFilterParameterValues(node->node_kind, values); result.Failed())
    {
        return result;
    }
    node->parameters = std::move(values);
    applied = true;
    return CoreOk();
}

} // namespace Orvex::Native::Core
