/*
 * Works out which scenes of the active collection, and which sources in them, can take a picked
 * text, image, video or audio, then writes the chosen content into a source's settings.
 * PlanContentImport filters and sorts the scenes and lists, for each one, the new source types it
 * accepts and the existing sources or template fields that fit. An action from that plan goes to
 * ConfigureContentImportSettings, which edits a settings list in place. Both steps ask
 * ContentImportCompatible, so they agree on source types; motion templates bypass it and are
 * matched field by field. No state is kept between calls.
 */
#include "runtime/core/contentimport/ContentImportPlanner.h"

#include "foundation/text/Paths.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// The order in which new sources are offered.
constexpr std::array<std::wstring_view, 8> kCreatable = {
    L"Image", L"Video", L"Audio", L"TextGdi", L"DynamicText", L"DynamicMedia", L"ImageSlideShow", L"OBrowserCapture"};
// Left out of ContentImportCompatible, because a template takes content through its fields rather
// than as a whole source.
constexpr std::wstring_view kMotionTemplate = L"MotionTemplate";
constexpr std::wstring_view kOverlayPrefix = L"overls_assets_";
// Applied when fields are offered and again when one is filled, so both steps accept the same
// lengths.
constexpr std::size_t kMaxFieldKeyLength = 256;
constexpr std::size_t kMaxTabKeyLength = 128;
// Indexes run from 0 to 4095, so an import can fill at most 4096 slide show places.
constexpr std::int64_t kMaxSlideShowIndex = 4095;

// Gives the label key of a scene that is a fixed slot, and an empty view for other names.
// PlanContentImport relies on the empty result to leave out system scenes that have no label. The
// views point at string literals, so they stay valid after the call.
std::wstring_view SlotKey(const SceneRecord& scene)
{
    // The flag is tested before the name, so a background scene gets this label whatever it is
    // called.
    if (scene.normal_background)
    {
        return L"oBrowser.add.background";
    }
    const std::wstring_view name = scene.name;
    if (name == L"content_master")
    {
        return L"oBrowser.add.content";
    }
    if (name == L"video_master")
    {
        return L"oBrowser.add.video";
    }
    if (name == L"music_master")
    {
        return L"oBrowser.add.music";
    }
    if (name == L"sound_master")
    {
        return L"oBrowser.add.sound";
    }
    if (name == L"underlay_assets")
    {
        return L"oBrowser.add.underlay";
    }
    if (name.starts_with(kOverlayPrefix))
    {
        return L"oBrowser.add.overlay";
    }
    return {};
}

// Narrows what ContentImportCompatible allows by the role of the scene. The flags are tested
// first, and the name counts only on a system scene: a user's scene called music_master still
// takes everything.
bool SceneAllows(const SceneRecord& scene, ContentImportKind kind, std::wstring_view providerKey)
{
    const bool picture = providerKey == L"Image" || providerKey == L"Video";
    if (scene.scene_type == kSceneTypeManagedChannel)
    {
        return false;
    }
    if (scene.normal_background)
    {
        return picture;
    }
    if (!scene.managed_by_system)
    {
        return true;
    }
    const std::wstring_view name = scene.name;
    if (name.starts_with(kOverlayPrefix) || name == L"underlay_assets")
    {
        return picture;
    }
    if (name == L"music_master" || name == L"sound_master")
    {
        return kind == ContentImportKind::Audio;
    }
    if (name == L"video_master")
    {
        // Tests the source type, not the content kind, so a video can become a Video source here
        // but not a DynamicMedia or OBrowserCapture one.
        return providerKey == L"Video";
    }
    return true;
}

// Returns the first setting with that key, or null. The pointer goes into the vector, so it must
// not be used after SetSetting has appended to it.
const SourceSettingRecord* FindSetting(const std::vector<SourceSettingRecord>& settings, std::wstring_view key)
{
    const auto found =
        std::find_if(settings.begin(), settings.end(), [&](const SourceSettingRecord& s) { return s.key == key; });
    return found == settings.end() ? nullptr : &*found;
}

