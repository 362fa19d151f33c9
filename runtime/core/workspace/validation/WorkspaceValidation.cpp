/*
 * Runs the table of validation steps over a snapshot and turns the first failure into the result
 * the user sees. FindWorkspaceRuleViolation walks the table with one shared context and stops at
 * the first step that fails, and ValidateWorkspaceState converts that failure through
 * ToCoreResult.
 */
#include "runtime/core/workspace/validation/WorkspaceValidation.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

namespace Orvex::Native::Core
{
namespace Validation
{

// The forwarded result is tested first because Forward also copies its code, message and key into
// the failure; testing the key first would rebuild the result from those parts instead of handing
// it on.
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

// The number is what a violation reports, while the run follows the position in the table. Moving
// a row changes which rule wins even if its number stays the same.
struct NumberedStep
{
    int number;
    ValidationStep check;
};

// The order of the checks is part of the contract: the first broken rule wins.
constexpr NumberedStep kSteps[] = {
    {1, CheckSceneTransformSync},
    {2, CheckCollectionPresence},
    {3, CheckNativeReplaySources},
    {4, CheckCollections},
    {5, CheckDynamicSourceGroups},
    {6, CheckDynamicSourceGroupCollections},
    {7, CheckDynamicContentGroups},
    {8, CheckSceneItemPlacement},
    {9, CheckDynamicContentItems},
    {10, CheckDynamicMediaTemplates},
    {11, CheckDynamicMediaTemplateFieldValues},
    {12, CheckDynamicMediaTemplateContentStates},
    {13, CheckDynamicMediaTemplateLayoutStates},
    {14, CheckActiveLayoutCount},
    {15, CheckLayouts},
    {16, CheckCustomLayoutPresets},
    {17, CheckRenderProfiles},
    {18, CheckBroadcastAccounts},
    {19, CheckOutputProfiles},
    {20, CheckMultiviews},
    {21, CheckChannelPresence},
    {22, CheckSavedSceneTransitionPresence},
    {23, CheckSavedSceneTransitions},
    {24, CheckTransitionBoardRules},
    {25, CheckAutoSwitchers},
    {26, CheckTriggers},
    {27, CheckOverlayChannels},
    {28, CheckUnderlayChannels},
    {29, CheckOverlayLayerCounts},
    {30, CheckOverlayChannelLayers},
    {31, CheckUnderlayLayerCounts},
    {32, CheckUnderlayChannelLayers},
    {33, CheckPanelSettingsRecords},
    {34, CheckPanelSceneRecords},
    {35, CheckExcludedSceneRecords},
    {36, CheckSceneChannelAssignments},
    {37, CheckScenes},
    {38, CheckSceneGroups},
    {39, CheckSourceAvailability},
    {40, CheckSourceDefinitions},
    {41, CheckSceneItems},
    {42, CheckSceneItemLayoutStates},
    {43, CheckSceneItemLayoutCoverage},
    {44, CheckFilterNodes},
    {45, CheckFilterPresets},
    {46, CheckDrawToolPresets},
};

} // namespace
} // namespace Validation

std::optional<WorkspaceRuleViolation> FindWorkspaceRuleViolation(const DomainSnapshot& snapshot)
{
    // A fresh context for each run, so nothing gathered from an earlier snapshot can reach these
    // steps.
    Validation::ValidationContext context{snapshot, nullptr, {}};
    for (const Validation::NumberedStep& step : Validation::kSteps)
    {
        // Later steps can rely on what earlier ones checked or stored in the context, since a
        // failure ends the run here.
        if (Validation::RuleOutcome failure = step.check(context))
        {
            return WorkspaceRuleViolation{step.number, std::move(*failure)};
        }
    }
    return std::nullopt;
}

// Drops the step number; callers that need to tell which step failed use
// FindWorkspaceRuleViolation.
CoreResult ValidateWorkspaceState(const DomainSnapshot& snapshot)
{
    if (const auto violation = FindWorkspaceRuleViolation(snapshot))
    {
        return Validation::ToCoreResult(violation->failure);
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
