#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

inline constexpr wchar_t kReplaySuiteChannelASceneName[] = L"Replay Channel A";
inline constexpr wchar_t kReplaySuiteChannelBSceneName[] = L"Replay Channel B";
// The workspace-wide Replay sources the two channel scenes show, and their frame feeds.
inline constexpr wchar_t kReplaySuiteChannelASourceName[] = L"Replay Channel A Source";
inline constexpr wchar_t kReplaySuiteChannelBSourceName[] = L"Replay Channel B Source";
inline constexpr wchar_t kReplayChannelASourceFrameId[] = L"__orvex_replay_channel_a";
inline constexpr wchar_t kReplayChannelBSourceFrameId[] = L"__orvex_replay_channel_b";
inline constexpr wchar_t kReplaySourceFrameIdSetting[] = L"sourceFrameId";

// Appends the id unless it is empty or already listed.
void AddIdIfPresent(std::vector<std::wstring>& ids, const std::wstring& id);

// Empty, or an absolute path of at most 4,096 characters without line breaks or NUL.
bool ValidCollectionAssetsDirectory(std::wstring_view text);

// Brand colours: "#FF" + six or "#" + eight upper-case hexadecimal digits, or the fallback
// ("#FF0000" when the fallback is empty).
std::wstring NormalizeBrandColor(std::wstring_view value, std::wstring_view fallback);
// As NormalizeBrandColor, with an eight-digit result shortened to "#RRGGBB".
std::wstring NormalizeCollectionBrandColor(std::wstring_view value, std::wstring_view fallback);

// An empty text gives true and an empty colour; otherwise "#AARRGGBB" in upper case.
bool NormalizeOptionalArgbColor(std::wstring_view input, std::wstring& out);

CoreResult NormalizeSceneChannelId(std::wstring_view input, std::wstring& out);
CoreResult ValidateOverlayChannelType(std::int32_t type, const std::wstring& detail);
bool IsManagedReplaySceneName(std::wstring_view name) noexcept;
bool IsKnownChannelLayerEffect(std::wstring_view text) noexcept;
bool IsKnownChannelLayerStingerInput(std::wstring_view text) noexcept;

bool IsValidTransform(const DomainTransform& transform) noexcept;
bool IsValidCrop(const DomainCrop& crop) noexcept;
bool IsValidBounds(const DomainBounds& bounds) noexcept;

// The item's dynamic source must exist and suit the content kind.
CoreResult ValidateDynamicContentSource(const DomainSnapshot& snapshot, std::wstring_view sourceId,
                                        std::int32_t contentKind);
CoreResult ValidateDynamicContentItem(const DomainSnapshot& snapshot, const DynamicContentItemRecord& item);
CoreResult ValidateSceneSourceNote(const SceneSourceNoteRecord& note);
CoreResult ValidateDynamicMediaTemplateFieldValue(const DynamicMediaTemplateFieldValueRecord& value);
CoreResult ValidateSourceSetting(const SourceSettingRecord& setting);
CoreResult ValidateSceneReferenceSourceDefinition(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source);
// Whether scene `from` reaches scene `target` through scene reference sources; `path`
// collects every visited scene and is never shortened.
bool TryFindSceneReferencePath(const DomainSnapshot& snapshot, const std::wstring& from, std::wstring_view target,
                               std::vector<std::wstring>& path);

} // namespace Orvex::Native::Core

namespace Orvex::Native::Core
{

// True for an empty id, or when an active saved transition of the collection has it.
bool HasCollectionTransition(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                             std::wstring_view transitionId);
// True for an empty id, or when an active transition of the scene's collection has it.
bool HasSceneTransition(const DomainSnapshot& snapshot, const SceneRecord& scene, std::wstring_view transitionId);

// The source ids a collection refers to, without repeats, in first-seen order: its own
// sources, fixed scene sources, scene item sources, output audio inputs and source feeds,
// trigger scopes and targets, multiview sources, and the sources their filters name.
std::vector<std::wstring> ReferencedSourceIdsForCollection(const DomainSnapshot& snapshot,
                                                           std::wstring_view collectionId);

} // namespace Orvex::Native::Core

namespace Orvex::Native::Core
{

// The state pins a Draw item to the whole layout: alignment 5 at the origin, scaled to the
// layout's size (0 counts as 1), unrotated, uncropped and without bounds.
bool HasFullLayoutDrawGeometry(const SceneItemLayoutStateRecord& state, const LayoutRecord& layout) noexcept;

} // namespace Orvex::Native::Core
