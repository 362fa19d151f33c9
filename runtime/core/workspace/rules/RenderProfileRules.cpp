/*
 * Checks render profiles and brings custom layout presets, layout destination lists and broadcast
 * accounts into the form in which they can be stored. The Normalize functions write to an output
 * argument, trim text before testing it, and only read the snapshot, so storing the result is left
 * to the caller. Checks run in a fixed order and the first failure is returned, at which point the
 * output may be partly filled and should not be used. Profile checks come in two independent
 * parts: the metadata against the seed catalog, and the preset ids against a layout preset
 * catalog.
 */
#include "runtime/core/workspace/rules/RenderProfileRules.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/catalogs/BroadcastProviderCatalog.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// Ties one preset reference of a profile to the section bit that can replace it and to the message
// reported when its id is unknown.
struct ComponentRule
{
    LayoutPresetOptionKind kind;
    std::uint32_t section;
    const wchar_t* message;
};

// The order decides which error is seen first: a profile with both an unknown video preset and an
// unknown codec profile reports the video preset.
constexpr ComponentRule kComponents[] = {
    {LayoutPresetOptionKind::VideoPreset, kDirectRenderVideoSection,
     L"Core render profile video preset is not recognized."},
    {LayoutPresetOptionKind::AudioPreset, kDirectRenderAudioSection,
     L"Core render profile audio preset is not recognized."},
    {LayoutPresetOptionKind::CodecProfile, kDirectRenderCodecSection,
     L"Core render profile codec profile is not recognized."},
    {LayoutPresetOptionKind::VideoColorProfile, kDirectRenderColorSection,
     L"Core render profile video color profile is not recognized."},
    {LayoutPresetOptionKind::ResizePolicy, kDirectRenderResizeSection,
     L"Core render profile resize policy is not recognized."},
};

// Returns a reference into the profile, so it is valid only as long as the profile is. Any kind
// without a case of its own yields the video preset id; a new entry in kComponents therefore needs
// a case here, or the wrong id would be checked.
const std::wstring& ComponentId(const RenderProfileRecord& profile, LayoutPresetOptionKind kind)
{
    switch (kind)
    {
    case LayoutPresetOptionKind::AudioPreset:
        return profile.audio_preset_id;
    case LayoutPresetOptionKind::CodecProfile:
        return profile.codec_profile_id;
    case LayoutPresetOptionKind::VideoColorProfile:
        return profile.video_color_profile_id;
    case LayoutPresetOptionKind::ResizePolicy:
        return profile.resize_policy_id;
    default:
        return profile.video_preset_id;
    }
}

// Built on first use and kept for the life of the process. The initialization of a function-local
// static is thread-safe, and later calls only read it.
const std::vector<RenderProfileRecord>& SeedRenderProfiles()
{
    static const std::vector<RenderProfileRecord> profiles = BuildSeedRenderProfileCatalog();
    return profiles;
}

const std::vector<LayoutPresetOptionRecord>& BuiltInLayoutPresets()
{
    static const std::vector<LayoutPresetOptionRecord> options = BuildLayoutPresetCatalog();
    return options;
}

// The prefix only makes generated ids readable by kind. NormalizeCustomLayoutPreset rejects kinds
// outside 2 to 6 before calling this, so it does not reach the default.
const wchar_t* CustomPresetIdPrefix(std::int32_t kind) noexcept
{
    switch (kind)
    {
    case 2:
        return L"video-custom";
    case 3:
        return L"audio-custom";
    case 4:
        return L"codec-custom";
    case 5:
        return L"video-color-custom";
    case 6:
        return L"resize-policy-custom";
    default:
        return L"layout-preset-custom";
    }
}

// Compares the whole name without regard to case but does not trim, so the caller has to pass
// trimmed text.
bool IsSupportedBroadcastAccountSubtype(std::wstring_view subtype)
{
    static constexpr std::wstring_view kSubtypes[] = {
        L"YouTubeAccount",   L"YouTubeHlsAccount", L"TwitchAccount", L"RestreamAccount", L"XAccount",
        L"InstagramAccount", L"KickAccount",       L"VimeoAccount",  L"FacebookAccount", L"LinkedInAccount"};
    return std::any_of(std::begin(kSubtypes), std::end(kSubtypes),
                       [&](std::wstring_view known) { return EqualIgnoreCase(known, subtype); });
}

constexpr wchar_t kYouTubeForceSslScope[] = L"https://www.googleapis.com/auth/youtube.force-ssl";

} // namespace

