// The saved transition editors' form of creating and editing a saved scene transition:
// a list of named, typed properties, confined to the active collection and to the
// keys one editor kind accepts.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/savedtransitions/SavedTransitionMedia.h"
#include "runtime/core/savedtransitions/SavedTransitionProperties.h"
#include "runtime/core/transitions/LumaWipes.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <optional>
#include <set>
#include <type_traits>

namespace Orvex::Native::Core
{

namespace
{

constexpr NotOpenRefusal kScopedTransitionNotOpen =
    NotOpenRefusal::Key(L"automation.transition.savedEditor.unavailable.CoreSession.SaveScopedTransitionProperties");
constexpr wchar_t kInvalidKey[] = L"automation.transition.savedEditor.invalid.CoreSession.SaveScopedTransitionProperties";
constexpr std::size_t kMaximumProperties = 29;
// Lengths count wchar_t units rather than visible characters, so where wchar_t is 16 bits a
// character stored as a surrogate pair uses two of the 160.
constexpr std::size_t kMaximumNameLength = 160;
constexpr std::size_t kMaximumSourceIdLength = 512;
// The general editor works on the general keys alone. Each other editor number doubles as the
// transition kind it edits, which is why Prepare can cast it straight into transition_kind.
constexpr std::uint32_t kGeneralEditor = 0;

constexpr std::int32_t Kind(SceneTransitionKind kind) noexcept
{
    return TransitionKindValue(kind);
}

// Every malformed request ends in this one error. The caller learns that the list was refused, but
// not which property caused it.
CoreResult Invalid()
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, kInvalidKey);
}

// A number added here also needs a look at Prepare, which picks the step that settles media by
// editor kind, and at Apply, which decides whether that editor takes a sourceId.
bool IsEditorKind(std::uint32_t editorKind) noexcept
{
    return editorKind == kGeneralEditor || editorKind == 5 || editorKind == 6 || editorKind == 8 || editorKind == 9 ||
           editorKind == 10;
}

// Written so that NaN is out of range.
bool DoubleWithin(const SettingValue& value, double minimum, double maximum) noexcept
{
    // The kind must already be Double. A whole number sent as Int64 is refused even when it lies
    // in the range, because nothing is converted here.
    return value.kind == SettingValueKind::Double && value.doubleValue >= minimum && value.doubleValue <= maximum;
}

bool Int64Within(const SettingValue& value, std::int64_t minimum, std::int64_t maximum) noexcept
{
    return value.kind == SettingValueKind::Int64 && value.int64Value >= minimum && value.int64Value <= maximum;
}

// Empty text fails as well as text that is too long, so a name or source id that passes always has
// at least one unit.
bool TextOfLength(const SettingValue& value, std::size_t maximum) noexcept
{
    return value.kind == SettingValueKind::Text && !value.textValue.empty() && value.textValue.size() <= maximum;
}

// The value a descriptor accepts, tested by its form. Whole numbers and choices compare
// as unsigned numbers, so a negative value is never in range.
bool DescriptorAccepts(const SavedTransitionProperty& property, const SettingValue& value) noexcept
{
    switch (property.form)
    {
    case SavedTransitionValueForm::Number:
        return DoubleWithin(value, property.minimum, property.maximum);
    case SavedTransitionValueForm::WholeNumber: {
        if (value.kind != SettingValueKind::Int64)
        {
            return false;
        }
        // The unsigned step turns -1 into 18446744073709551615, about 1.8e19 as a double, which
        // then fails against any smaller maximum. A descriptor range of 0 to 100 therefore needs
        // no separate test for negative numbers.
        const auto number = static_cast<double>(static_cast<std::uint64_t>(value.int64Value));
        return number >= property.minimum && number <= property.maximum;
    }
    case SavedTransitionValueForm::Boolean:
        return value.kind == SettingValueKind::Boolean;
    case SavedTransitionValueForm::ColourText:
        return value.kind == SettingValueKind::Text && IsTransitionColourText(value.textValue);
    case SavedTransitionValueForm::Choice: {
        if (value.kind != SettingValueKind::Int64)
        {
            return false;
        }
        const auto index = static_cast<std::uint64_t>(value.int64Value);
        // The count is tested first, so the array is not read past its choices. A choice with an
        // empty entry is a gap in the numbering: with entries "a", "", "c" the values 0 and 2
        // pass, while 1 and 3 are refused.
        return index < property.choiceCount && !property.choices[index].empty();
    }
    }
    return false;
}

