#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <array>
#include <string>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Core
{

// The preset ids of a layout preset catalog, one set per component kind (video, audio,
// codec, video colour, resize policy).
class LayoutPresetCatalogIndex
{
public:
    explicit LayoutPresetCatalogIndex(const std::vector<LayoutPresetOptionRecord>& catalog);

    bool Contains(LayoutPresetOptionKind kind, const std::wstring& id) const;

private:
    std::array<std::unordered_set<std::wstring>, 5> ids_;
};

CoreResult ValidateRenderProfileMetadata(const RenderProfileRecord& profile);
CoreResult ValidateRenderProfilePresetIds(const RenderProfileRecord& profile, const LayoutPresetCatalogIndex& index);
CoreResult ValidateRenderProfilePresetIds(const RenderProfileRecord& profile,
                                          const std::vector<LayoutPresetOptionRecord>& catalog);

// Another custom preset of the kind, with another id, carries the name ignoring case.
bool CustomLayoutPresetNameExists(const DomainSnapshot& snapshot, LayoutPresetOptionKind kind, std::wstring_view name,
                                  std::wstring_view excludedId);

CoreResult NormalizeCustomLayoutPreset(const DomainSnapshot& snapshot, const CustomLayoutPresetRecord& preset,
                                       std::wstring_view id, CustomLayoutPresetRecord& out);

// Two broadcast profiles that publish to the same provider account, or to the same
// ingest address with the same stream key.
bool SameBroadcastDestination(const DomainSnapshot& snapshot, const OutputProfileRecord& first,
                              const OutputProfileRecord& second);

CoreResult NormalizeLayoutDestinationProfileIds(const DomainSnapshot& snapshot, const LayoutRecord& layout,
                                                const std::vector<std::wstring>& ids, std::vector<std::wstring>& out);

CoreResult NormalizeBroadcastAccount(const DomainSnapshot& snapshot, const BroadcastAccountRecord& account,
                                     std::wstring_view id, BroadcastAccountRecord& out);

} // namespace Orvex::Native::Core