// Sorts the ids into one set for each kind, with kind 2 in slot 0 and kind 6 in slot 4. Options of
// other kinds are left out. Each set reserves room for the whole catalog, which avoids rehashing
// whatever the mix of kinds.
LayoutPresetCatalogIndex::LayoutPresetCatalogIndex(const std::vector<LayoutPresetOptionRecord>& catalog)
{
    for (auto& set : ids_)
    {
        set.reserve(catalog.size());
    }
    for (const LayoutPresetOptionRecord& option : catalog)
    {
        // As an unsigned number a negative kind becomes very large and fails the range test, so it
        // cannot index the array.
        const auto kind = static_cast<std::uint32_t>(option.kind);
        if (kind >= 2 && kind <= 6)
        {
            ids_[kind - 2].insert(option.id);
        }
    }
}

// The range test comes first and short-circuits, so an unexpected kind gives false instead of
// reading outside the array.
bool LayoutPresetCatalogIndex::Contains(LayoutPresetOptionKind kind, const std::wstring& id) const
{
    const auto value = static_cast<std::uint32_t>(kind);
    return value >= 2 && value <= 6 && ids_[value - 2].contains(id);
}

// Accepts three shapes of profile: a built-in one with scope 0, a built-in one with scope 3, 4 or
// 5 that matches the seed catalog, and a custom one, which must have scope 0. Each shape then
// fixes which target kind, tier and subtype are allowed.
CoreResult ValidateRenderProfileMetadata(const RenderProfileRecord& profile)
{
    const std::int32_t scope = profile.scope;
    // The unsigned cast lets one comparison reject both ends: a tier of -1 turns into a huge value
    // and fails the test against 10.
    const auto tier = static_cast<std::uint32_t>(profile.quality_tier);
    if (!(scope == 0 || scope == 3 || scope == 4 || scope == 5) || tier > 10)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.8f5efe3f94b34fac", profile.name);
    }
    if (profile.is_built_in)
    {
        // Built-in profiles with scope 0 return from this block, so they are never compared with
        // the seeds.
        if (scope == 0)
        {
            if (profile.is_default || profile.target_output_kind != 1 || profile.quality_tier != 0 ||
                !profile.target_subtype.empty())
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.3440568da9654f81", profile.name);
            }
            return CoreOk();
        }
        // Tier 0 is reserved for profiles with scope 0; here the tier must be from 1 to 10.
        if (tier < 1)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.cc1e1c6d66da8935", profile.name);
        }
        // The default flag has to agree as well as the id, so a stored built-in profile cannot
        // become the default, or stop being it, apart from the seed catalog.
        const std::vector<RenderProfileRecord>& seeds = SeedRenderProfiles();
        const bool seeded = std::any_of(seeds.begin(), seeds.end(),
                                        [&](const RenderProfileRecord& seed)
                                        { return seed.id == profile.id && seed.is_default == profile.is_default; });
        if (!seeded)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.d1ebb54f51d68d17", profile.name);
        }
        const std::int32_t target = profile.target_output_kind;
        // Leaves targets 3 to 6 and 8 to 12. Only scope 5 below takes a subtype.
        if (scope == 4 && (target < 3 || target > 12 || target == 7 || !profile.target_subtype.empty()))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.abadfbefda819ddf", profile.name);
        }
        if (scope == 3 && (target != 2 || !profile.target_subtype.empty()))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.bd72631f54bfe395", profile.name);
        }
        // Target kind 1 is shared with scope 0 profiles, so the subtype is what sets these apart:
        // it must be present and name a known family.
        if (scope == 5 && (target != 1 || profile.target_subtype.empty() ||
                           !IsKnownBroadcastRenderProfileFamily(profile.target_subtype)))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.d029d824cc24e916", profile.name);
        }
        return CoreOk();
    }
    // Custom profiles end up here. They are never the default, and although scopes 3 to 5 pass the
    // first check of this function, the next test turns them away.
    if (profile.is_default)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.77b0ee436fec0816", profile.name);
    }
    if (scope != 0 || profile.target_output_kind != 1 || profile.quality_tier != 0 || !profile.target_subtype.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.88ceca8ad4469210", profile.name);
    }
    return CoreOk();
}

// Looks ids up in the prepared index, which suits checking many profiles against one catalog. The
// direct settings are checked first because the loop relies on the section bits.
CoreResult ValidateRenderProfilePresetIds(const RenderProfileRecord& profile, const LayoutPresetCatalogIndex& index)
{
    CoreResult direct = ValidateDirectRenderSettings(profile);
    if (direct.Failed())
    {
        return direct;
    }
    for (const ComponentRule& component : kComponents)
    {
        // A set bit means the profile carries this section itself, so its preset id is not looked
        // up and may be unknown.
        if ((profile.sections & component.section) != 0)
        {
            continue;
        }
        const std::wstring& id = ComponentId(profile, component.kind);
        if (!index.Contains(component.kind, id))
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, component.message, id);
        }
    }
    return CoreOk();
}