// Stores an accepted value into the field the descriptor maps to.
template <typename Field> void StoreDescriptorValue(Field& field, const SettingValue& value)
{
    // The branch is picked at compile time from the field's type, so only the matching assignment
    // is built. Nothing is checked here; the caller must have passed the value through
    // DescriptorAccepts first, which is also what keeps the Int64 narrowing within the
    // descriptor's limits.
    if constexpr (std::is_same_v<Field, double>)
    {
        field = value.doubleValue;
    }
    else if constexpr (std::is_same_v<Field, std::int32_t>)
    {
        field = static_cast<std::int32_t>(value.int64Value);
    }
    else if constexpr (std::is_same_v<Field, bool>)
    {
        // A choice stored as a flag (the stinger's audio fade style): 1 is true.
        field = value.kind == SettingValueKind::Boolean ? value.booleanValue : value.int64Value == 1;
    }
    else
    {
        // A descriptor mapped to a field of some other type stops the build here until a branch is
        // written for it.
        static_assert(std::is_same_v<Field, std::wstring>);
        field = value.textValue;
    }
}

// The working transition of one call and what the properties said about it.
class ScopedTransitionEdit
{
public:
    // The snapshot and the probe are held by reference and must outlive this object, while the
    // collection id is copied. One object serves one Prepare call, because the given keys and the
    // source id pile up in its members.
    ScopedTransitionEdit(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::uint32_t editorKind,
                         bool creating, const SavedTransitionStingerProbe& probe)
        : snapshot_(snapshot), collectionId_(collectionId), editorKind_(editorKind), creating_(creating),
          probe_(probe)
    {
    }

    // Builds the transition in four stages: take the starting record, apply each property, settle
    // the media, then check the given keys against the finished result. The last checks wait until
    // the end so that the order of the list does not matter. On failure `working` may be half
    // changed and must not be saved.
    CoreResult Prepare(std::wstring_view transitionId, const std::vector<SourceSettingRecord>& properties,
                       SavedSceneTransitionRecord& working)
    {
        // A new transition starts from the record's own defaults, so keys that are not given keep
        // those values. An edit replaces this blank with the stored record below.
        working = SavedSceneTransitionRecord{};
        working.collection_id = collectionId_;
        if (!creating_)
        {
            const auto& transitions = snapshot_.saved_scene_transitions;
            const auto stored = std::find_if(transitions.begin(), transitions.end(),
                                             [&](const SavedSceneTransitionRecord& transition) {
                                                 // An inactive record, or one in another collection,
                                                 // counts as not found even when its id matches.
                                                 return transition.is_active && transition.id == transitionId &&
                                                        transition.collection_id == collectionId_;
                                             });
            if (stored == transitions.end())
            {
                return Localization::Failure(
                    CoreErrorCode::NotFound,
                    L"automation.transition.savedEditor.unavailable.CoreSession.SaveScopedTransitionProperties3");
            }
            working = *stored;
            // A kind-specific editor may only open a transition of its own kind: editor 6 on a
            // stored kind 8 is refused. The general editor skips this test, so it can rename or
            // retime a transition of any kind.
            if (editorKind_ != kGeneralEditor && working.transition_kind != static_cast<std::int32_t>(editorKind_))
            {
                return Invalid();
            }
        }
        else if (editorKind_ != kGeneralEditor)
        {
            working.transition_kind = static_cast<std::int32_t>(editorKind_);
        }
        // Read before the loop, because a browserPagePermission property may overwrite the field.
        // SettleBrowser needs the level from before the edit as its upper limit.
        const std::int32_t storedPermission = working.browser.page_permission_level;

        for (const SourceSettingRecord& property : properties)
        {
            // The key is recorded before it is applied, so a second entry with the same key is
            // refused even if both values agree. The later checks ask which keys were given, not
            // which values changed.
            if (!given_.insert(property.key).second || !Apply(property, working))
            {
                return Invalid();
            }
        }
        // A new transition must be named, and the general editor must also say which kind to
        // create. The other editors have already fixed the kind through their own number.
        if (creating_ && (!Given(L"name") || (editorKind_ == kGeneralEditor && !Given(L"kind"))))
        {
            return Invalid();
        }
        // Media is settled after the whole list has been read, since the outcome depends on
        // combinations such as a source together with a wipe pattern. Editors without a media step
        // pass straight through.
        const bool mediaAccepted = editorKind_ == 8    ? SettleLumaWipe(working)
                                   : editorKind_ == 6  ? SettleStinger(working)
                                   : editorKind_ == 10 ? SettleBrowser(working, storedPermission)
                                                       : true;
        if (!mediaAccepted || !GivenPropertiesApply(working) || !CrossChecksHold(working))
        {
            return Invalid();
        }
        return CoreOk();
    }

private:
    bool Given(std::wstring_view key) const { return given_.contains(key); }