// Replaces the value of the first setting with the key, which keeps its place in the list, or
// appends a new setting when there is none.
void SetSetting(std::vector<SourceSettingRecord>& settings, std::wstring_view key, SettingValue value)
{
    for (SourceSettingRecord& setting : settings)
    {
        if (setting.key == key)
        {
            setting.value = std::move(value);
            return;
        }
    }
    settings.push_back({std::wstring(key), std::move(value)});
}

bool UsableFieldKey(std::wstring_view key)
{
    return !key.empty() && key.size() <= kMaxFieldKeyLength && key.find(L'\0') == std::wstring_view::npos;
}

// A template source is offered only while its settings name the template the field list belongs to
// and its data is local. A missing dataSource.mode counts as local; one that is not text does not.
bool TemplateTakesPart(const SourceDefinitionRecord& source, const ContentImportTemplateFields& entry)
{
    const SourceSettingRecord* templateId = FindSetting(source.settings, L"templateId");
    if (templateId == nullptr || templateId->value.kind != SettingValueKind::Text ||
        templateId->value.textValue != entry.templateId)
    {
        return false;
    }
    const SourceSettingRecord* mode = FindSetting(source.settings, L"dataSource.mode");
    return mode == nullptr || (mode->value.kind == SettingValueKind::Text && mode->value.textValue == L"local");
}

std::wstring SlideShowKey(std::int64_t index)
{
    return L"item" + std::to_wstring(index) + L"Path";
}

// The path as wide text; false for a path whose bytes are not UTF-8.
bool WidePath(const std::filesystem::path& file, std::wstring& out)
{
    try
    {
        // `out` is assigned only after the conversion has succeeded, so a failed call leaves the
        // caller's text as it was.
        out = Paths::ToWideText(file);
        return true;
    }
    catch (const std::invalid_argument&)
    {
        return false;
    }
}