// Tests no section bit in its loop: the profile goes to ResolveRenderPreset together with each id,
// and a component fails when nothing is resolved for it.
CoreResult ValidateRenderProfilePresetIds(const RenderProfileRecord& profile,
                                          const std::vector<LayoutPresetOptionRecord>& catalog)
{
    CoreResult direct = ValidateDirectRenderSettings(profile);
    if (direct.Failed())
    {
        return direct;
    }
    for (const ComponentRule& component : kComponents)
    {
        const std::wstring& id = ComponentId(profile, component.kind);
        if (!ResolveRenderPreset(catalog, component.kind, id, profile))
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, component.message, id);
        }
    }
    return CoreOk();
}

// Names have to differ only within a kind, so a video and an audio preset may share one. Passing a
// preset's own id as excludedId lets it keep its name when it is saved again.
bool CustomLayoutPresetNameExists(const DomainSnapshot& snapshot, LayoutPresetOptionKind kind, std::wstring_view name,
                                  std::wstring_view excludedId)
{
    return std::any_of(snapshot.custom_layout_presets.begin(), snapshot.custom_layout_presets.end(),
                       [&](const CustomLayoutPresetRecord& preset)
                       {
                           return static_cast<LayoutPresetOptionKind>(preset.kind) == kind && preset.id != excludedId &&
                                  EqualIgnoreCase(preset.name, name);
                       });
}

CoreResult NormalizeCustomLayoutPreset(const DomainSnapshot& snapshot, const CustomLayoutPresetRecord& preset,
                                       std::wstring_view id, CustomLayoutPresetRecord& out)
{
    out = preset;
    // The id argument wins over the one in the preset whenever it is not empty. An argument of
    // blanks only also wins, is trimmed to nothing and leads to a generated id, even if the preset
    // had one.
    out.id = TrimWhitespace(id.empty() ? std::wstring_view(preset.id) : id);
    out.name = TrimWhitespace(preset.name);
    out.details = TrimWhitespace(preset.details);
    // Has to precede the id generation, which picks its prefix by kind.
    if (out.kind < 2 || out.kind > 6)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout preset kind is not mutable.",
                           std::to_wstring(out.kind));
    }
    if (out.id.empty())
    {
        out.id = GenerateDomainId(CustomPresetIdPrefix(out.kind));
        if (out.id.empty())
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout preset id is required.");
        }
    }
    if (IsBlank(out.name))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout preset name is required.");
    }
    if (IsBlank(out.details))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout preset details are required.", out.name);
    }
    // Only kind 2 has dimensions. Its layout type is always derived from width and height, so the
    // value passed in is overwritten.
    if (out.kind == 2)
    {
        if (out.width == 0 || out.height == 0 || out.frame_rate == 0)
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core video preset width, height and frame rate must be positive.", out.name);
        }
        out.layout_type = static_cast<std::int32_t>(
            InferLayoutType(static_cast<std::uint32_t>(out.width), static_cast<std::uint32_t>(out.height)));
    }
    else
    {
        // Clears whatever the caller left in the video fields, so presets of the other kinds are
        // stored in one uniform form.
        out.width = 0;
        out.height = 0;
        out.frame_rate = 0;
        out.layout_type = static_cast<std::int32_t>(LayoutType::Custom);
    }
    const auto kind = static_cast<LayoutPresetOptionKind>(out.kind);
    const std::vector<LayoutPresetOptionRecord>& builtIn = BuiltInLayoutPresets();
    // Built-in entries are protected by id and, in the loop below, by name without regard to case.
    // Both tests look within the preset's own kind.
    if (FindLayoutPresetOption(builtIn, kind, out.id) != nullptr)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core built-in layout preset ids cannot be replaced.", out.id);
    }
    for (const LayoutPresetOptionRecord& option : builtIn)
    {
        if (option.kind == kind && EqualIgnoreCase(option.name, out.name))
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core built-in layout preset names cannot be replaced.",
                               out.name);
        }
    }
    // An existing custom preset with the same id is no conflict, which is how an update gets
    // through.
    if (CustomLayoutPresetNameExists(snapshot, kind, out.name, out.id))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core custom layout preset name is duplicated.", out.name);
    }
    return CoreOk();
}

// Two broadcast profiles lead to the same place if the provider matches and either the account or
// the pair of URL and secret does. Two profiles with one URL but different secrets are distinct,
// while different accounts with the same URL and secret still count as one destination.
bool SameBroadcastDestination(const DomainSnapshot&, const OutputProfileRecord& first,
                              const OutputProfileRecord& second)
{
    constexpr auto kBroadcast = static_cast<std::int32_t>(OutputProfileKind::Broadcast);
    if (first.kind != kBroadcast || second.kind != kBroadcast ||
        !EqualIgnoreCase(TrimWhitespaceView(first.broadcast_provider_subtype),
                         TrimWhitespaceView(second.broadcast_provider_subtype)))
    {
        return false;
    }
    const std::wstring_view firstAccount = TrimWhitespaceView(first.broadcast_account_id);
    // Account ids are compared exactly, unlike provider names and URLs. Without the test for
    // empty, two profiles that have no account would be taken for the same one.
    if (!firstAccount.empty() && firstAccount == TrimWhitespaceView(second.broadcast_account_id))
    {
        return true;
    }
    const std::wstring_view firstUrl = TrimWhitespaceView(first.target_url);
    return !firstUrl.empty() && EqualIgnoreCase(firstUrl, TrimWhitespaceView(second.target_url)) &&
           first.secret_id == second.secret_id;
}