    // Tries the general keys first, then sourceId, then the keys of the editor kind. A known key
    // with an unsuitable value falls through in the same way as an unknown one, and false makes
    // Prepare refuse the whole list.
    bool Apply(const SourceSettingRecord& property, SavedSceneTransitionRecord& working)
    {
        if (ApplyGeneral(property, working))
        {
            return true;
        }
        if ((editorKind_ == 6 || editorKind_ == 8 || editorKind_ == 10) && property.key == L"sourceId" &&
            TextOfLength(property.value, kMaximumSourceIdLength))
        {
            // Only remembered at this point. The source is looked up in the settle step, once the
            // other properties are in place.
            sourceId_ = property.value.textValue;
            return true;
        }
        if (editorKind_ == 8)
        {
            return ApplyLumaWipe(property, working);
        }
        // The general editor has no keys beyond those already tried, so the property is refused
        // without visiting the descriptors.
        if (editorKind_ == kGeneralEditor)
        {
            return false;
        }
        bool accepted = false;
        // The visitor pairs each descriptor with its field in `working`, so a match can be stored
        // at once. The flag keeps the first match and makes the remaining visits do nothing.
        VisitSavedTransitionProperties(working, [&](const SavedTransitionProperty& descriptor, auto& field) {
            if (!accepted && descriptor.transitionKind == static_cast<std::int32_t>(editorKind_) &&
                descriptor.WideKey() == property.key && DescriptorAccepts(descriptor, property.value))
            {
                StoreDescriptorValue(field, property.value);
                accepted = true;
            }
        });
        return accepted;
    }

    // Each branch tests the key and the value together, so a bad value ends in the final else just
    // like an unknown key. Whether the key suits the transition's kind is left to CrossChecksHold,
    // because the kind may come later in the list.
    bool ApplyGeneral(const SourceSettingRecord& property, SavedSceneTransitionRecord& working) const
    {
        const std::wstring& key = property.key;
        const SettingValue& value = property.value;
        if (key == L"name" && TextOfLength(value, kMaximumNameLength))
        {
            // The kind can be chosen only while creating with the general editor, and only from
            // the five kinds tested below. An existing transition therefore never changes kind
            // through this method.
            working.name = value.textValue;
        }
        else if (key == L"kind" && editorKind_ == kGeneralEditor && creating_ && value.kind == SettingValueKind::Int64 &&
                 (value.int64Value == Kind(SceneTransitionKind::Cut) ||
                  value.int64Value == Kind(SceneTransitionKind::Fade) ||
                  value.int64Value == Kind(SceneTransitionKind::Swipe) ||
                  value.int64Value == Kind(SceneTransitionKind::Slide) ||
                  value.int64Value == Kind(SceneTransitionKind::FadeToColor)))
        {
            working.transition_kind = static_cast<std::int32_t>(value.int64Value);
        }
        else if (key == L"durationMs" && Int64Within(value, 0, 60000))
        {
            // Zero is allowed. The limit of 60000 is the general one; CrossChecksHold lowers it to
            // 30000 for browser transitions.
            working.duration_ms = static_cast<std::int32_t>(value.int64Value);
        }
        else if (key == L"direction" && Int64Within(value, 1, 4))
        {
            working.direction = static_cast<std::int32_t>(value.int64Value);
        }
        else if (key == L"swipeIn" && value.kind == SettingValueKind::Boolean)
        {
            working.swipe_in = value.booleanValue;
        }
        else if (key == L"color" && value.kind == SettingValueKind::Text && IsTransitionColourText(value.textValue))
        {
            working.color = value.textValue;
        }
        else if (key == L"switchPoint" && DoubleWithin(value, 0.01, 0.99))
        {
            working.switch_point = value.doubleValue;
        }
        else
        {
            return false;
        }
        return true;
    }