// Covers line breaks, tabs and wide spaces, including the no-break space 0xA0. The range ends at
// 0x200A, so the zero-width space 0x200B counts as text.
bool IsImportSpace(wchar_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

bool ContentImportCompatible(ContentImportKind kind, std::wstring_view key)
{
    switch (kind)
    {
    case ContentImportKind::Text:
        return key == L"TextGdi" || key == L"DynamicText";
    case ContentImportKind::Image:
        return key == L"Image" || key == L"ImageSlideShow" || key == L"DynamicMedia";
    case ContentImportKind::Video:
        // OBrowserCapture is the one type here that takes neither a file nor a text body: it is
        // given the key of a browser tab.
        return key == L"Video" || key == L"DynamicMedia" || key == L"OBrowserCapture";
    case ContentImportKind::Audio:
        return key == L"Audio";
    }
    // Reached only by a value outside the four listed kinds, which then fits no source.
    return false;
}

// Builds lookup tables, selects and orders the scenes, then fills the two action lists of each.
// The tables hold views and pointers into the snapshot, which must not change during the call; the
// returned plan owns copies of its strings and can outlive it.
std::vector<ContentImportDestination> PlanContentImport(const DomainSnapshot& snapshot, ContentImportKind kind,
                                                        const std::vector<ContentImportTemplateFields>& templates)
{
    std::vector<ContentImportDestination> plan;
    const auto active = std::find_if(snapshot.collections.begin(), snapshot.collections.end(),
                                     [](const CollectionRecord& c) { return c.is_active; });
    if (active == snapshot.collections.end())
    {
        return plan;
    }
    const CollectionRecord& collection = *active;
    std::unordered_map<std::wstring_view, const SourceDefinitionRecord*> sources;
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        // Sources of other collections are kept out, so an item that refers to one finds nothing
        // below and is skipped.
        if (source.collection_id == collection.id)
        {
            sources.emplace(source.id, &source);
        }
    }
    std::unordered_map<std::wstring_view, std::vector<const SceneItemRecord*>> items;
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        items[item.scene_id].push_back(&item);
    }

    std::vector<const SceneRecord*> scenes;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id != collection.id || scene.scene_type == kSceneTypeManagedChannel)
        {
            continue;
        }
        const bool slot = scene.managed_by_system || scene.normal_background;
        // Ordinary scenes always qualify. Slots qualify only at the normal functionality level and
        // when SlotKey has a label for them.
        if (!slot || (collection.functionality_level == kNormalFunctionalityLevel && !SlotKey(scene).empty()))
        {
            scenes.push_back(&scene);
        }
    }
    // A stable sort keeps scenes with equal display order in snapshot order.
    std::stable_sort(scenes.begin(), scenes.end(),
                     [](const SceneRecord* left, const SceneRecord* right)
                     { return left->display_order < right->display_order; });

    for (const SceneRecord* scene : scenes)
    {
        ContentImportDestination destination;
        destination.sceneId = scene->id;
        destination.name = scene->name;
        if (scene->managed_by_system || scene->normal_background)
        {
            destination.labelKey = std::wstring(SlotKey(*scene));
            // A name given to the slot's asset wins over the label. Without one the label key
            // stays set, and `name` is then the argument of that label.
            destination.name = scene->normal_asset_name;
            if (!destination.name.empty())
            {
                destination.labelKey.clear();
            }
            else if (scene->name.size() >= kOverlayPrefix.size() && scene->name.starts_with(kOverlayPrefix))
            {
                // The last letter numbers the overlay: overls_assets_a ends in character 97 and
                // gives 1, overls_assets_c ends in 99 and gives 3.
                destination.name = std::to_wstring(static_cast<std::int64_t>(scene->name.back()) - 96);
            }
        }
        // A scene with a fixed source is offered no new ones, but its existing sources are still
        // listed below.
        if (scene->fixed_source.empty())
        {
            for (const std::wstring_view key : kCreatable)
            {
                if (ContentImportCompatible(kind, key) && SceneAllows(*scene, kind, key))
                {
                    ContentImportAction action;
                    action.sceneId = scene->id;
                    action.providerKey = std::wstring(key);
                    destination.create.push_back(std::move(action));
                }
            }
        }
        std::vector<const SceneItemRecord*> sceneItems;
        if (const auto found = items.find(scene->id); found != items.end())
        {
            sceneItems = found->second;
        }
        std::stable_sort(sceneItems.begin(), sceneItems.end(),
                         [](const SceneItemRecord* left, const SceneItemRecord* right)
                         { return left->display_order < right->display_order; });
        std::unordered_set<std::wstring_view> seen;
        for (const SceneItemRecord* item : sceneItems)
        {
            // A source placed several times in a scene is offered once, at its first place in
            // display order.
            if (!seen.insert(item->source_id).second)
            {
                continue;
            }
            const auto found = sources.find(item->source_id);
            if (found == sources.end())
            {
                continue;
            }
            const SourceDefinitionRecord& source = *found->second;
            if (source.provider_key == kMotionTemplate)
            {
                const auto entry =
                    std::find_if(templates.begin(), templates.end(),
                                 [&](const ContentImportTemplateFields& t) { return t.sourceId == source.id; });
                // Without a matching field list there is nothing to fill, so the template source
                // is not offered.
                if (entry == templates.end() || !TemplateTakesPart(source, *entry))
                {
                    continue;
                }
                for (const ContentImportField& field : entry->fields)
                {
                    if (field.kind != kind || !UsableFieldKey(field.key))
                    {
                        continue;
                    }
                    ContentImportAction action;
                    action.sceneId = scene->id;
                    action.sourceId = source.id;
                    action.providerKey = source.provider_key;
                    action.name = source.name;
                    action.fieldKey = field.key;
                    // The key stands in for a missing label, so the entry still has something to
                    // show.
                    action.fieldName = field.label.empty() ? field.key : field.label;
                    destination.existing.push_back(std::move(action));
                }
                // Templates must not reach the check below, which would refuse them for every
                // kind.
                continue;
            }
            if (ContentImportCompatible(kind, source.provider_key) && SceneAllows(*scene, kind, source.provider_key))
            {
                ContentImportAction action;
                action.sceneId = scene->id;
                action.sourceId = source.id;
                action.providerKey = source.provider_key;
                action.name = source.name;
                // These three types collect several pieces of content, so an import adds to them;
                // for the others it replaces what they show.
                action.append = source.provider_key == L"DynamicText" || source.provider_key == L"DynamicMedia" ||
                                source.provider_key == L"ImageSlideShow";
                destination.existing.push_back(std::move(action));
            }
        }
        // Added even when both lists are empty, so every eligible scene appears in the plan.
        plan.push_back(std::move(destination));
    }
    return plan;
}

