#pragma once

// The pure rules of a source settings update: how an update merges with the stored
// list, which stored settings a merged update makes stale, and how credentials are kept
// out of what is stored.

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/SceneRecords.h"

#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

// A stored key is replaced in place (kind included), a new key appended in update order;
// a key the update names twice fails and `merged` is not to be used.
Core::CoreResult MergeSourceSettingUpdates(const std::vector<Core::SourceSettingRecord>& existing,
                                           const std::vector<Core::SourceSettingRecord>& updates,
                                           std::vector<Core::SourceSettingRecord>& merged);

// Removes from a merged list what the update makes stale: numbered slide show paths at
// or above a new item count, and the bindings and overrides of a replaced chat or widget
// template (or of a widget group whose count the update sets).
void PruneMergedSourceSettings(const Core::SourceDefinitionRecord& stored,
                               const std::vector<Core::SourceSettingRecord>& updates,
                               std::vector<Core::SourceSettingRecord>& settings);

// For a source with a credential: an update that carries the credential drops the stored
// secret id (the core seals the new value); one that does not drops any plain value and
// keeps the stored secret id, moved to the end.
void PrepareCredentialUpdate(const Core::SourceDefinitionRecord& stored,
                             const std::vector<Core::SourceSettingRecord>& updates,
                             std::vector<Core::SourceSettingRecord>& settings);

// Overwrites, in place and with zeros, the text of every setting that holds a plain
// credential of the source's family; the buffers keep their size until freed.
void WipeCredentialTexts(const std::wstring& providerKey, std::vector<Core::SourceSettingRecord>& settings) noexcept;
// The same for a list whose source is not known yet: the credential keys of every family.
void WipeCredentialTexts(std::vector<Core::SourceSettingRecord>& settings) noexcept;

} // namespace Orvex::Native::Runtime
