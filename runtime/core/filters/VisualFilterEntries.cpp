/*
 * Builds the catalog rows of the built-in visual filters as plain data. Each function takes no
 * input, keeps no state and returns a fresh record, so the functions can be called in any order.
 * The parameter helpers take an id, a label and a default written as text; Number adds minimum,
 * maximum and step, and Enum adds its options. Shown attaches conditions to a parameter, and When
 * names the controlling parameter with the values that reveal it. The ids link these pieces by
 * exact text, so renaming an id or an option value means changing the When entries that mention
 * it. Each numeric default lies within its range, and each enum default is one of its options.
 */
#include "runtime/core/filters/BuiltInFilterEntries.h"
#include "runtime/core/filters/FilterCatalogBuilders.h"

// The visual filters other than the advanced mask and the composite blur, in catalog
// order.

namespace Orvex::Native::Core::BuiltInFilterEntries
{

using namespace FilterCatalogBuilders;

// The resolution options mix several forms in one list: the words "none" and "base", ratios such
// as "16:9", and pixel sizes such as "1920x1080". Code that reads the value has to tell these
// forms apart. Landscape and portrait sizes are separate options, so 1080x1920 is not derived from
// 1920x1080.
FilterCatalogRecord ScalingAspectRatio()
{
    return VisualSource(
        L"orvex_source_scaling_aspect_ratio", Key(L"Scaling/Aspect Ratio"), Key(L"Changes the source shape and size."),
        {Enum(L"sampling", Key(L"Scale Filtering"), L"bicubic",
              {Option(L"point", Key(L"Point")), Option(L"bilinear", Key(L"Bilinear")),
               Option(L"bicubic", Key(L"Bicubic")), Option(L"lanczos", Key(L"Lanczos")),
               Option(L"area", Key(L"Area"))}),
         Enum(L"resolution", Key(L"Resolution"), L"none",
              {Option(L"none", Key(L"None")), Option(L"base", Key(L"Base Canvas")), Option(L"16:9", Key(L"16:9")),
               Option(L"16:10", Key(L"16:10")), Option(L"4:3", Key(L"4:3")), Option(L"1:1", Key(L"1:1")),
               Option(L"1920x1080", Key(L"1920x1080")), Option(L"1280x720", Key(L"1280x720")),
               Option(L"1080x1920", Key(L"1080x1920")), Option(L"720x1280", Key(L"720x1280"))}),
         Boolean(L"undistort", Key(L"Undistort Center of Image"), L"false")},
        true, Key(L"Effect Filters"));
}

// Speeds are signed, so one number gives both rate and direction, and the default of 0 on both
// axes means no movement until a speed is set. The width and height carry no Shown condition, so
// they are listed even while limit_cx and limit_cy are false. Both start at 1, which rules out an
// empty size.
FilterCatalogRecord Scroll()
{
    return VisualSource(L"orvex_source_scroll", Key(L"Scroll"), Key(L"Scrolls the source indefinitely."),
                        {Number(L"speed_x", Key(L"Horizontal Speed"), L"0", -500, 500, 1),
                         Number(L"speed_y", Key(L"Vertical Speed"), L"0", -500, 500, 1),
                         Boolean(L"limit_cx", Key(L"Limit Width"), L"false"),
                         Number(L"cx", Key(L"Width"), L"100", 1, 8192, 1),
                         Boolean(L"limit_cy", Key(L"Limit Height"), L"false"),
                         Number(L"cy", Key(L"Height"), L"100", 1, 8192, 1), Boolean(L"loop", Key(L"Loop"), L"true")},
                        true, Key(L"Effect Filters"));
}

// The effect_type value decides which of four detail parameters appear. The pan direction belongs
// to directional_pan and float, and the diagonal direction to diagonal_pan and ken_burns. The
// rotation direction belongs to rotation and swing. The anchor appears for zoom_in, zoom_out,
// ken_burns, rotation, pulse and swing. Choosing ken_burns therefore shows the diagonal direction
// and the anchor, while shake shows none of the four. A new effect type has to be added to each
// When list whose parameter it uses, or that parameter stays hidden for it.
FilterCatalogRecord DynamicMotion()
{
    // The start and end modes are independent controllers with matching sets of four values: x, y,
    // scale and rotation. A custom start with an automatic end reveals only the start_ group. The
    // scales are percentages with 100 as default and 5 as minimum, so zero cannot be chosen. The
    // other parameters, such as intensity, easing and playback, have no condition and apply to
    // every effect type.
    return VisualSource(
        L"orvex_dynamic_motion", L"filter.dynamic_motion.name", L"filter.dynamic_motion.description",
        {Enum(L"effect_type", L"filter.dynamic_motion.effect_type", L"zoom_in",
              {Option(L"zoom_in", L"filter.dynamic_motion.effect_type.zoom_in"),
               Option(L"zoom_out", L"filter.dynamic_motion.effect_type.zoom_out"),
               Option(L"directional_pan", L"filter.dynamic_motion.effect_type.directional_pan"),
               Option(L"diagonal_pan", L"filter.dynamic_motion.effect_type.diagonal_pan"),
               Option(L"ken_burns", L"filter.dynamic_motion.effect_type.ken_burns"),
               Option(L"rotation", L"filter.dynamic_motion.effect_type.rotation"),
               Option(L"pulse", L"filter.dynamic_motion.effect_type.pulse"),
               Option(L"shake", L"filter.dynamic_motion.effect_type.shake"),
               Option(L"float", L"filter.dynamic_motion.effect_type.float"),
               Option(L"swing", L"filter.dynamic_motion.effect_type.swing")}),
         Number(L"intensity", L"filter.dynamic_motion.intensity", L"35", 0, 100, 1),
         Number(L"duration_ms", L"filter.dynamic_motion.duration", L"3000", 100, 60000, 10),
         Shown(Enum(L"pan_direction", L"filter.dynamic_motion.pan_direction", L"right",
                    {Option(L"left", L"filter.dynamic_motion.pan_direction.left"),
                     Option(L"right", L"filter.dynamic_motion.pan_direction.right"),
                     Option(L"up", L"filter.dynamic_motion.pan_direction.up"),
                     Option(L"down", L"filter.dynamic_motion.pan_direction.down")}),
               {When(L"effect_type", {L"directional_pan", L"float"})}),
         Shown(Enum(L"diagonal_direction", L"filter.dynamic_motion.diagonal_direction", L"down_right",
                    {Option(L"up_left", L"filter.dynamic_motion.diagonal_direction.up_left"),
                     Option(L"up_right", L"filter.dynamic_motion.diagonal_direction.up_right"),
                     Option(L"down_left", L"filter.dynamic_motion.diagonal_direction.down_left"),
                     Option(L"down_right", L"filter.dynamic_motion.diagonal_direction.down_right")}),
               {When(L"effect_type", {L"diagonal_pan", L"ken_burns"})}),
         Shown(Enum(L"rotation_direction", L"filter.dynamic_motion.rotation_direction", L"clockwise",
                    {Option(L"clockwise", L"filter.dynamic_motion.rotation_direction.clockwise"),
                     Option(L"counterclockwise", L"filter.dynamic_motion.rotation_direction.counterclockwise")}),
               {When(L"effect_type", {L"rotation", L"swing"})}),
         Enum(L"easing", L"filter.dynamic_motion.easing", L"ease_in_out",
              {Option(L"linear", L"filter.dynamic_motion.easing.linear"),
               Option(L"ease_in", L"filter.dynamic_motion.easing.ease_in"),
               Option(L"ease_out", L"filter.dynamic_motion.easing.ease_out"),
               Option(L"ease_in_out", L"filter.dynamic_motion.easing.ease_in_out")}),
         Shown(Enum(L"anchor", L"filter.dynamic_motion.anchor", L"center",
                    {Option(L"top_left", L"filter.dynamic_motion.anchor.top_left"),
                     Option(L"top", L"filter.dynamic_motion.anchor.top"),
                     Option(L"top_right", L"filter.dynamic_motion.anchor.top_right"),
                     Option(L"left", L"filter.dynamic_motion.anchor.left"),
                     Option(L"center", L"filter.dynamic_motion.anchor.center"),
                     Option(L"right", L"filter.dynamic_motion.anchor.right"),
                     Option(L"bottom_left", L"filter.dynamic_motion.anchor.bottom_left"),
                     Option(L"bottom", L"filter.dynamic_motion.anchor.bottom"),
                     Option(L"bottom_right", L"filter.dynamic_motion.anchor.bottom_right")}),
               {When(L"effect_type", {L"zoom_in", L"zoom_out", L"ken_burns", L"rotation", L"pulse", L"swing"})}),
         Enum(L"start_mode", L"filter.dynamic_motion.start_mode", L"auto",
              {Option(L"auto", L"filter.dynamic_motion.start_mode.auto"),
               Option(L"custom", L"filter.dynamic_motion.start_mode.custom")}),
         Shown(Number(L"start_x_percent", L"filter.dynamic_motion.start_x_percent", L"0", -100, 100, 1),
               {When(L"start_mode", {L"custom"})}),
         Shown(Number(L"start_y_percent", L"filter.dynamic_motion.start_y_percent", L"0", -100, 100, 1),
               {When(L"start_mode", {L"custom"})}),
         Shown(Number(L"start_scale_percent", L"filter.dynamic_motion.start_scale_percent", L"100", 5, 400, 1),
               {When(L"start_mode", {L"custom"})}),
         Shown(Number(L"start_rotation_degrees", L"filter.dynamic_motion.start_rotation_degrees", L"0", -360, 360, 1),
               {When(L"start_mode", {L"custom"})}),
         Enum(L"end_mode", L"filter.dynamic_motion.end_mode", L"auto",
              {Option(L"auto", L"filter.dynamic_motion.end_mode.auto"),
               Option(L"custom", L"filter.dynamic_motion.end_mode.custom")}),
         Shown(Number(L"end_x_percent", L"filter.dynamic_motion.end_x_percent", L"0", -100, 100, 1),
               {When(L"end_mode", {L"custom"})}),
         Shown(Number(L"end_y_percent", L"filter.dynamic_motion.end_y_percent", L"0", -100, 100, 1),
               {When(L"end_mode", {L"custom"})}),
         Shown(Number(L"end_scale_percent", L"filter.dynamic_motion.end_scale_percent", L"100", 5, 400, 1),
               {When(L"end_mode", {L"custom"})}),
         Shown(Number(L"end_rotation_degrees", L"filter.dynamic_motion.end_rotation_degrees", L"0", -360, 360, 1),
               {When(L"end_mode", {L"custom"})}),
         Enum(L"playback", L"filter.dynamic_motion.playback", L"once",
              {Option(L"once", L"filter.dynamic_motion.playback.once"),
               Option(L"loop", L"filter.dynamic_motion.playback.loop"),
               Option(L"ping_pong", L"filter.dynamic_motion.playback.ping_pong")}),
         Enum(L"restart_trigger", L"filter.dynamic_motion.restart_trigger", L"appearance_or_content",
              {Option(L"appearance_or_content", L"filter.dynamic_motion.restart_trigger.appearance_or_content"),
               Option(L"appearance", L"filter.dynamic_motion.restart_trigger.appearance"),
               Option(L"content", L"filter.dynamic_motion.restart_trigger.content")}),
         Enum(L"execution_timing", L"filter.dynamic_motion.execution_timing", L"immediate",
              {Option(L"immediate", L"filter.dynamic_motion.execution_timing.immediate"),
               Option(L"after_transition", L"filter.dynamic_motion.execution_timing.after_transition")})},
        false, Key(L"Effect Filters"));
}

FilterCatalogRecord Recursion()
{
    return VisualSource(L"orvex_recursion_effect", Key(L"Orvex Recursion"),
                        Key(L"Builds a delayed GPU feedback trail from earlier source frames."),
                        {Number(L"delay_ms", Key(L"Delay"), L"1", 1, 1000, 1),
                         Number(L"offset_x", Key(L"Offset X"), L"0", -1000, 1000, 1),
                         Number(L"offset_y", Key(L"Offset Y"), L"0", -1000, 1000, 1),
                         Number(L"scale_x", Key(L"Scale X"), L"1", 0.01, 10, 0.01),
                         Number(L"scale_y", Key(L"Scale Y"), L"1", 0.01, 10, 0.01),
                         Number(L"rotation", Key(L"Rotation"), L"0", -360, 360, 1),
                         Number(L"alpha", Key(L"Alpha"), L"1", 0.001, 1, 0.001),
                         Boolean(L"inversed", Key(L"Inversed"), L"false"),
                         Enum(L"reset_trigger", Key(L"Reset Trigger"), L"0",
                              {Option(L"0", L"filter.FilterCatalog.9de23a0661bb"), Option(L"1", Key(L"Show")),
                               Option(L"2", Key(L"Hide")), Option(L"3", Key(L"Activate")),
                               Option(L"4", Key(L"Deactivate")), Option(L"5", Key(L"Enable"))})},
                        false, Key(L"Effect Filters"));
}

// The three color counts are separate parameters and default to 16, the top of their range, while
// the downscale and dither values default to 0, the bottom of theirs. With a step of 1, bayerlevel
// offers just the three values 0, 1 and 2. A color count cannot drop below 1, so no channel is
// left without a value.
FilterCatalogRecord PixelArt()
{
    return VisualSource(L"orvex_pixel_art", Key(L"Orvex Pixel Art"),
                        Key(L"Creates a pixelated, color-quantized image with ordered dithering."),
                        {Number(L"downscales", Key(L"Number of Downscales"), L"0", 0, 8, 1),
                         Number(L"ditherspread", Key(L"Dither Spread"), L"0", 0, 1, 0.01),
                         Number(L"bayerlevel", Key(L"Dither Level"), L"0", 0, 2, 1),
                         Number(L"redcount", Key(L"Red Color Count"), L"16", 1, 16, 1),
                         Number(L"greencount", Key(L"Green Color Count"), L"16", 1, 16, 1),
                         Number(L"bluecount", Key(L"Blue Color Count"), L"16", 1, 16, 1)},
                        false, Key(L"Effect Filters"));
}

// The mode is stored as the text "0" or "1". The field of view has no condition on it, so it is
// listed in orthographic mode as well. The scales default to 100 and may go down to 0, and the
// rotation step of 0.01 over -180 to 180 gives 36,000 steps. The position range is far wider than
// the others and moves in whole units.
FilterCatalogRecord ThreeDEffect()
{
    return VisualSource(
        L"orvex_3d_effect", Key(L"Orvex 3D Effect"),
        Key(L"Projects the source as a perspective or orthographic 3D plane."),
        {Enum(L"mode", Key(L"Mode"), L"0", {Option(L"0", Key(L"Perspective")), Option(L"1", Key(L"Orthographic"))}),
         Number(L"fov", Key(L"Field of View"), L"90", 0.1, 180, 0.01),
         Number(L"rot_x", Key(L"Rotation X"), L"0", -180, 180, 0.01),
         Number(L"rot_y", Key(L"Rotation Y"), L"0", -180, 180, 0.01),
         Number(L"rot_z", Key(L"Rotation Z"), L"0", -180, 180, 0.01),
         Number(L"pos_x", Key(L"Position X"), L"0", -100000, 100000, 1),
         Number(L"pos_y", Key(L"Position Y"), L"0", -100000, 100000, 1),
         Number(L"pos_z", Key(L"Position Z"), L"0", -100000, 100000, 1),
         Number(L"scale_x", L"filter.FilterCatalog.0ea6f536d95b", L"100", 0, 10000, 1),
         Number(L"scale_y", L"filter.FilterCatalog.0d635fb327c2", L"100", 0, 10000, 1),
         Number(L"shear_x", Key(L"Shear X"), L"0", -200, 200, 0.01),
         Number(L"shear_y", Key(L"Shear Y"), L"0", -200, 200, 0.01)},
        false, Key(L"Effect Filters"));
}

// The four mask sides appear only while the mask parameter is "true", the text form in which
// Boolean values are held. Each side is bounded by 0 to 100 on its own, and the entry states no
// rule that ties left to right or top to bottom.
FilterCatalogRecord Freeze()
{
    // The time values run from 0 to 100000 in steps of 1000, which is 100 steps, and 0 has a
    // special meaning that the labels spell out. The four action parameters share the values "0",
    // "1" and "2" and start at "0", so a change to the meaning of one digit should be weighed
    // against all four.
    return VisualSource(
        L"orvex_freeze_filter", Key(L"Orvex Freeze"),
        Key(L"Retains a GPU source frame until the filter is released or refreshed."),
        {Number(L"duration", Key(L"Maximum Duration (0 for indefinite)"), L"0", 0, 100000, 1000),
         Number(L"refresh_interval", Key(L"Refresh Interval (0 for no refresh)"), L"0", 0, 100000, 1000),
         Number(L"start_delay", Key(L"Delay Start (0 for no delay)"), L"0", 0, 100000, 1000),
         Number(L"end_delay", Key(L"Delay End (0 for no delay)"), L"0", 0, 100000, 1000),
         Boolean(L"log_enable", Key(L"Log Activation"), L"false"), Boolean(L"mask", Key(L"Mask"), L"false"),
         Shown(Number(L"mask_left", Key(L"Mask Left"), L"0", 0, 100, 0.01), {When(L"mask", {L"true"})}),
         Shown(Number(L"mask_right", Key(L"Mask Right"), L"0", 0, 100, 0.01), {When(L"mask", {L"true"})}),
         Shown(Number(L"mask_top", Key(L"Mask Top"), L"0", 0, 100, 0.01), {When(L"mask", {L"true"})}),
         Shown(Number(L"mask_bottom", Key(L"Mask Bottom"), L"0", 0, 100, 0.01), {When(L"mask", {L"true"})}),
         Enum(L"activate_action", L"filter.FilterCatalog.4c004411ae24", L"0",
              {Option(L"0", L"filter.FilterCatalog.d0978123b789"), Option(L"1", Key(L"Enable Freeze")),
               Option(L"2", Key(L"Disable Freeze"))}),
         Enum(L"deactivate_action", L"filter.FilterCatalog.b9c24a93bd58", L"0",
              {Option(L"0", L"filter.FilterCatalog.4d676c26693c"), Option(L"1", L"filter.FilterCatalog.551f5a2369e0"),
               Option(L"2", L"filter.FilterCatalog.ab0e056f7c4f")}),
         Enum(L"show_action", L"filter.FilterCatalog.6a8310625caa", L"0",
              {Option(L"0", L"filter.FilterCatalog.0e88abc7a996"), Option(L"1", L"filter.FilterCatalog.b6e0a32b9d6c"),
               Option(L"2", L"filter.FilterCatalog.8dc77eed8dcd")}),
         Enum(L"hide_action", L"filter.FilterCatalog.fd815cc6f8c4", L"0",
              {Option(L"0", L"filter.FilterCatalog.b74b517758e0"), Option(L"1", L"filter.FilterCatalog.b9c0f1cecb36"),
               Option(L"2", L"filter.FilterCatalog.65de3e32a63b")})},
        false, Key(L"Effect Filters"));
}

// The asset is held as a text parameter of kind Asset, so it has no numeric range or option list.
// The mix runs from 0 to 1 and defaults to 1, the upper end.
FilterCatalogRecord Lut()
{
    return VisualSourceAndSceneItem(L"orvex_lut", Key(L"Orvex LUT"), Key(L"Applies a LUT image for color grading."),
                                    {Text(L"lutAsset", Key(L"LUT Asset"), L"", FilterParameterKind::Asset),
                                     Number(L"mix", Key(L"Mix"), L"1", 0, 1, 0.01)});
}

// The key color parameter is revealed only by the "custom" key mode; with green, blue or magenta
// it stays hidden. Its default is # plus eight hex digits, the longer of the two forms that
// provider color defaults may take. Similarity, smoothness and spill use a scale of 1 to 1000,
// whereas opacity uses 0 to 1 with a step of 0.0001, which is 10,000 steps.
FilterCatalogRecord ChromaKey()
{
    return VisualSourceAndSceneItem(
        L"orvex_chroma_key", Key(L"Orvex Chroma Key"),
        Key(L"Removes a selected background color. Settings apply to SDR video."),
        {Enum(L"key_color_type", Key(L"Key Mode"), L"green",
              {Option(L"green", Key(L"Green")), Option(L"blue", Key(L"Blue")), Option(L"magenta", Key(L"Magenta")),
               Option(L"custom", Key(L"Custom Color"))}),
         Shown(Text(L"key_color", Key(L"Key Color"), L"#FF00FF00", FilterParameterKind::Color),
               {When(L"key_color_type", {L"custom"})}),
         Number(L"similarity", Key(L"Similarity (1-1000)"), L"400", 1, 1000, 1),
         Number(L"smoothness", Key(L"Smoothness (1-1000)"), L"80", 1, 1000, 1),
         Number(L"spill", Key(L"Key Color Spill Reduction (1-1000)"), L"100", 1, 1000, 1),
         Number(L"opacity", L"filter.FilterCatalog.b7e817bfd53a", L"1", 0, 1, 0.0001),
         Number(L"contrast", L"filter.FilterCatalog.2f42d2ba34a2", L"0", -4, 4, 0.01),
         Number(L"brightness", L"filter.FilterCatalog.afcc9b740ac3", L"0", -1, 1, 0.0001),
         Number(L"gamma", L"filter.FilterCatalog.d4cf7599c9e2", L"0", -1, 1, 0.01)});
}

// The defaults leave a color unchanged in the channel arithmetic: multiplying by 1 and adding 0
// returns the input. Contrast and gamma also default to 1 here, while the two key filters use 0 as
// the default for the same ids, so values cannot be carried over between them. Gamma starts at
// 0.1, which keeps it above zero.
FilterCatalogRecord ColorCorrection()
{
    return VisualSourceAndSceneItem(
        L"orvex_color_correction", Key(L"Orvex Color Correction"),
        Key(L"Adjusts brightness, contrast, saturation, hue, gamma, and color channels."),
        {Number(L"brightness", L"filter.FilterCatalog.3304492e3d7e", L"0", -1, 1, 0.01),
         Number(L"contrast", L"filter.FilterCatalog.f800c971cd28", L"1", 0, 4, 0.01),
         Number(L"saturation", L"filter.FilterCatalog.66e8eb6b29be", L"1", 0, 4, 0.01),
         Number(L"gamma", L"filter.FilterCatalog.345f5c4137ac", L"1", 0.1, 3, 0.01),
         Number(L"hue", Key(L"Hue"), L"0", -180, 180, 0.1),
         Number(L"opacity", L"filter.FilterCatalog.8996ba734ac4", L"1", 0, 1, 0.01),
         Number(L"mul_r", Key(L"Multiply R"), L"1", 0, 4, 0.01), Number(L"mul_g", Key(L"Multiply G"), L"1", 0, 4, 0.01),
         Number(L"mul_b", Key(L"Multiply B"), L"1", 0, 4, 0.01), Number(L"add_r", Key(L"Add R"), L"0", -1, 1, 0.01),
         Number(L"add_g", Key(L"Add G"), L"0", -1, 1, 0.01), Number(L"add_b", Key(L"Add B"), L"0", -1, 1, 0.01)});
}

// Differs from ChromaKey in several details that matter when editing both: it offers red as a
// further key color, has no spill parameter, and lists key_color without a condition. Its
// similarity and smoothness defaults are 80 and 50 instead of 400 and 80 on the same scale of 1 to
// 1000.
FilterCatalogRecord ColorKey()
{
    return VisualSourceAndSceneItem(
        L"orvex_source_color_key", Key(L"Color Key"), Key(L"Color removal for graphics and windows."),
        {Enum(L"key_color_type", Key(L"Key Color Type"), L"green",
              {Option(L"green", L"filter.FilterCatalog.fc3aab0bb824"),
               Option(L"blue", L"filter.FilterCatalog.d672aa6b9e17"), Option(L"red", Key(L"Red")),
               Option(L"magenta", L"filter.FilterCatalog.82fc1b7074c8"), Option(L"custom", Key(L"Custom"))}),
         Text(L"key_color", L"filter.FilterCatalog.17e1be37cc64", L"#FF00FF00", FilterParameterKind::Color),
         Number(L"similarity", L"filter.FilterCatalog.4551e0aebf4f", L"80", 1, 1000, 1),
         Number(L"smoothness", L"filter.FilterCatalog.e03bd9e86127", L"50", 1, 1000, 1),
         Number(L"opacity", L"filter.FilterCatalog.5b60ea622701", L"1", 0, 1, 0.01),
         Number(L"contrast", L"filter.FilterCatalog.7c398ed189cc", L"0", -4, 4, 0.01),
         Number(L"brightness", L"filter.FilterCatalog.c0cfce6734c1", L"0", -1, 1, 0.01),
         Number(L"gamma", L"filter.FilterCatalog.5fd358c35b99", L"0", -1, 1, 0.01)});
}

// Each side is an amount counted in whole pixels and defaults to 0, so a new filter hides nothing.
// The sides are limited one by one to 8192, and no rule here relates their sum to the size of the
// source.
FilterCatalogRecord Crop()
{
    return VisualSourceAndSceneItem(
        L"orvex_crop", Key(L"Orvex Crop"), Key(L"Hides pixels from the source edges."),
        {Number(L"left", Key(L"Left"), L"0", 0, 8192, 1), Number(L"top", Key(L"Top"), L"0", 0, 8192, 1),
         Number(L"right", Key(L"Right"), L"0", 0, 8192, 1), Number(L"bottom", Key(L"Bottom"), L"0", 0, 8192, 1)});
}

// The radius may be 0 and goes up to 512. Intensity can exceed 1, up to 8, while the threshold
// stays within 0 to 1.
FilterCatalogRecord Glow()
{
    return VisualSourceAndSceneItem(L"orvex_glow", Key(L"Orvex Glow"),
                                    Key(L"Adds a glow around bright areas or visible edges."),
                                    {Text(L"color", Key(L"Color"), L"#FFFFFFFF", FilterParameterKind::Color),
                                     Number(L"radius", Key(L"Radius"), L"12", 0, 512, 1),
                                     Number(L"intensity", Key(L"Intensity"), L"0.5", 0, 8, 0.01),
                                     Number(L"threshold", L"filter.FilterCatalog.46febaba8723", L"0.5", 0, 1, 0.01)});
}

// Holds three groups of settings that use similar names but separate ids: the plain rot_ values,
// the asset_ values and the layer_ crop. The prefix is what keeps asset_crop_left and
// layer_crop_left apart, so it must not be dropped.
FilterCatalogRecord VirtualSetProjection()
{
    // The crop values are fractions from 0 to 1, unlike the pixel amounts in Crop. Left and top
    // default to 0 and right and bottom to 1, so the defaults span the full range; setting all
    // four to 0 would not mean "no crop". The zoom minimum of 1e-06 keeps the zoom above zero.
    // This builder takes the parameter list third, ahead of its last two texts.
    return VisualSceneItem(
        L"orvex_virtual_set_projection", L"virtualSet.projectionFilter",
        {Text(L"mapAsset", L"virtualSet.projectionMap", L"", FilterParameterKind::Asset),
         Number(L"rot_x", L"filter.2172080fb29c6406.FilterCatalog.VirtualSetProjection", L"0", -180, 180, 0.01),
         Number(L"rot_y", L"filter.998e653d641c9e94.FilterCatalog.VirtualSetProjection", L"0", -180, 180, 0.01),
         Number(L"asset_x", L"virtualSet.x", L"0", -1000, 1000, 0.01),
         Number(L"asset_y", L"virtualSet.y", L"0", -1000, 1000, 0.01),
         Number(L"asset_zoom_x", L"virtualSet.zoomX", L"1", 1e-06, 1000, 0.01),
         Number(L"asset_zoom_y", L"virtualSet.zoomY", L"1", 1e-06, 1000, 0.01),
         Number(L"asset_rot_x", L"virtualSet.rotationX", L"0", -180, 180, 0.01),
         Number(L"asset_rot_y", L"virtualSet.rotationY", L"0", -180, 180, 0.01),
         Number(L"asset_rot_z", L"virtualSet.rotationZ", L"0", -180, 180, 0.01),
         Number(L"asset_crop_left", L"virtualSet.cropLeft", L"0", 0, 1, 0.01),
         Number(L"asset_crop_top", L"virtualSet.cropTop", L"0", 0, 1, 0.01),
         Number(L"asset_crop_right", L"virtualSet.cropRight", L"1", 0, 1, 0.01),
         Number(L"asset_crop_bottom", L"virtualSet.cropBottom", L"1", 0, 1, 0.01),
         Number(L"layer_crop_left", L"virtualSet.cropLeft.FilterCatalog.ApplyOwnedFilterVisibilityRules", L"0", 0, 1,
                0.01),
         Number(L"layer_crop_top", L"virtualSet.cropTop.FilterCatalog.ApplyOwnedFilterVisibilityRules", L"0", 0, 1,
                0.01),
         Number(L"layer_crop_right", L"virtualSet.cropRight.FilterCatalog.ApplyOwnedFilterVisibilityRules", L"1", 0, 1,
                0.01),
         Number(L"layer_crop_bottom", L"virtualSet.cropBottom.FilterCatalog.ApplyOwnedFilterVisibilityRules", L"1", 0,
                1, 0.01)},
        L"filter.FilterCatalog.93a49f1bc66c", L"");
}

// The kind comes from a shared constant instead of a literal, so this row follows that constant if
// it changes. The explicit std::wstring makes an owned copy for the record.
FilterCatalogRecord Masker()
{
    return VisualSourceAndSceneItem(std::wstring(kMaskerFilterKind), Key(L"Orvex Mask"),
                                    Key(L"Uses an image mask to control source visibility."),
                                    {Text(L"maskAsset", Key(L"Mask Asset"), L"", FilterParameterKind::Asset),
                                     Boolean(L"invert", L"filter.FilterCatalog.7f648f5fad3c", L"false"),
                                     Number(L"feather", L"filter.FilterCatalog.a834c708b69e", L"0", 0, 256, 1),
                                     Number(L"opacity", L"filter.FilterCatalog.09b5beb93d84", L"1", 0, 1, 0.01)});
}

// The defaults place the minimum at 0 and the maximum at 1 with no smoothing, so they span the
// full lightness range. The four numbers are bounded separately, and the entry sets no order
// between luma_min and luma_max.
FilterCatalogRecord LumaKey()
{
    return VisualSourceAndSceneItem(L"orvex_source_luma_key", Key(L"Luma Key"),
                                    Key(L"Color removal based on lightness."),
                                    {Number(L"luma_max", Key(L"Luma Max"), L"1", 0, 1, 0.0001),
                                     Number(L"luma_max_smooth", Key(L"Luma Max Smooth"), L"0", 0, 1, 0.0001),
                                     Number(L"luma_min", Key(L"Luma Min"), L"0", 0, 1, 0.0001),
                                     Number(L"luma_min_smooth", Key(L"Luma Min Smooth"), L"0", 0, 1, 0.0001)});
}

// The delay is a whole number from 0 to 500, and the default of 0 adds no delay. It is built with
// VisualSource, the same builder as Scroll and Freeze, which takes the category explicitly.
FilterCatalogRecord RenderDelay()
{
    return VisualSource(
        L"orvex_source_render_delay", Key(L"Render Delay"), Key(L"Delays rendering of the source to help with sync."),
        {Number(L"delay_ms", L"filter.FilterCatalog.128a71b11b71", L"0", 0, 500, 1)}, false, Key(L"Effect Filters"));
}

// The ids offsetX, offsetY and blurRadius are in mixed case, unlike offset_x in Recursion, and
// have to be written exactly so wherever they are looked up. The offsets are signed, so the shadow
// can fall to either side. Color and opacity are separate parameters, and changing one leaves the
// other as it is.
FilterCatalogRecord Shadow()
{
    return VisualSourceAndSceneItem(
        L"orvex_shadow", Key(L"Orvex Shadow"), Key(L"Adds a soft shadow behind the source."),
        {Text(L"color", L"filter.FilterCatalog.374acbe16814", L"#CC000000", FilterParameterKind::Color),
         Number(L"offsetX", L"filter.FilterCatalog.b82ac73882ba", L"8", -1024, 1024, 1),
         Number(L"offsetY", L"filter.FilterCatalog.b69bf51e46fd", L"8", -1024, 1024, 1),
         Number(L"blurRadius", L"filter.FilterCatalog.ef59d4dc51cf", L"12", 0, 512, 1),
         Number(L"opacity", L"filter.FilterCatalog.1afb1784cd0f", L"0.6", 0, 1, 0.01)});
}

FilterCatalogRecord Sharpen()
{
    return VisualSourceAndSceneItem(L"orvex_sharpen", Key(L"Orvex Sharpen"),
                                    Key(L"Increases edge detail in the source."),
                                    {Number(L"amount", Key(L"Amount"), L"0.5", 0, 5, 0.01),
                                     Number(L"radius", L"filter.FilterCatalog.de23e7b5afb2", L"1", 1, 8, 1),
                                     Number(L"threshold", L"filter.FilterCatalog.dbb96693ae00", L"0", 0, 1, 0.01)});
}

// A thickness of 0 is within range, as is an opacity of 0; the defaults are 2 and 1, so a new
// border is present at once.
FilterCatalogRecord Border()
{
    return VisualSourceAndSceneItem(
        L"orvex_border", Key(L"Orvex Border"), Key(L"Adds a border around the source."),
        {Text(L"color", L"filter.FilterCatalog.b7a907d0d3f5", L"#FFFFFFFF", FilterParameterKind::Color),
         Number(L"thickness", Key(L"Thickness"), L"2", 0, 256, 1),
         Number(L"opacity", L"filter.FilterCatalog.8c5ed060361b", L"1", 0, 1, 0.01)});
}

// The single value defaults to 1, the top of its range, so a new filter starts at full opacity.
FilterCatalogRecord Opacity()
{
    return VisualSourceAndSceneItem(L"orvex_opacity", Key(L"Orvex Opacity"), Key(L"Adjusts source transparency."),
                                    {Number(L"opacity", L"filter.FilterCatalog.f72b7988c6e1", L"1", 0, 1, 0.01)});
}

// The radius may be 0, but the number of passes starts at 1, so at least one pass is always
// requested. Passes are whole numbers up to 8.
FilterCatalogRecord Blur()
{
    return VisualSourceAndSceneItem(L"orvex_blur", Key(L"Orvex Blur"), Key(L"Softens the source image."),
                                    {Number(L"radius", L"filter.FilterCatalog.8fd4808ee8f1", L"8", 0, 256, 1),
                                     Number(L"passes", Key(L"Passes"), L"1", 1, 8, 1),
                                     Number(L"opacity", L"filter.FilterCatalog.c436001a1355", L"1", 0, 1, 0.01)});
}

// The default opacity of 1 is the top of its range, so a new fill starts at full strength with the
// default color.
FilterCatalogRecord Fill()
{
    return VisualSourceAndSceneItem(
        L"orvex_fill", Key(L"Orvex Fill"), Key(L"Applies a color fill over the source."),
        {Text(L"color", L"filter.FilterCatalog.ad24e116453d", L"#FFFFFFFF", FilterParameterKind::Color),
         Number(L"opacity", L"filter.FilterCatalog.2144e616a89b", L"1", 0, 1, 0.01)});
}

// The scale is a factor whose limits mirror each other around the default of 1: 0.01 is a
// hundredth and 100 a hundredfold. Zero is excluded. Rotation is signed and covers a full turn
// either way in whole steps. As in VirtualSetProjection, the parameters come third, and here the
// description is the last argument; in the VisualSource calls it comes before them.
FilterCatalogRecord Transform()
{
    return VisualSceneItem(L"orvex_transform", Key(L"Orvex Transform"),
                           {Number(L"scale", Key(L"Scale"), L"1", 0.01, 100, 0.01),
                            Number(L"rotation", L"filter.FilterCatalog.444ff9f06514", L"0", -360, 360, 1)},
                           L"filter.FilterCatalog.5be0be661507", Key(L"Changes scene item scale and rotation."));
}

} // namespace Orvex::Native::Core::BuiltInFilterEntries
