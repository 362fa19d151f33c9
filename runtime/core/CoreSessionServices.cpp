/*
 * Connects the lower rules to what they need from elsewhere: the workspace gets a database lookup
 * for secrets, and the shortcut rules get the transition sound functions.
 */
#include "runtime/core/CoreSessionServices.h"

#include "foundation/shortcuts/ShortcutRules.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/sound/TransitionSoundTargets.h"
#include "runtime/core/workspace/WorkspaceSession.h"

namespace Orvex::Native::Core
{

void InstallCoreReferenceServices(WorkspaceSession& workspace, PersistenceSession& persistence)
{
    // The callback keeps a reference to the persistence session, which must outlive its use. An
    // empty id gives false without a database read.
    workspace.UseProtectedSecretLookup(
        [&persistence](std::wstring_view secretId)
        {
            // Only the sealed row is read; nothing is unsealed.
            PersistedSecretRow row;
            return !secretId.empty() && persistence.LoadSecret(secretId, row).Succeeded();
        });

    ShortcutReferenceServices services;
    services.isTransitionSoundCommand = SoundEffects::IsTransitionSoundCommand;
    services.remapTransitionSoundTarget = SoundEffects::RemapTransitionSoundTarget;
    InstallShortcutReferenceServices(std::move(services));
}

} // namespace Orvex::Native::Core