// Each branch finishes its checks before its first SetSetting, which is what leaves the settings
// untouched on a false result. Keep that order when adding a branch.
bool ConfigureContentImportSettings(const ContentImportAction& action, ContentImportKind kind,
                                    const std::filesystem::path& file, const std::wstring& text,
                                    std::vector<SourceSettingRecord>& settings)
{
    const std::wstring_view key = action.providerKey;
    if (key != kMotionTemplate && !ContentImportCompatible(kind, key))
    {
        return false;
    }
    if (key == kMotionTemplate)
    {
        // A template can only be filled in an existing source, and only with text or an image;
        // video and audio are refused whatever the field says.
        if (action.sourceId.empty() || (kind != ContentImportKind::Text && kind != ContentImportKind::Image) ||
            action.fieldKey.empty() || action.fieldKey.size() > kMaxFieldKeyLength)
        {
            return false;
        }
        // A text field takes the text itself, an image field the path of the file.
        std::wstring value = text;
        if (kind == ContentImportKind::Image && !WidePath(file, value))
        {
            return false;
        }
        SetSetting(settings, L"field." + action.fieldKey, SettingValue::Text(std::move(value)));
        return true;
    }
    if (key == L"OBrowserCapture")
    {
        // For a tab capture `text` carries the tab key, from 1 to 128 characters long, and `file`
        // is not used.
        if (text.empty() || text.size() > kMaxTabKeyLength)
        {
            return false;
        }
        SetSetting(settings, L"captureMode", SettingValue::Text(L"SpecificTab"));
        SetSetting(settings, L"tabKey", SettingValue::Text(text));
        SetSetting(settings, L"captureAudio", SettingValue::Boolean(true));
        return true;
    }
    if (key == L"DynamicMedia" || key == L"DynamicText")
    {
        // Nothing is written here, because these sources keep their content as separate items,
        // which CoreSession::ImportContent adds afterwards.
        return true;
    }
    if (key == L"ImageSlideShow")
    {
        std::int64_t index = 0;
        // A stored itemCount is the next free index: with a count of 3 the picture goes to
        // item3Path and the count becomes 4. A count of another value kind is refused rather than
        // overwritten.
        if (const SourceSettingRecord* count = FindSetting(settings, L"itemCount"))
        {
            if (count->value.kind != SettingValueKind::Int64)
            {
                return false;
            }
            index = count->value.int64Value;
        }
        else
        {
            // Without a count the first unused path key is taken: if item0Path and item1Path
            // exist, the index is 2 and the count written is 3. The bound ends the search at 4096,
            // which the check below refuses.
            while (index <= kMaxSlideShowIndex && FindSetting(settings, SlideShowKey(index)) != nullptr)
            {
                ++index;
            }
        }
        std::wstring path;
        if (index < 0 || index > kMaxSlideShowIndex || !WidePath(file, path))
        {
            return false;
        }
        SetSetting(settings, SlideShowKey(index), SettingValue::Text(std::move(path)));
        SetSetting(settings, L"itemCount", SettingValue::Int64(index + 1));
        return true;
    }
    // DynamicText has returned above, so TextGdi is the only type that arrives here with text.
    if (kind == ContentImportKind::Text)
    {
        SetSetting(settings, L"text", SettingValue::Text(text));
        SetSetting(settings, L"filePath", SettingValue::Text(L""));
    }
    else
    {
        std::wstring path;
        if (!WidePath(file, path))
        {
            return false;
        }
        SetSetting(settings, L"filePath", SettingValue::Text(std::move(path)));
    }
    return true;
}

// Single-line layout turns each run of white space into one space and drops it at both ends, so "
// a \n b " becomes "a b". Any other layout returns the text unchanged.
std::wstring FormatContentImportText(const std::wstring& text, ContentImportTextLayout layout)
{
    if (layout != ContentImportTextLayout::SingleLine)
    {
        return text;
    }
    std::wstring out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const wchar_t c : text)
    {
        if (IsImportSpace(c))
        {
            // White space before the first character leaves this false, which drops it. A space is
            // written only once another character follows, so trailing white space is never
            // written.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace)
        {
            out.push_back(L' ');
            pendingSpace = false;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace Orvex::Native::Core
