#pragma once

// The two steps every settings write of a source goes through when the source may
// carry a credential: the credential is sealed in the protected secret store before
// the workspace sees the settings (only its id stays in them), and the commit saves
// the workspace and lets stale secrets go only once no state the user can return to
// refers to them.

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

class PersistenceSession;
class WorkspaceSession;

// `prepared` is `requested` with a motion template's live data source carried over
// and, for a credential family, the value key emptied and the id key set by us (never
// by the caller). `newSecretId` is a secret stored by this call; `kept` tells that the
// write leaves the current credential in place (`previousSecretId`).
CoreResult PrepareSourceSettingsForPersistence(PersistenceSession& persistence, std::wstring_view providerKey,
                                               const std::vector<SourceSettingRecord>& current,
                                               const std::vector<SourceSettingRecord>& requested,
                                               std::vector<SourceSettingRecord>& prepared,
                                               std::wstring& previousSecretId, std::wstring& newSecretId,
                                               bool& kept);

// Saves the workspace changed since `previous` and records one undo step; a failure
// restores `previous` and deletes the secret the write stored. The caller holds the
// session mutex and publishes.
CoreResult CommitSourceSettingsMutation(WorkspaceSession& workspace, PersistenceSession& persistence,
                                        const DomainSnapshot& previous, std::wstring_view previousSecretId,
                                        std::wstring_view newSecretId, bool kept);

// Deletes the source credentials no source refers to; with `keepHistory` those an
// undo or redo state still names stay.
CoreResult PruneSourceInputSecrets(WorkspaceSession& workspace, PersistenceSession& persistence, bool keepHistory);

// Deletes a secret stored by a write that did not complete (the result is of no use to
// the caller, which reports the write's own failure).
void DiscardStoredSourceSecret(PersistenceSession& persistence, std::wstring_view secretId);

} // namespace Orvex::Native::Core
