/*
 * Keeps the built-in scene transitions in one constant table, and finds the transition for the
 * scene spotlight in saved data. BuildSeedSceneTransitionCatalog turns the rows into definitions
 * in table order. FindDefaultSceneSpotlightTransition does not read the table; it searches a
 * snapshot for an active Zoom Blur shader transition of one collection. The two are tied only by
 * shader preset 6, used both in the "trn_shader_zoom_blur" row and in the search constant, so
 * these must change together.
 */
#include "runtime/core/catalogs/SeedSceneTransitionCatalog.h"

#include <iterator>

namespace Orvex::Native::Core
{
namespace
{

// Rows are filled by position, so adding a member in the middle or changing the order means
// editing every row. The texts are only pointed to, not owned.
struct SeedRow
{
    const wchar_t* id;
    const wchar_t* name;
    SceneTransitionKind kind;
    std::uint32_t easing;
    // True in one row only, "trn_fade"; moving the default means clearing it there.
    bool isDefault;
    bool isQuick;
    // Read it together with `kind`: rows that are not shader transitions hold 1 as well, the same
    // number as "trn_shader" and "trn_shader_swap3d".
    std::uint32_t shaderPreset;
    const wchar_t* lumaWipeName;
};

using K = SceneTransitionKind;
constexpr const wchar_t* kLinear = kDefaultLumaWipeName;

// clang-format off
constexpr SeedRow kSeedRows[] = {
    // id                              name                          kind           easing default quick  preset luma wipe
    {L"trn_cut",                       L"Cut",                       K::Cut,         1, false, true,   1, kLinear},
    {L"trn_fade",                      L"Fade",                      K::Fade,        1, true,  true,   1, kLinear},
    {L"trn_swipe",                     L"Swipe",                     K::Swipe,       4, false, false,  1, kLinear},
    {L"trn_slide",                     L"Slide",                     K::Slide,       4, false, false,  1, kLinear},
    {L"trn_move",                      L"Move",                      K::Move,        1, false, false,  1, kLinear},
    {L"trn_stinger",                   L"Stinger",                   K::Stinger,     1, false, false,  1, kLinear},
    {L"trn_fade_to_colour",            L"Fade to Colour",            K::FadeToColor, 1, false, false,  1, kLinear},
    {L"trn_luma_wipe",                 L"Luma Wipe",                 K::LumaWipe,    1, false, false,  1, kLinear},
    {L"trn_browser",                   L"Orvex Browser Transition",  K::Browser,     1, false, false,  1, kLinear},
    {L"trn_shader",                    L"Orvex Shader Transition",   K::Shader,      1, false, false,  1, kLinear},
    {L"trn_shader_swap3d",             L"Swap 3D",                   K::Shader,      1, false, false,  1, kLinear},
    {L"trn_shader_diffuse",            L"Diffuse",                   K::Shader,      1, false, false,  2, kLinear},
    {L"trn_shader_page_peel",          L"Page Peel",                 K::Shader,      1, false, false,  4, kLinear},
    {L"trn_shader_pixelation",         L"Pixelation",                K::Shader,      1, false, false,  5, kLinear},
    {L"trn_shader_zoom_blur",          L"Zoom Blur",                 K::Shader,      1, false, false,  6, kLinear},
    {L"trn_shader_zoom_in",            L"Zoom In",                   K::Shader,      1, false, false,  7, kLinear},
    {L"trn_shader_zoom_out",           L"Zoom Out",                  K::Shader,      1, false, false,  8, kLinear},
    {L"trn_shader_blur_dissolve",      L"Blur Dissolve",             K::Shader,      1, false, false,  9, kLinear},
    {L"trn_shader_cube",               L"Cube",                      K::Shader,      1, false, false, 10, kLinear},
    {L"trn_shader_fly",                L"Fly",                       K::Shader,      1, false, false, 11, kLinear},
    {L"trn_shader_fly_rotate",         L"Fly Rotate",                K::Shader,      1, false, false, 12, kLinear},
    {L"trn_shader_glitch",             L"Glitch",                    K::Shader,      1, false, false, 13, kLinear},
    {L"trn_shader_grid_flip",          L"Grid Flip",                 K::Shader,      1, false, false, 14, kLinear},
    {L"trn_shader_ripple",             L"Ripple",                    K::Shader,      1, false, false, 15, kLinear},
    {L"trn_shader_swirl",              L"Swirl",                     K::Shader,      1, false, false, 16, kLinear},
    {L"trn_shader_noise_dissolve",     L"Noise Dissolve",            K::Shader,      1, false, false, 17, kLinear},
    {L"trn_luma_iris",                 L"Iris",                      K::LumaWipe,    1, false, false,  1, L"Iris"},
    {L"trn_luma_clock",                L"Clock",                     K::LumaWipe,    1, false, false,  1, L"Clock"},
    {L"trn_luma_barndoor_horizontal",  L"Barndoor Horizontal",       K::LumaWipe,    1, false, false,  1, L"Barndoor Horizontal"},
    {L"trn_luma_blinds_horizontal",    L"Blinds Horizontal",         K::LumaWipe,    1, false, false,  1, L"Blinds Horizontal"},
    {L"trn_luma_strips_vertical",      L"Strips Vertical",           K::LumaWipe,    1, false, false,  1, L"Strips Vertical"},
};
// clang-format on

constexpr std::int32_t kZoomBlurShaderPreset = 6;

} // namespace

std::vector<SeedSceneTransitionDefinition> BuildSeedSceneTransitionCatalog()
{
    std::vector<SeedSceneTransitionDefinition> catalog;
    catalog.reserve(std::size(kSeedRows));
    for (const SeedRow& row : kSeedRows)
    {
        // Filled by position too, so the order must follow the members of
        // SeedSceneTransitionDefinition. Swapping id and name, or the two flags, would go
        // unnoticed by the compiler.
        catalog.push_back(SeedSceneTransitionDefinition{row.id, row.name, row.kind, row.easing, row.isDefault,
                                                        row.isQuick, row.shaderPreset, row.lumaWipeName});
    }
    return catalog;
}

// The result points into `snapshot`, so it is valid only while the transition list there is
// neither changed nor destroyed; it is null when nothing matches. A match with the default
// spotlight name wins wherever it stands, otherwise the first match in list order is taken: of
// matches named "A" and "B", "A" is returned.
const SavedSceneTransitionRecord* FindDefaultSceneSpotlightTransition(const DomainSnapshot& snapshot,
                                                                      std::wstring_view collectionId)
{
    const SavedSceneTransitionRecord* firstCandidate = nullptr;
    for (const SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        // These conditions bind the transition with the default name as well, so it is passed over
        // when it is inactive or uses another shader preset.
        if (!transition.is_active || transition.collection_id != collectionId ||
            transition.transition_kind != TransitionKindValue(SceneTransitionKind::Shader) ||
            transition.shader.shader_preset != kZoomBlurShaderPreset)
        {
            continue;
        }
        if (transition.name == kDefaultSceneSpotlightTransitionName)
        {
            return &transition;
        }
        // Set once, so a later match cannot replace the first. The loop still goes on, because the
        // one with the default name may come later.
        if (firstCandidate == nullptr)
        {
            firstCandidate = &transition;
        }
    }
    return firstCandidate;
}

} // namespace Orvex::Native::Core
