/*
 * Builds one catalog entry as nested data: an id, display texts and a parameter list whose members
 * carry default, range, options and conditions. No blur is computed here. The first enum,
 * blur_algorithm, drives most of the rest, since conditions on later parameters and on the blur
 * types name its values as text. BlurRadius is split out because its definition passes through
 * several wrapping steps before it joins the list. Option values, ids and conditions refer to each
 * other only by string, so renaming one means changing each condition that names it.
 */
#include "runtime/core/filters/BuiltInFilterEntries.h"
#include "runtime/core/filters/FilterCatalogBuilders.h"

#include <utility>

// The composite blur filter: five blur algorithms, six blur types for Gaussian and
// Box, the three conditional ranges of the radius, a background source and the
// effect masks.

namespace Orvex::Native::Core::BuiltInFilterEntries
{

using namespace FilterCatalogBuilders;

namespace
{

// One radius serves three algorithms; while one of them is chosen the host shows that
// algorithm's label and range. The parameter's own range encloses all three, so any
// value a rule offers also validates.
FilterParameterDefinitionRecord BlurRadius()
{
    // The base definition comes first because the later calls take it, add to it and hand it back.
    // Its 0 to 1024.01 range is what value validation uses, while the default stays text and is
    // parsed when default values are built. So a radius of 500 validates even while algorithm 1 is
    // chosen, although the rule for that algorithm offers at most 80.01. Widening a rule beyond
    // these outer bounds would offer values that validation then rejects.
    FilterParameterDefinitionRecord radius =
        Number(L"radius", Key(L"Blur Radius / Pixel Size"), L"10", 0, 1024.01, 0.1);
    // Each rule is tied to one blur_algorithm value, so at most one of the three applies at a time
    // and their order doesn't decide the outcome. The record is moved in and assigned back;
    // dropping the assignment would leave radius in its moved-from state and lose what was built
    // so far.
    radius = RangeWhen(std::move(radius), Key(L"Blur Radius"), 0, 80.01, 0.1, {When(L"blur_algorithm", {L"1"})});
    // The label is passed as a ready text id instead of through Key, as with a few other labels in
    // this entry. With algorithm 2 the offered range is 0 to 100.01, wider than the 80.01 of
    // algorithm 1, so a value of 90 kept from here lies above the offered range after a switch to
    // 1, yet still inside the parameter's own range.
    radius = RangeWhen(std::move(radius), L"filter.FilterCatalog.d205a90521a7", 0, 100.01, 0.1,
                       {When(L"blur_algorithm", {L"2"})});
    // Pixel size is the one rule that starts at 1 instead of 0. A stored 0 therefore still passes
    // validation under algorithm 4, because the parameter's own minimum is 0, but it lies below
    // what this rule offers.
    radius = RangeWhen(std::move(radius), Key(L"Pixel Size"), 1, 1024.01, 0.1, {When(L"blur_algorithm", {L"4"})});
    // Algorithms 3 and 5 are left out because they have their own controls, kawase_passes and the
    // temporal values. Type 6 is left out because it uses vector_blur_amount instead. The type
    // condition also matters for algorithm 4, where blur_type itself isn't shown: only type 1 is
    // available there, so a leftover type 6 would keep the radius hidden until normalization
    // replaces it with 1.
    return Shown(std::move(radius),
                 {When(L"blur_algorithm", {L"1", L"2", L"4"}), When(L"blur_type", {L"1", L"2", L"3", L"4", L"5"})});
}

} // namespace

// Parameter order matters beyond presentation. Normalization walks the list from the top and tests
// each enum against the current values, so blur_algorithm stands before blur_type, which depends
// on it. Ids must also stay unique: default building makes one value per definition, and a
// repeated id would then fail validation as a duplicate. Adding a parameter changes the number of
// values that a node must supply, so a value set built for the shorter list no longer validates.
FilterCatalogRecord CompositeBlur()
{
    // Conditions on an option restrict which values are valid, while conditions given to Shown are
    // not consulted by value validation, so hidden parameters still need a value of the right kind
    // and range. For algorithm 2 the available blur types are 1, 2, 3 and 5; for algorithm 1 they
    // are 1, 2, 3, 4 and 6. That is why tilt-shift controls name algorithm 2 and vector controls
    // name algorithm 1. Angle lists types 2 and 4 for both algorithms, but type 4 can only be
    // valid with 1. Conditions on pixelate_animate use the texts "true" and "false", the form in
    // which booleans are compared. With the defaults, algorithm 1, type 1 and mask 0, no mask
    // detail is shown.
    return VisualSourceAndSceneItem(
        L"orvex_composite_blur", Key(L"Orvex Composite Blur"),
        Key(L"Applies spatial, temporal, vector, pixelation, and masked GPU blur effects."),
        {Enum(L"blur_algorithm", Key(L"Blur Algorithm"), L"1",
              {Option(L"1", Key(L"Gaussian")), Option(L"2", Key(L"Box")), Option(L"3", Key(L"Dual Kawase")),
               Option(L"4", Key(L"Pixelate")), Option(L"5", Key(L"Temporal"))}),
         Shown(Enum(L"blur_type", Key(L"Blur Type"), L"1",
                    {Option(L"1", L"filter.FilterCatalog.77fe37864935",
                            {When(L"blur_algorithm", {L"1", L"2", L"3", L"4", L"5"})}),
                     Option(L"2", Key(L"Directional"), {When(L"blur_algorithm", {L"1", L"2", L"5"})}),
                     Option(L"3", Key(L"Zoom"), {When(L"blur_algorithm", {L"1", L"2", L"5"})}),
                     Option(L"4", Key(L"Motion"), {When(L"blur_algorithm", {L"1", L"5"})}),
                     Option(L"5", Key(L"Tilt-Shift"), {When(L"blur_algorithm", {L"2", L"5"})}),
                     Option(L"6", Key(L"Vector"), {When(L"blur_algorithm", {L"1", L"5"})})}),
               {When(L"blur_algorithm", {L"1", L"2"})}),
         Shown(Enum(L"pixelate_type", Key(L"Pixelate Type"), L"0",
                    {Option(L"0", Key(L"Square")), Option(L"1", Key(L"Hexagonal")), Option(L"2", Key(L"Triakis")),
                     Option(L"3", Key(L"Circle")), Option(L"4", Key(L"Triangle")), Option(L"5", Key(L"Voronoi/Worley")),
                     Option(L"6", Key(L"Rhomboid"))}),
               {When(L"blur_algorithm", {L"4"})}),
         BlurRadius(),
         Shown(Text(L"vector_source", Key(L"Vector Map Source"), L"", FilterParameterKind::Source),
               {When(L"blur_algorithm", {L"1"}), When(L"blur_type", {L"6"})}),
         Shown(Enum(L"vector_blur_channel", Key(L"Vector Channel"), L"0",
                    {Option(L"0", Key(L"Red Channel")), Option(L"1", Key(L"Green Channel")),
                     Option(L"2", Key(L"Blue Channel")), Option(L"3", Key(L"Alpha Channel")),
                     Option(L"4", Key(L"Luminance")), Option(L"5", Key(L"Saturation"))}),
               {When(L"blur_algorithm", {L"1"}), When(L"blur_type", {L"6"})}),
         Shown(Enum(L"vector_gradient_type", Key(L"Vector Gradient"), L"0",
                    {Option(L"0", Key(L"Sobel")), Option(L"1", Key(L"Forward Difference")),
                     Option(L"2", Key(L"Central Difference"))}),
               {When(L"blur_algorithm", {L"1"}), When(L"blur_type", {L"6"})}),
         Shown(Number(L"vector_blur_amount", Key(L"Vector Blur Amount"), L"0", -100, 100, 0.1),
               {When(L"blur_algorithm", {L"1"}), When(L"blur_type", {L"6"})}),
         Shown(Number(L"vector_blur_smoothing", Key(L"Vector Mask Smoothing"), L"0", 0, 1000, 0.1),
               {When(L"blur_algorithm", {L"1"}), When(L"blur_type", {L"6"})}),
         Shown(Number(L"temporal_current_weight", Key(L"Temporal Amount"), L"0.95", 0, 1, 0.01),
               {When(L"blur_algorithm", {L"5"})}),
         Shown(Number(L"temporal_clear_threshold", Key(L"Temporal Clear Threshold"), L"5", 0, 100, 0.1),
               {When(L"blur_algorithm", {L"5"})}),
         Shown(Number(L"pixelate_smoothing_pct", Key(L"Pixelate Smoothing"), L"0", 0, 100, 0.1),
               {When(L"blur_algorithm", {L"4"})}),
         Shown(Number(L"pixelate_origin_x", Key(L"Pixelate Origin X (0 = Auto Center)"), L"0", -6000, 6000, 0.1),
               {When(L"blur_algorithm", {L"4"})}),
         Shown(Number(L"pixelate_origin_y", Key(L"Pixelate Origin Y (0 = Auto Center)"), L"0", -6000, 6000, 0.1),
               {When(L"blur_algorithm", {L"4"})}),
         Shown(Number(L"pixelate_rotation", Key(L"Pixelate Rotation"), L"0", -360, 360, 0.1),
               {When(L"blur_algorithm", {L"4"})}),
         Shown(Boolean(L"pixelate_animate", Key(L"Animate Pixelation"), L"false"),
               {When(L"blur_algorithm", {L"4"}), When(L"pixelate_type", {L"5"})}),
         Shown(
             Number(L"pixelate_time", Key(L"Pixelate Time"), L"0", 0, 1000000, 0.01),
             {When(L"blur_algorithm", {L"4"}), When(L"pixelate_type", {L"5"}), When(L"pixelate_animate", {L"false"})}),
         Shown(Number(L"pixelate_animation_speed", Key(L"Pixelate Animation Speed"), L"50", 0, 1000, 0.1),
               {When(L"blur_algorithm", {L"4"}), When(L"pixelate_type", {L"5"}), When(L"pixelate_animate", {L"true"})}),
         Shown(Number(L"passes", Key(L"Box Passes"), L"1", 1, 5, 1), {When(L"blur_algorithm", {L"2"})}),
         Shown(Number(L"kawase_passes", Key(L"Dual Kawase Radius"), L"10", 0, 1025, 0.01),
               {When(L"blur_algorithm", {L"3"})}),
         Shown(Number(L"angle", Key(L"Angle"), L"0", -360, 360.1, 0.1),
               {When(L"blur_algorithm", {L"1", L"2"}), When(L"blur_type", {L"2", L"4"})}),
         Shown(Number(L"center_x", Key(L"Center X (0 = Auto Center)"), L"0", -3840, 7680, 1),
               {When(L"blur_algorithm", {L"1", L"2"}), When(L"blur_type", {L"3"})}),
         Shown(Number(L"center_y", Key(L"Center Y (0 = Auto Center)"), L"0", -2160, 4320, 1),
               {When(L"blur_algorithm", {L"1", L"2"}), When(L"blur_type", {L"3"})}),
         Shown(Number(L"inactive_radius", Key(L"Inactive Radius"), L"0", 0, 2500, 1),
               {When(L"blur_algorithm", {L"1", L"2"}), When(L"blur_type", {L"3"})}),
         Shown(Number(L"tilt_shift_center", Key(L"Tilt-Shift Location"), L"0", 0, 1, 0.01),
               {When(L"blur_algorithm", {L"2"}), When(L"blur_type", {L"5"})}),
         Shown(Number(L"tilt_shift_angle", Key(L"Tilt-Shift Angle"), L"0", -180, 181, 0.1),
               {When(L"blur_algorithm", {L"2"}), When(L"blur_type", {L"5"})}),
         Shown(Number(L"tilt_shift_width", Key(L"Tilt-Shift Thickness"), L"0", 0, 1.01, 0.01),
               {When(L"blur_algorithm", {L"2"}), When(L"blur_type", {L"5"})}),
         Text(L"background", Key(L"Background Source for Compositing"), L"", FilterParameterKind::Source),
         Enum(L"effect_mask", Key(L"Effect Mask"), L"0",
              {Option(L"0", L"filter.FilterCatalog.7391db3f80f5"), Option(L"1", Key(L"Crop")),
               Option(L"2", Key(L"Rectangle")), Option(L"3", L"filter.FilterCatalog.af33266a24be"),
               Option(L"4", Key(L"Source")), Option(L"5", Key(L"Image"))}),
         Shown(Number(L"effect_mask_circle_center_x", Key(L"Circle Center X (%)"), L"50", -500.01, 600.01, 0.01),
               {When(L"effect_mask", {L"3"})}),
         Shown(Number(L"effect_mask_circle_center_y", Key(L"Circle Center Y (%)"), L"50", -500.01, 600.01, 0.01),
               {When(L"effect_mask", {L"3"})}),
         Shown(Number(L"effect_mask_circle_radius", Key(L"Circle Radius (%)"), L"40", 0, 500.01, 0.01),
               {When(L"effect_mask", {L"3"})}),
         Shown(Number(L"effect_mask_circle_feathering", Key(L"Circle Feathering (%)"), L"0", 0, 100.01, 0.01),
               {When(L"effect_mask", {L"3"})}),
         Shown(Boolean(L"effect_mask_circle_invert", Key(L"Invert Circle Mask"), L"false"),
               {When(L"effect_mask", {L"3"})}),
         Shown(Number(L"effect_mask_rect_center_x", Key(L"Rectangle Center X (%)"), L"50", -500.01, 600.01, 0.01),
               {When(L"effect_mask", {L"2"})}),
         Shown(Number(L"effect_mask_rect_center_y", Key(L"Rectangle Center Y (%)"), L"50", -500.01, 600.01, 0.01),
               {When(L"effect_mask", {L"2"})}),
         Shown(Number(L"effect_mask_rect_width", Key(L"Rectangle Width (%)"), L"50", 0, 500.01, 0.01),
               {When(L"effect_mask", {L"2"})}),
         Shown(Number(L"effect_mask_rect_height", Key(L"Rectangle Height (%)"), L"50", 0, 500.01, 0.01),
               {When(L"effect_mask", {L"2"})}),
         Shown(Number(L"effect_mask_rect_corner_radius", Key(L"Rectangle Corner Radius (%)"), L"0", 0, 100.01, 0.01),
               {When(L"effect_mask", {L"2"})}),
         Shown(Number(L"effect_mask_rect_feathering", Key(L"Rectangle Feathering (%)"), L"0", 0, 100.01, 0.01),
               {When(L"effect_mask", {L"2"})}),
         Shown(Boolean(L"effect_mask_rect_invert", Key(L"Invert Rectangle Mask"), L"false"),
               {When(L"effect_mask", {L"2"})}),
         Shown(Text(L"effect_mask_source_file", Key(L"Mask Image File"), L"", FilterParameterKind::Asset),
               {When(L"effect_mask", {L"5"})}),
         Shown(Text(L"effect_mask_source_source", Key(L"Mask Source"), L"", FilterParameterKind::Source),
               {When(L"effect_mask", {L"4"})}),
         Shown(Enum(L"effect_mask_source_filter_list", Key(L"Mask Using"), L"0",
                    {Option(L"0", L"filter.FilterCatalog.aa3b986dc838"), Option(L"1", Key(L"Grayscale Value")),
                     Option(L"2", Key(L"Luminosity")), Option(L"3", Key(L"Manual RGBA Sliders"))}),
               {When(L"effect_mask", {L"4", L"5"})}),
         Shown(Number(L"effect_mask_source_filter_red", Key(L"Mask Red Weight"), L"0", -100.01, 100.01, 0.01),
               {When(L"effect_mask", {L"4", L"5"}), When(L"effect_mask_source_filter_list", {L"3"})}),
         Shown(Number(L"effect_mask_source_filter_green", Key(L"Mask Green Weight"), L"0", -100.01, 100.01, 0.01),
               {When(L"effect_mask", {L"4", L"5"}), When(L"effect_mask_source_filter_list", {L"3"})}),
         Shown(Number(L"effect_mask_source_filter_blue", Key(L"Mask Blue Weight"), L"0", -100.01, 100.01, 0.01),
               {When(L"effect_mask", {L"4", L"5"}), When(L"effect_mask_source_filter_list", {L"3"})}),
         Shown(Number(L"effect_mask_source_filter_alpha", Key(L"Mask Alpha Weight"), L"0", -100.01, 100.01, 0.01),
               {When(L"effect_mask", {L"4", L"5"}), When(L"effect_mask_source_filter_list", {L"3"})}),
         Shown(Number(L"effect_mask_source_filter_multiplier", Key(L"Mask Multiplier"), L"1", -100.01, 100.01, 0.01),
               {When(L"effect_mask", {L"4", L"5"})}),
         Shown(Boolean(L"effect_mask_source_invert", Key(L"Invert Source Mask"), L"false"),
               {When(L"effect_mask", {L"4", L"5"})}),
         Shown(Number(L"effect_mask_crop_top", Key(L"Crop Top (%)"), L"20", 0, 100.01, 0.01),
               {When(L"effect_mask", {L"1"})}),
         Shown(Number(L"effect_mask_crop_bottom", Key(L"Crop Bottom (%)"), L"20", 0, 100.01, 0.01),
               {When(L"effect_mask", {L"1"})}),
         Shown(Number(L"effect_mask_crop_left", Key(L"Crop Left (%)"), L"20", 0, 100.01, 0.01),
               {When(L"effect_mask", {L"1"})}),
         Shown(Number(L"effect_mask_crop_right", Key(L"Crop Right (%)"), L"20", 0, 100.01, 0.01),
               {When(L"effect_mask", {L"1"})}),
         Shown(Number(L"effect_mask_crop_corner_radius", Key(L"Crop Corner Radius (%)"), L"0", 0, 50.01, 0.01),
               {When(L"effect_mask", {L"1"})}),
         Shown(Number(L"effect_mask_crop_feathering", Key(L"Crop Feathering (%)"), L"0", 0, 100.01, 0.01),
               {When(L"effect_mask", {L"1"})}),
         Shown(Boolean(L"effect_mask_crop_invert", Key(L"Invert Crop Mask"), L"false"),
               {When(L"effect_mask", {L"1"})})});
}

} // namespace Orvex::Native::Core::BuiltInFilterEntries
