/*
 * Checks that the render profiles and broadcast accounts of a snapshot are well formed, already in
 * normal form and free of duplicates. Profiles are tested in one pass with sets for ids and names,
 * plus a flag that is read after the loop because the default profile may stand anywhere. Accounts
 * are normalized into a scratch record and compared with what is stored. Both steps stop at the
 * first failure.
 */
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RenderProfileRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <unordered_set>

namespace Orvex::Native::Core::Validation
{

RuleOutcome CheckRenderProfiles(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    // Built once from the snapshot and shared by all profiles, so preset ids are resolved against
    // the same catalog throughout.
    const LayoutPresetCatalogIndex index(BuildLayoutPresetCatalogForState(snapshot));
    std::unordered_set<std::wstring> ids;
    std::unordered_set<std::wstring> names;
    bool hasDefault = false;
    for (const RenderProfileRecord& profile : snapshot.render_profiles)
    {
        if (!IsNonEmptyNormalized(profile.id))
        {
            return Plain(CoreErrorCode::InvalidState, L"Core render profile id must be non-empty and normalized.",
                         profile.name);
        }
        if (!IsNonEmptyNormalized(profile.name))
        {
            return Plain(CoreErrorCode::InvalidState, L"Core render profile name must be non-empty and normalized.",
                         profile.id);
        }
        if (RuleOutcome failure = Forward(ValidateRenderProfileMetadata(profile)))
        {
            return failure;
        }
        if (RuleOutcome failure = Forward(ValidateRenderProfilePresetIds(profile, index)))
        {
            return failure;
        }
        // insert reports false when the id is already present. Ids are compared exactly.
        if (!ids.insert(profile.id).second)
        {
            return Plain(CoreErrorCode::InvalidState, L"Core render profile id is duplicated.", profile.id);
        }
        // Names are compared in lower case: "Main" and "main" count as duplicates.
        if (!names.insert(LowerCaseText(profile.name)).second)
        {
            return Plain(CoreErrorCode::InvalidState, L"Core render profile name is duplicated.", profile.name);
        }
        hasDefault = hasDefault || profile.id == kDefaultRenderProfileId;
    }
    // An empty profile list also ends here, because the flag was never set.
    if (!hasDefault)
    {
        return Plain(CoreErrorCode::InvalidState, L"Core default render profile is missing.", kDefaultRenderProfileId);
    }
    return std::nullopt;
}

RuleOutcome CheckBroadcastAccounts(ValidationContext& context)
{
    const std::vector<BroadcastAccountRecord>& accounts = context.snapshot.broadcast_accounts;
    for (std::size_t i = 0; i < accounts.size(); ++i)
    {
        const BroadcastAccountRecord& account = accounts[i];
        BroadcastAccountRecord normalized;
        if (RuleOutcome failure = Forward(NormalizeBroadcastAccount(context.snapshot, account, account.id, normalized)))
        {
            return failure;
        }
        // The stored record must equal its normalized form, so an account that could be normalized
        // but has not been is rejected.
        if (normalized != account)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.d4099bc429d8bd4c", account.id);
        }
        // Only later accounts are compared; earlier pairs were covered in previous rounds.
        for (std::size_t j = i + 1; j < accounts.size(); ++j)
        {
            if (accounts[j].id == account.id)
            {
                return Keyed(CoreErrorCode::InvalidState, L"native.1cd60d606d686246", account.id);
            }
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
