#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <array>
#include <string_view>
#include <vector>

// The settings of a source definition that belong to other operations than a settings
// replacement, and the run-time spotlight mark. Free functions; the caller holds the
// session lock.
namespace Orvex::Native::Core
{

inline constexpr wchar_t kSourceHeroSetting[] = L"behavior.gerro";
inline constexpr wchar_t kSourceSpotlightSetting[] = L"behavior.spotlight";
inline constexpr wchar_t kSourceFlexySetting[] = L"behavior.flexy";
inline constexpr wchar_t kVisualFilterSyncSetting[] = L"filters.visual.sync";
inline constexpr wchar_t kVisualFilterEdgeReferenceSetting[] = L"filters.visual.edgeReference";
inline constexpr wchar_t kNormalAssetRoleSetting[] = L"normal.assetRole";

// The two marks that only their own operations set: the Hero mark and the spotlight.
inline constexpr std::array<std::wstring_view, 2> kSourceMetadataFlags = {kSourceHeroSetting,
                                                                         kSourceSpotlightSetting};

// The source holds "filters.visual.sync" as Boolean true.
bool VisualFilterSyncEnabled(const SourceDefinitionRecord& source);

// Gives the new settings the stored source's marks: each mark keeps its stored Boolean
// and is removed when the stored source has none (the Hero mark always on a Dynamic
// Camera Grid).
void PreserveSourceMetadataFlags(const SourceDefinitionRecord& stored, std::vector<SourceSettingRecord>& settings);

// Makes a group source's "singleActiveSource" a Boolean (false when missing); false,
// changing nothing, when the list holds it as another kind.
bool NormalizeGroupVisibilitySetting(std::vector<SourceSettingRecord>& settings);

// Writes the newest active content item of a dynamic source into its settings again and
// normalizes them; nothing for other sources or without an active item.
CoreResult ReapplyActiveDynamicContentToSourceSettings(const DomainSnapshot& snapshot, SourceDefinitionRecord& source);

// Keeps at most one spotlighted source per scene: the changed source (when given) wins,
// then the one created first (then the smaller id); the losers lose the mark, and the
// changed source gets it. Audio-only sources and scene zooms never take part.
void ReconcileSourceSpotlight(DomainSnapshot& snapshot, std::wstring_view changedSourceId);

// Removes every "behavior.spotlight" setting of every source; true when one was removed.
bool ClearSourceSpotlightSelections(DomainSnapshot& snapshot);

// Both snapshots select the same scenes: neither has an active collection, or their first
// active collections agree in id, preview scene and program scene.
bool HasSameSourceSpotlightSceneSelection(const DomainSnapshot& left, const DomainSnapshot& right);

// Carries the spotlight of the snapshot a history step leaves into the one it enters when
// both select the same scenes, and clears it from the snapshot that was left.
void TransferSourceSpotlightForHistoryStep(DomainSnapshot& entered, DomainSnapshot& left);

} // namespace Orvex::Native::Core
