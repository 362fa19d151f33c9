// Content picked in the built-in browser becomes a new source in a scene, or the new
// content of an existing one, as one commit of the workspace.
#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <system_error>

namespace Orvex::Native::Core
{
namespace
{

// Counted in wchar_t units, and applied before the name is checked for being blank.
constexpr std::size_t kMaxImportedNameLength = 80;
// Leaves 15 of the 80 characters for the space and the number, so numbers of up to 14 digits keep
// the name within the limit.
constexpr std::size_t kNumberedNameStemLength = 65;

// The one answer for every refusal made before the workspace is touched. Failures of the workspace
// itself are passed on as they are.
CoreResult TargetChanged()
{
    return Localization::Failure(CoreErrorCode::InvalidState, std::wstring(ContentImportUi::TargetChanged));
}

// These sources hold their content as items rather than in their settings, so ImportContent adds
// an item to them instead of writing settings.
bool IsDynamic(std::wstring_view key)
{
    return key == L"DynamicMedia" || key == L"DynamicText";
}

// Checks the content itself, apart from where it goes. Text must hold 1 to 16384 characters and no
// null character; the other kinds need an existing regular file.
bool ContentUsable(ContentImportKind kind, std::wstring_view providerKey, const std::filesystem::path& file,
                   const std::wstring& text)
{
    if (kind == ContentImportKind::Text)
    {
        return !text.empty() && text.size() <= kMaxContentImportTextLength && text.find(L'\0') == std::wstring::npos;
    }
    if (providerKey == L"OBrowserCapture")
    {
        // A tab capture has no file to look at; its tab key is checked by
        // ConfigureContentImportSettings.
        return true;
    }
    std::error_code error;
    // Relative paths are refused, so the result does not hang on the current directory. The error
    // code overload reports a file that can't be examined as unusable instead of throwing.
    return file.has_root_directory() && std::filesystem::is_regular_file(file, error) && !error;
}

// The contentTransition setting must name an active saved transition of the same collection that
// is not a stinger. A missing setting, or one that is not text, fails as well.
bool TransitionUsable(const DomainSnapshot& snapshot, const std::wstring& collectionId,
                      const std::vector<SourceSettingRecord>& settings)
{
    const auto setting = std::find_if(settings.begin(), settings.end(),
                                      [](const SourceSettingRecord& s) { return s.key == L"contentTransition"; });
    if (setting == settings.end() || setting->value.kind != SettingValueKind::Text)
    {
        return false;
    }
    return std::any_of(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                       [&](const SavedSceneTransitionRecord& t)
                       {
                           return t.id == setting->value.textValue && t.collection_id == collectionId && t.is_active &&
                                  t.transition_kind != TransitionKindValue(SceneTransitionKind::Stinger);
                       });
}

// The proposed name made printable and cut, numbered when the collection has it already.
std::wstring NewSourceName(const DomainSnapshot& snapshot, const std::wstring& collectionId,
                           const std::wstring& proposed, const std::wstring& providerKey)
{
    std::wstring name = proposed.substr(0, kMaxImportedNameLength);
    for (wchar_t& c : name)
    {
        // Control characters, line breaks and tabs among them, become spaces, so the length stays
        // the same.
        if (c < 0x20 || c == 0x7F)
        {
            c = L' ';
        }
    }
    if (name.find_first_not_of(L' ') == std::wstring::npos)
    {
        // A name made only of spaces, or an empty one, gives way to the source type, such as
        // "Image".
        name = providerKey;
    }
    const auto taken = [&](const std::wstring& candidate)
    {
        // Names are compared without regard to case and only within the collection, so "clip"
        // blocks "Clip" but a source of another collection does not.
        return std::any_of(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                           [&](const SourceDefinitionRecord& s)
                           { return s.collection_id == collectionId && EqualIgnoreCase(s.name, candidate); });
    };
    if (!taken(name))
    {
        return name;
    }
    const std::wstring stem = name.substr(0, kNumberedNameStemLength);
    // Numbering starts at 2: when "Clip" and "Clip 2" are taken the result is "Clip 3". The
    // snapshot holds finitely many names, so a free one is always reached.
    for (std::uint64_t n = 2;; ++n)
    {
        std::wstring candidate = stem + L" " + std::to_wstring(n);
        if (!taken(candidate))
        {
            return candidate;
        }
    }
}

std::int32_t DynamicContentKind(ContentImportKind kind)
{
    switch (kind)
    {
    case ContentImportKind::Text:
        return 1;
    case ContentImportKind::Image:
        return 2;
    // Video is what arrives here in practice, because ContentImportCompatible lets no audio into a
    // dynamic source.
    default:
        return 3;
    }
}

} // namespace

// Checks the request against the current workspace, prepares the settings on a copy, then changes
// the workspace and saves. Everything up to the creation or update of the source only reads, so a
// refusal there needs no rollback.
CoreResult CoreSession::ImportContent(const std::wstring& collectionId, const std::wstring& layoutId,
                                      const ContentImportAction& action, ContentImportKind kind,
                                      const std::filesystem::path& file, const std::wstring& text,
                                      const std::wstring& name,
                                      const std::vector<SourceSettingRecord>* expectedSettings,
                                      const std::vector<SourceSettingRecord>& settings,
                                      const std::vector<ContentImportTemplateFields>& templates)
{
    // Held to the end, so the snapshot that was checked is still the current one when the changes
    // are made.
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return TargetChanged();
    }
    // A full copy that serves twice: as the state the request is checked against and as the state
    // restored when a step fails.
    const DomainSnapshot previous = workspace_.Snapshot();
    const bool collectionActive =
        std::any_of(previous.collections.begin(), previous.collections.end(),
                    [&](const CollectionRecord& c) { return c.id == collectionId && c.is_active; });
    const bool layoutFound =
        std::any_of(previous.layouts.begin(), previous.layouts.end(),
                    [&](const LayoutRecord& l) { return l.id == layoutId && l.collection_id == collectionId; });
    if (!collectionActive || !layoutFound)
    {
        return TargetChanged();
    }

