#include "runtime/core/workspace/validation/WorkspaceValidation.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <array>

namespace Orvex::Native::Core
{
namespace Validation
{

CoreResult ToCoreResult(const RuleFailure& failure)
{
    if (failure.forwarded)
    {
        return *failure.forwarded;
    }
    if (!failure.key.empty())
    {
        return Localization::Failure(failure.code, failure.key, failure.detail);
    }
    return CoreFailure(failure.code, failure.message, failure.detail);
}

namespace
{

// The order of the checks is part of the contract: the first broken rule wins.
constexpr std::array kSteps = {
    CheckSceneTransformSync,                // 1
    CheckCollectionPresence,                // 2
    CheckNativeReplaySources,               // 3
    CheckCollections,                       // 4
    CheckDynamicSourceGroups,               // 5
    CheckDynamicSourceGroupCollections,     // 6
    CheckDynamicContentGroups,              // 7
    CheckSceneItemPlacement,                // 8
    CheckDynamicContentItems,               // 9
    CheckDynamicMediaTemplates,             // 10
    CheckDynamicMediaTemplateFieldValues,   // 11
    CheckDynamicMediaTemplateContentStates, // 12
    CheckDynamicMediaTemplateLayoutStates,  // 13
    CheckActiveLayoutCount,                 // 14
    CheckLayouts,                           // 15
    CheckCustomLayoutPresets,               // 16
    CheckRenderProfiles,                    // 17
    CheckBroadcastAccounts,                 // 18
};

} // namespace
} // namespace Validation

std::optional<WorkspaceRuleViolation> FindWorkspaceRuleViolation(const DomainSnapshot& snapshot)
{
    Validation::ValidationContext context{snapshot};
    for (std::size_t i = 0; i < Validation::kSteps.size(); ++i)
    {
        if (Validation::RuleOutcome failure = Validation::kSteps[i](context))
        {
            return WorkspaceRuleViolation{static_cast<int>(i + 1), std::move(*failure)};
        }
    }
    return std::nullopt;
}

CoreResult ValidateWorkspaceState(const DomainSnapshot& snapshot)
{
    if (const auto violation = FindWorkspaceRuleViolation(snapshot))
    {
        return Validation::ToCoreResult(violation->failure);
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