    // The luma wipe editor takes only its three keys besides the general ones.
    static bool ApplyLumaWipe(const SourceSettingRecord& property, SavedSceneTransitionRecord& working)
    {
        const SettingValue& value = property.value;
        if (property.key == L"lumaPattern" && value.kind == SettingValueKind::Text)
        {
            // Choosing the custom image keeps any path already stored, so an edit can select it
            // again without naming a source. SettleLumaWipe later refuses it when no path is
            // there.
            if (value.textValue == kCustomImageLumaWipeKey)
            {
                working.luma_wipe_name = L"Custom Image";
                return true;
            }
            const BuiltInLumaWipe* wipe = FindBuiltInLumaWipe(value.textValue);
            if (wipe == nullptr)
            {
                return false;
            }
            working.luma_wipe_name = wipe->displayName;
            // A built-in pattern drops the image path. Going back to the custom image in a later
            // edit therefore needs a sourceId again.
            working.luma_custom_image_path.clear();
            return true;
        }
        if (property.key == L"lumaInvert" && value.kind == SettingValueKind::Boolean)
        {
            working.luma_invert = value.booleanValue;
            return true;
        }
        if (property.key == L"lumaSoftnessPercent" && DoubleWithin(value, 0.0, 100.0))
        {
            // The editor works in percent and the record in a fraction, so 25.0 is stored as 0.25.
            working.luma_softness = value.doubleValue / 100.0;
            return true;
        }
        return false;
    }

    // Decides where the wipe's image comes from, after every luma property has been applied. It
    // works from the resulting pattern name, which may come from the list, the stored record or
    // the defaults.
    bool SettleLumaWipe(SavedSceneTransitionRecord& working) const
    {
        const bool customImage = NormalizeLumaWipeNameKey(working.luma_wipe_name) == kCustomImageLumaWipeKey;
        if (!sourceId_)
        {
            // Without a source, a built-in pattern passes, but the custom image needs a path that
            // is already stored.
            return !customImage || !working.luma_custom_image_path.empty();
        }
        // A source means a custom image, so naming a built-in pattern in the same list is a
        // contradiction. With no pattern given, the source alone switches the wipe to the custom
        // image below.
        if (Given(L"lumaPattern") && !customImage)
        {
            return false;
        }
        const std::wstring_view path = SavedTransitionMediaPath(snapshot_, collectionId_, *sourceId_, SourceType::Image);
        if (path.empty())
        {
            return false;
        }
        working.luma_wipe_name = L"Custom Image";
        working.luma_custom_image_path = path;
        return true;
    }

