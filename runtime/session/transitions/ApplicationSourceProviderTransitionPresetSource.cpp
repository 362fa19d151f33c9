/*
 * Looks up a saved transition by id in the Core's current domain snapshot and copies it out.
 */
#include "runtime/session/transitions/ApplicationSourceProviderTransitionPresetSource.h"

#include "runtime/core/CoreSession.h"

namespace Orvex::Native::Runtime
{

ApplicationSourceProviderTransitionPresetSource::ApplicationSourceProviderTransitionPresetSource(
    Core::CoreSession* coreSession) noexcept
    : coreSession_(coreSession)
{
}

bool ApplicationSourceProviderTransitionPresetSource::TryGetTransitionPreset(
    std::wstring presetId, Core::SavedSceneTransitionRecord& out) const
{
    if (coreSession_ == nullptr || presetId.empty())
    {
        return false;
    }
    // Holding the shared pointer keeps this snapshot alive during the search, even if the Core
    // publishes a newer one.
    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession_->AcquireDomainState();
    if (!domain)
    {
        return false;
    }
    for (const Core::SavedSceneTransitionRecord& transition : domain->saved_scene_transitions)
    {
        // An inactive transition counts as not found, and out is then left unchanged.
        if (transition.is_active && transition.id == presetId)
        {
            out = transition;
            return true;
        }
    }
    return false;
}

} // namespace Orvex::Native::Runtime
