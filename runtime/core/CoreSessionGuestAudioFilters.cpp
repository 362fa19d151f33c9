// Automatic guest audio filters: the first time a guest's audio input joins the mix,
// it receives the nodes of the collection's guest filter preset. Each input is marked
// in a collection setting whether or not nodes were made, and never seeded again.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/CoreSessionSettings.h"

#include <algorithm>

namespace Orvex::Native::Core
{

namespace
{

constexpr std::wstring_view kGuestAudioInputPrefix = L"__orvex_guest_participant_audio__";

bool IsGuestAudioInputId(std::wstring_view inputId) noexcept
{
    return inputId.starts_with(kGuestAudioInputPrefix) && inputId.find_first_of(L"\n\r") == std::wstring_view::npos;
}

// The list holds every handled id followed by a line feed; with one line feed put in
// front, an id is listed exactly when it stands between two line feeds.
bool IsListed(std::wstring_view list, std::wstring_view inputId)
{
    std::wstring framed;
    framed.reserve(list.size() + 1);
    framed.push_back(L'\n');
    framed.append(list);
    std::wstring needle;
    needle.reserve(inputId.size() + 2);
    needle.push_back(L'\n');
    needle.append(inputId);
    needle.push_back(L'\n');
    return framed.find(needle) != std::wstring::npos;
}

} // namespace

CoreResult CoreSession::InitializeGuestAudioInputFilters(std::wstring_view inputId)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.217852072c04eb94");
    }
    if (!IsGuestAudioInputId(inputId))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.65fe62a4f5419e59");
    }
    SettingValue handled;
    CoreResult result = settings_.GetValue(kGuestAudioInitializedInputsSettingKey, handled);
    if (result.Failed())
    {
        return result;
    }
    if (IsListed(handled.textValue, inputId))
    {
        return CoreOk();
    }
    SettingValue enabled;
    SettingValue presetId;
    result = settings_.GetValue(kGuestAudioFiltersEnabledSettingKey, enabled);
    if (result.Succeeded())
    {
        result = settings_.GetValue(kGuestAudioFilterPresetSettingKey, presetId);
    }
    if (result.Failed())
    {
        return result;
    }

    const DomainSnapshot previous = workspace_.Snapshot();
    // A chain the input already has (for example one the user made) is left alone.
    const bool hasChain = std::any_of(previous.filter_nodes.begin(), previous.filter_nodes.end(),
                                      [&](const FilterNodeRecord& node) {
                                          return node.owner_kind == FilterNodeOwnerKinds::AudioInput &&
                                                 node.owner_id == inputId;
                                      });
    bool seeded = false;
    if (enabled.kind == SettingValueKind::Boolean && enabled.booleanValue && !hasChain)
    {
        result = ValidateGuestAudioPresetSelection(settings_, previous, {});
        if (result.Failed())
        {
            return result;
        }
        FilterNodeRecord first;
        result = workspace_.CreateFilterNodeFromPreset(FilterNodeOwnerKinds::AudioInput, inputId, presetId.textValue,
                                                       first);
        if (result.Failed())
        {
            return result;
        }
        seeded = true;
    }

    std::wstring list = handled.textValue;
    list.append(inputId);
    list.push_back(L'\n');
    result = settings_.ApplyAndCommit(
        persistence_, {SettingSnapshot{kGuestAudioInitializedInputsSettingKey, SettingValue::Text(std::move(list))}},
        [&]() -> CoreResult { return seeded ? SaveAgainstPublished() : CoreOk(); });
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    if (seeded)
    {
        // Undoing or redoing other edits neither drops nor brings back the guest's chain.
        workspace_.RebaseInitializedAudioInputFilters(inputId);
        PublishDomainState();
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