    // Accepts a new clip only when the probe describes the same file, so the stored path and the
    // detected duration belong together. Without a sourceId an edit keeps its stored clip, while a
    // new stinger is refused.
    bool SettleStinger(SavedSceneTransitionRecord& working) const
    {
        if (sourceId_)
        {
            // An empty path means that the id did not lead to a usable video in this collection.
            // The motion template case below is the one other way to accept it.
            std::wstring_view mediaPath = SavedTransitionMediaPath(snapshot_, collectionId_, *sourceId_, SourceType::Video);
            if (mediaPath.empty())
            {
                // A motion template source plays its template's file, which only the
                // caller's probe could resolve.
                if (probe_.motionTemplateId.empty() ||
                    probe_.motionTemplateId != SavedTransitionTemplateId(snapshot_, collectionId_, *sourceId_) ||
                    probe_.mediaPath.empty())
                {
                    return false;
                }
                mediaPath = probe_.mediaPath;
            }
            // If the source plays a.mp4 but the probe measured b.mp4, the duration would belong to
            // the wrong clip, so the edit is refused. A duration of 0 is refused too.
            if (mediaPath != probe_.mediaPath || probe_.detectedDurationMs == 0)
            {
                return false;
            }
            working.stinger_path = mediaPath;
            working.stinger_detected_duration_ms = static_cast<std::int32_t>(probe_.detectedDurationMs);
        }
        else if (creating_ || working.stinger_path.empty())
        {
            return false;
        }
        // An enabled track matte may not keep layout 0, so it becomes 1 here. This runs before
        // GivenPropertiesApply, which then judges the record with its final layout.
        if (working.stinger_track_matte_enabled && working.stinger_matte_layout == 0)
        {
            working.stinger_matte_layout = 1;
        }
        return true;
    }

    // Copies the page settings from a browser source and keeps the transition's permission at or
    // below a limit. The limit is the source's level when one is given, otherwise the level stored
    // before this edit.
    bool SettleBrowser(SavedSceneTransitionRecord& working, std::int32_t storedPermission) const
    {
        std::int32_t limit = storedPermission;
        if (sourceId_)
        {
            const SourceDefinitionRecord* source =
                SavedTransitionMediaSource(snapshot_, collectionId_, *sourceId_, SourceType::Browser);
            if (source == nullptr)
            {
                return false;
            }
            const SourceSettingRecord* localFile = FindSourceSetting(source->settings, L"localFile");
            // A missing or wrongly typed flag reads as false, so nothing from the earlier source
            // survives when a new one is chosen.
            working.browser.local_file = localFile != nullptr && localFile->value.kind == SettingValueKind::Boolean &&
                                         localFile->value.booleanValue;
            working.browser.url = SourceSettingText(*source, L"url");
            working.browser.local_file_path = SourceSettingText(*source, L"localFilePath");
            working.browser.custom_css = SourceSettingText(*source, L"customCss");
            const SourceSettingRecord* level = FindSourceSetting(source->settings, L"pagePermissionLevel");
            // The source's level is clamped to 0 through 5 and falls back to 1 when it is absent
            // or not Int64: 9 becomes 5, -2 becomes 0, and a missing level becomes 1.
            limit = level != nullptr && level->value.kind == SettingValueKind::Int64
                        ? static_cast<std::int32_t>(std::clamp<std::int64_t>(level->value.int64Value, 0, 5))
                        : 1;
            // With no level in the list, the transition takes the source's own. A given level
            // stays as applied and is tested against the limit below.
            if (!Given(L"browserPagePermission"))
            {
                working.browser.page_permission_level = limit;
            }
        }
        else if (creating_)
        {
            return false;
        }
        // An edit without a source can lower the permission but not raise it: with a stored level
        // of 2, a given 1 passes and a given 3 is refused.
        return working.browser.page_permission_level <= limit;
    }

    // Every given kind-specific property must apply to the transition as it now stands,
    // so a property may come with the value that makes it apply.
    bool GivenPropertiesApply(const SavedSceneTransitionRecord& working) const
    {
        // The general editor takes no kind-specific keys, so there is nothing to test.
        if (editorKind_ == kGeneralEditor)
        {
            return true;
        }
        bool applies = true;
        VisitSavedTransitionProperties(working, [&](const SavedTransitionProperty& descriptor, const auto&) {
            // Only given keys are tested. Stored values that do not apply at present are left
            // alone and do not block an edit.
            if (applies && Given(descriptor.WideKey()))
            {
                applies = SavedTransitionPropertyApplies(descriptor, working);
            }
        });
        return applies;
    }

