// Protected secrets that output profiles no longer refer to.
#include "runtime/core/CoreSessionSettings.h"

#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/workspace/WorkspaceSession.h"

namespace Orvex::Native::Core
{

CoreResult PruneOutputProfileSecrets(WorkspaceSession& workspace, PersistenceSession& persistence, bool keepHistory)
{
    // The secret purposes an output profile's secret id is stored under.
    static constexpr const wchar_t* kOutputProfilePurposes[] = {L"output.streaming.stream-key",
                                                                L"output.srt.passphrase", L"output.rist.password"};
    const std::vector<std::wstring> referenced = workspace.OutputProfileSecretIds(keepHistory);
    return persistence.ExecuteTransaction(
        [&]() -> CoreResult
        {
            for (const wchar_t* purpose : kOutputProfilePurposes)
            {
                if (CoreResult deleted = persistence.DeleteUnreferencedSecretsByPurpose(purpose, referenced);
                    deleted.Failed())
                {
                    return deleted;
                }
            }
            return CoreOk();
        });
}

} // namespace Orvex::Native::Core
