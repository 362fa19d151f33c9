#pragma once

// What the steps of the reduced level's workspace share while one collection is handled.
// Included only by the session's own source files.

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

// The system scene names of a collection of the reduced level (compared exactly).
inline constexpr wchar_t kNormalContentMasterName[] = L"content_master";
inline constexpr wchar_t kNormalVideoMasterName[] = L"video_master";
inline constexpr wchar_t kNormalIntroMasterName[] = L"intro_master";
inline constexpr wchar_t kNormalOutroMasterName[] = L"outro_master";
inline constexpr wchar_t kNormalSoundMasterName[] = L"sound_master";
inline constexpr wchar_t kNormalMusicMasterName[] = L"music_master";
// The text setting that marks a standard source by its role.
inline constexpr wchar_t kNormalAssetRoleSetting[] = L"normal.assetRole";

struct NormalWorkspaceRun
{
    bool opening = false;
    // The snapshot from before the change that started the run, or null.
    const DomainSnapshot* previous = nullptr;
    // The copy taken when the run began: every gate of the steps reads it.
    const DomainSnapshot& working;
    // The collection's record in the working copy.
    const CollectionRecord& collection;
    // The collection's first layout in the working copy.
    std::wstring layoutId;
    std::uint32_t layoutWidth = 0;
    std::uint32_t layoutHeight = 0;
    // Filled by the steps on the way.
    std::wstring contentSceneId;
    bool createdBackground = false;

    const std::wstring& CollectionId() const noexcept { return collection.id; }
};

// The first scene of the collection with exactly that name, or null.
const SceneRecord* FindCollectionSceneByName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                             std::wstring_view name) noexcept;

// The scene with that id in the live snapshot, or null.
SceneRecord* FindLiveSceneById(DomainSnapshot& snapshot, std::wstring_view sceneId) noexcept;

// Whether `left` comes before `right` in the scene panel: the smaller display order, then
// the id compared code unit by code unit (a prefix first).
bool ComesFirstInPanel(const SceneRecord& left, const SceneRecord& right) noexcept;

} // namespace Orvex::Native::Core
