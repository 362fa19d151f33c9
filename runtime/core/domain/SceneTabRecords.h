/*
 * Plain records for the tabs that group a collection's scenes. A membership links a tab and a
 * scene by id and has its own display order, so a scene can stand at a different place in each
 * tab.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Orvex::Native::Core
{

struct SceneTabRecord
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name;
    std::int32_t color_mode = 0; // 0 or 1
    std::wstring color;
    std::int64_t display_order = 0;
    bool is_visible = true;

    bool operator==(const SceneTabRecord&) const = default;
};

struct SceneTabMembershipRecord
{
    std::wstring tab_id;
    std::wstring scene_id;
    std::int64_t display_order = 0;
    // The tab the scene was created in.
    bool is_original = true;

    bool operator==(const SceneTabMembershipRecord&) const = default;
};

struct SceneTabSettingsRecord
{
    std::wstring collection_id;
    std::int32_t placement = 0; // 0 to 3
    // Starts empty, so readers must allow for no tab being named.
    std::wstring active_tab_id;

    bool operator==(const SceneTabSettingsRecord&) const = default;
};

} // namespace Orvex::Native::Core