// Keeps the order of first appearance: " a ", "", "a", "b" gives "a", "b" when both profiles exist
// and differ in destination. The output is cleared at the start, so it must not be the input
// vector. On failure it holds the ids accepted up to that point.
CoreResult NormalizeLayoutDestinationProfileIds(const DomainSnapshot& snapshot, const LayoutRecord& layout,
                                                const std::vector<std::wstring>& ids, std::vector<std::wstring>& out)
{
    out.clear();
    std::vector<const OutputProfileRecord*> accepted;
    std::vector<std::wstring> seen;
    for (const std::wstring& raw : ids)
    {
        std::wstring id = TrimWhitespace(raw);
        // Repeating an id is harmless and skipped silently, whereas two different ids with the
        // same broadcast destination are an error further down.
        if (id.empty() || std::find(seen.begin(), seen.end(), id) != seen.end())
        {
            continue;
        }
        seen.push_back(id);
        const OutputProfileRecord* profile = FindOutputProfileById(snapshot, id);
        if (profile == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core layout destination references a missing output profile.",
                               id);
        }
        if (profile->collection_id != layout.collection_id)
        {
            return CoreFailure(CoreErrorCode::InvalidState,
                               L"Core layout destination references an output profile from another collection.", id);
        }
        // Comparing with the earlier profiles is enough, since every pair is met once, when its
        // later member is reached.
        for (const OutputProfileRecord* earlier : accepted)
        {
            if (SameBroadcastDestination(snapshot, *profile, *earlier))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"broadcast.destination.duplicate");
            }
        }
        accepted.push_back(profile);
        // The id is moved only here, after the last error message that could need it.
        out.push_back(std::move(id));
    }
    return CoreOk();
}

// Fills in an id and, for YouTube accounts, a scope when they are missing. A missing name,
// provider account id or token reference is an error instead.
CoreResult NormalizeBroadcastAccount(const DomainSnapshot& snapshot, const BroadcastAccountRecord& account,
                                     std::wstring_view id, BroadcastAccountRecord& out)
{
    out = account;
    out.id = TrimWhitespace(id.empty() ? std::wstring_view(account.id) : id);
    // Trimming all these fields up front lets the checks below use a plain test for empty, so a
    // name of three blanks fails like a missing one.
    for (std::wstring* text :
         {&out.name, &out.subtype, &out.provider_account_id, &out.provider_account_handle, &out.provider_account_scope,
          &out.provider_access_token_secret_id, &out.provider_refresh_token_secret_id,
          &out.provider_access_token_expires_utc, &out.provider_last_token_refresh_utc,
          &out.provider_reauthentication_required_utc, &out.provider_last_auth_error})
    {
        *text = TrimWhitespace(*text);
    }
    if (out.id.empty())
    {
        out.id = GenerateDomainId(L"bacct");
        if (out.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.4690060fb4c745c4");
        }
    }
    if (out.name.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.f83cdd921043b82f");
    }
    if (!IsSupportedBroadcastAccountSubtype(out.subtype))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Broadcast account provider is not supported.",
                           out.subtype);
    }
    // One of the two token references is enough, so an account with only an access token or only a
    // refresh token passes.
    if (out.provider_account_id.empty() ||
        (out.provider_refresh_token_secret_id.empty() && out.provider_access_token_secret_id.empty()))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.bd3feb6b5f906cb6", out.name);
    }
    // A scope that is already present is kept, and accounts of other providers may go without one.
    if (out.provider_account_scope.empty() &&
        (EqualIgnoreCase(out.subtype, L"YouTubeAccount") || EqualIgnoreCase(out.subtype, L"YouTubeHlsAccount")))
    {
        out.provider_account_scope = kYouTubeForceSslScope;
    }
    // Names must be unique across all providers. The stored name is trimmed for the comparison, so
    // " Main " and "main" collide; the account's own row is skipped so that it can be saved again
    // under its name.
    for (const BroadcastAccountRecord& other : snapshot.broadcast_accounts)
    {
        if (other.id != out.id && EqualIgnoreCase(TrimWhitespaceView(other.name), out.name))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.85e6f2e2e1f96877", out.name);
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
