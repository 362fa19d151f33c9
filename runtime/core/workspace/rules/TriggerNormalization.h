#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>

namespace Orvex::Native::Core
{

// Some trigger of the collection and scope (exact kind and id) other than `excludedId`
// bears the name ignoring case.
bool TriggerNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::int32_t scopeKind,
                       std::wstring_view scopeId, std::wstring_view name, std::wstring_view excludedId) noexcept;

// The stored form of a trigger: trimmed texts (an empty name takes its event's default),
// an id (`fallbackId` or a new one), a known collection, an event its scope takes, a scope
// of the collection with its scene and source filled in, a name unique in the scope,
// bounded delays, order and playback time, and at most 64 actions, each with an id, a
// bounded delay, a known kind and an existing target, only the fields its kind uses, and
// command parameters of known kinds under distinct keys; the actions sorted by order then
// id and numbered 0, 1, 2, .... `output` is of no use after a failure.
CoreResult NormalizeTrigger(const DomainSnapshot& snapshot, const TriggerRecord& input, TriggerRecord& output,
                            std::wstring_view fallbackId, DomainIdRandomSource& random = SecureDomainIdRandomSource());

// Normalises every trigger and sorts them by collection, scope kind, scope id, order and
// id. Two triggers with one id, or two of one scope whose names are equal ignoring case,
// fail the pass; any failure leaves the snapshot as it was.
CoreResult EnsureTriggers(DomainSnapshot& snapshot, DomainIdRandomSource& random = SecureDomainIdRandomSource());

} // namespace Orvex::Native::Core