    // Ties the general keys to the kinds that use them. A key that was not given is not tested, so
    // a value left in the record never causes a refusal here.
    bool CrossChecksHold(const SavedSceneTransitionRecord& working) const
    {
        const std::int32_t kind = working.transition_kind;
        // Cut and stinger transitions take no duration from the list at all. A browser transition
        // takes one up to 30000, so 45000 passes the general range but fails here.
        if (Given(L"durationMs") &&
            (kind == Kind(SceneTransitionKind::Cut) || kind == Kind(SceneTransitionKind::Stinger) ||
             (kind == Kind(SceneTransitionKind::Browser) && working.duration_ms > 30000)))
        {
            return false;
        }
        const std::int32_t preset = working.shader.shader_preset;
        // For a shader transition the direction depends on the preset as it stands after the whole
        // list, so a list may select preset 11 or 12 and set the direction together.
        if (Given(L"direction") && kind != Kind(SceneTransitionKind::Swipe) && kind != Kind(SceneTransitionKind::Slide) &&
            !(kind == Kind(SceneTransitionKind::Shader) && (preset == 11 || preset == 12)))
        {
            return false;
        }
        if (Given(L"swipeIn") && kind != Kind(SceneTransitionKind::Swipe))
        {
            return false;
        }
        return !((Given(L"color") || Given(L"switchPoint")) && kind != Kind(SceneTransitionKind::FadeToColor));
    }

    const DomainSnapshot& snapshot_;
    std::wstring collectionId_;
    std::uint32_t editorKind_;
    bool creating_;
    const SavedTransitionStingerProbe& probe_;
    // The transparent comparator lets Given look up a wstring_view without building a string. The
    // sourceId key is recorded here as well, while its value is kept in the optional below.
    std::set<std::wstring, std::less<>> given_;
    std::optional<std::wstring> sourceId_;
};

} // namespace

CoreResult CoreSession::SaveScopedTransitionProperties(std::wstring_view collectionId, std::wstring_view transitionId,
                                                       std::uint32_t editorKind,
                                                       const std::vector<SourceSettingRecord>& properties,
                                                       const SavedTransitionStingerProbe& probe,
                                                       std::wstring& savedTransitionId)
{
    // Checked before the domain edit begins, so an empty list, one longer than the maximum or an
    // unknown editor kind is refused without reading the workspace.
    if (properties.empty() || properties.size() > kMaximumProperties || !IsEditorKind(editorKind))
    {
        return Invalid();
    }
    // An empty id is what selects creating; the same flag later decides which workspace call runs
    // and which id is returned.
    const bool creating = transitionId.empty();
    SavedSceneTransitionRecord working;
    SavedSceneTransitionRecord created;
    CoreResult result = RunCheckedDomainEdit(
        kScopedTransitionNotOpen,
        [&](const DomainSnapshot& previous) {
            // The active collection is read from the snapshot being edited, so a request made for
            // a collection that is no longer active is refused instead of changing the wrong one.
            if (collectionId.empty() || collectionId != ActiveCollectionId(previous))
            {
                return Localization::Failure(
                    CoreErrorCode::NotFound,
                    L"automation.transition.savedEditor.unavailable.CoreSession.SaveScopedTransitionProperties2");
            }
            return ScopedTransitionEdit(previous, collectionId, editorKind, creating, probe)
                .Prepare(transitionId, properties, working);
        },
        [&](WorkspaceSession& workspace) {
            // Uses the record that the check above filled in, so it must run only after that check
            // has succeeded. Creating writes the stored form, with its id, into `created`.
            return creating ? workspace.CreateSavedSceneTransition(working, created)
                            : workspace.UpdateSavedSceneTransition(transitionId, working);
        });
    if (result.Succeeded())
    {
        // The output id is set only on success; after a failure the caller's string keeps its old
        // value.
        savedTransitionId = creating ? created.id : std::wstring(transitionId);
    }
    return result;
}

} // namespace Orvex::Native::Core