    // The plan is made again because scenes and sources may have changed since the caller was
    // offered this action.
    const std::vector<ContentImportDestination> plan = PlanContentImport(previous, kind, templates);
    const auto destination = std::find_if(
        plan.begin(), plan.end(), [&](const ContentImportDestination& d) { return d.sceneId == action.sceneId; });
    if (destination == plan.end())
    {
        return TargetChanged();
    }
    const std::vector<ContentImportAction>& offered =
        action.sourceId.empty() ? destination->create : destination->existing;
    const auto match = std::find_if(offered.begin(), offered.end(),
                                    [&](const ContentImportAction& a) {
                                        // Source, type and field together identify an offer; one
                                        // template source can appear once per field. Name and
                                        // append flag are not compared, so a renamed source still
                                        // matches.
                                        return a.sourceId == action.sourceId && a.providerKey == action.providerKey &&
                                               a.fieldKey == action.fieldKey;
                                    });
    if (match == offered.end())
    {
        return TargetChanged();
    }
    const ContentImportAction planned = *match;
    if (SourceTypeRegistry::FindByName(planned.providerKey) == nullptr ||
        !ContentUsable(kind, planned.providerKey, file, text))
    {
        return TargetChanged();
    }

    // A new source starts from the caller's settings. For an existing source they are replaced
    // below by the stored ones, so an import changes only the keys it needs.
    std::vector<SourceSettingRecord> configured = settings;
    if (!planned.sourceId.empty())
    {
        const auto source = std::find_if(previous.source_definitions.begin(), previous.source_definitions.end(),
                                         [&](const SourceDefinitionRecord& s) { return s.id == planned.sourceId; });
        if (source == previous.source_definitions.end())
        {
            return TargetChanged();
        }
        configured = source->settings;
        // Refuses the import when the source was edited after the caller read it. A null pointer
        // skips this comparison.
        if (expectedSettings != nullptr && configured != *expectedSettings)
        {
            return TargetChanged();
        }
    }
    if (!ConfigureContentImportSettings(planned, kind, file, text, configured))
    {
        return TargetChanged();
    }
    // Checked on the finished settings, so for a new source the caller's settings must already
    // name a usable transition.
    if ((planned.providerKey == L"Video" || planned.providerKey == L"DynamicMedia") &&
        !TransitionUsable(previous, collectionId, configured))
    {
        return TargetChanged();
    }

    std::wstring sourceId = planned.sourceId;
    CoreResult result;
    if (sourceId.empty())
    {
        SourceDefinitionRecord created;
        SceneItemRecord item;
        result = workspace_.CreateSourceInScene(action.sceneId, layoutId, planned.providerKey,
                                                NewSourceName(previous, collectionId, name, planned.providerKey), true,
                                                configured, DomainTransform{}, created, item, L"");
        sourceId = created.id;
    }
    else if (!IsDynamic(planned.providerKey))
    {
        result = workspace_.SetSourceDefinitionSettings(sourceId, configured, false);
    }
    // A new dynamic source gets its first item here, and an existing one goes straight to this
    // step. In that case no call has set `result`, so a default CoreResult has to count as
    // success.
    if (result.Succeeded() && IsDynamic(planned.providerKey))
    {
        DynamicContentItemRecord item;
        result = workspace_.AddDynamicContentItem(sourceId, DynamicContentKind(kind), file, text, item);
    }
    if (result.Failed())
    {
        // Undoes both steps together, so a source that was created but could not take its item
        // does not stay behind.
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

} // namespace Orvex::Native::Core
