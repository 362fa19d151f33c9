/*
 * Supplies the shader text for effects that bend, pin, crop, round, outline or fill the input
 * picture. A table built on first use pairs an effect id with the parameters its text reads and
 * with the text itself, which is either written in place or put together by a builder function
 * that serves several close variants. A lookup finds the definition's id in that table and returns
 * the parameter definitions followed by the body. The bodies call helpers such as SampleInput and
 * read inputSize and timing without declaring them, so the result compiles only inside a program
 * that provides those. Sampled colour is premultiplied by alpha while colour parameters are
 * straight, which explains the multiplications by alpha at the ends.
 */
#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

#include <string_view>
#include <vector>

namespace Orvex::ShaderFilters
{
namespace
{

// One table row. The text uses a name p_<id> for each parameter without declaring it, so a
// parameter read in the text but absent from the list leaves an undefined name in the shader.
struct ShapeBody
{
    // Compared for equality with the definition's id, and the first matching row wins, so ids have
    // to stay unique in the table.
    std::u16string_view id;
    // Ids without the p_ prefix. The text binds to them by name, so their order decides just the
    // order of the emitted definitions.
    std::vector<const char*> parameters;
    std::string text;
};

// Opens the entry function, and the text after it must supply the closing brace. Being a string
// literal, it joins a neighbouring literal at compile time; beside a const char* constant it needs
// a std::string on one side for + to work.
#define ORVEX_APPLY "float4 ApplyEffect(float2 uv)\n{\n"

// InverseQuad calls Cross2, so this text has to stand before kInverseQuad wherever the two are
// joined.
constexpr const char* kInverseQuadCross = R"(float Cross2(float2 a, float2 b)
{
    return a.x * b.y - a.y * b.x;
}
)";

// The bilinear patch's (u, v) through p, for corners in the order top-left, top-right,
// bottom-right, bottom-left; (-1, -1) where no real solution exists.
constexpr const char* kInverseQuad = R"(float2 InverseQuad(float2 p, float2 a, float2 b, float2 c, float2 d)
{
    float2 e = b - a;
    float2 f = d - a;
    float2 g = a - b + c - d;
    float2 h = p - a;
    float k2 = Cross2(g, f);
    float k1 = Cross2(e, f) + Cross2(h, g);
    float k0 = Cross2(h, e);
    float v;
    if (abs(k2) < 0.00001)
    {
        v = -k0 / max(abs(k1), 0.00001) * sign(k1);
    }
    else
    {
        float disc = k1 * k1 - 4.0 * k0 * k2;
        if (disc < 0.0)
        {
            return float2(-1.0, -1.0);
        }
        float root = sqrt(disc);
        v = (-k1 - root) / (2.0 * k2);
        if (v < 0.0 || v > 1.0)
        {
            v = (-k1 + root) / (2.0 * k2);
        }
    }
    float denom = e.x + g.x * v;
    float u = abs(denom) > 0.00001 ? (h.x - f.x * v) / denom : (h.y - f.y * v) / (e.y + g.y * v);
    return float2(u, v);
}
)";

// Clamping the projection to 0..1 measures to the nearer end point when p lies past the segment.
// The small floor on the divisor keeps a segment whose ends coincide from dividing by zero.
constexpr const char* kSegmentDistance = R"(float SegmentDistance(float2 p, float2 a, float2 b)
{
    float2 ab = b - a;
    float2 ap = p - a;
    return length(ap - ab * saturate(dot(ap, ab) / max(dot(ab, ab), 0.000001)));
}
)";

// Signed pixel distance to the input's rectangle with corners rounded by r; negative inside.
constexpr const char* kRoundedDistanceOne = R"(float RoundedDistance(float2 uv, float r)
{
    float2 halfSize = inputSize.xy * 0.5;
    float2 q = abs(uv * inputSize.xy - halfSize) - (halfSize - r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
)";

// As above with one radius per corner: top-left, top-right, bottom-right, bottom-left.
constexpr const char* kRoundedDistanceFour = R"(float RoundedDistance(float2 uv, float4 radii)
{
    float2 halfSize = inputSize.xy * 0.5;
    float2 c = uv * inputSize.xy - halfSize;
    float r = c.x < 0.0 ? (c.y < 0.0 ? radii.x : radii.w) : (c.y < 0.0 ? radii.y : radii.z);
    float2 q = abs(c) - (halfSize - r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
)";

// smoothstep with equal edges is a hard step at them rather than undefined.
constexpr const char* kPanelRamp = R"(float PanelRamp(float e0, float e1, float x)
{
    return e0 == e1 ? step(e1, x) : smoothstep(e0, e1, x);
}
)";

// Declares the local b, in straight alpha, for the bodies that draw a border. It must come after
// the function has been opened, and the row must list the four border_color parameters.
constexpr const char* kBorderColour = "    float4 b = float4(p_border_color_x, p_border_color_y, p_border_color_z, "
                                      "p_border_color_w);\n";

std::string BentCameraText()
{
    // The width floors keep the divisions for t finite when a side is set to 0. If the two sides
    // overlap, the left test comes first and takes the pixel.
    return ORVEX_APPLY R"(    float lw = max(p_left_side_width, 0.0001);
    float rw = max(p_right_side_width, 0.0001);
    float2 mapped = uv;
    float shade = 1.0;
    if (uv.x < lw)
    {
        float t = uv.x / lw;
        mapped.x = lerp(0.0, lw, t * p_left_side_size) + sin(t * 3.14159265) * p_left_flip_width;
        shade = lerp(p_left_side_shadow, 1.0, t) * (1.0 - p_left_flip_shadow * sin(t * 3.14159265));
    }
    else if (uv.x > 1.0 - rw)
    {
        float t = (1.0 - uv.x) / rw;
        mapped.x = 1.0 - lerp(0.0, rw, t * p_right_side_size) - sin(t * 3.14159265) * p_right_flip_width;
        shade = lerp(p_right_side_shadow, 1.0, t) * (1.0 - p_right_flip_shadow * sin(t * 3.14159265));
    }
    float4 c = SampleInput(mapped);
    c.rgb *= saturate(shade);
    return c;
}
)";
}

// Builds the rounded rectangle with four radii, taken either directly per corner or from the two
// sides that meet there. In the per-side form the smaller side wins: top 20 and left 8 give a
// top-left radius of 8.
std::string RoundedRectPerText(bool perCorner)
{
    std::string text = kRoundedDistanceFour;
    text += ORVEX_APPLY;
    // Both forms must fill radii in the order top-left, top-right, bottom-right, bottom-left,
    // because RoundedDistance picks its component by quadrant in that order.
    text += perCorner ? "    float4 radii = float4(p_corner_radius_tl, p_corner_radius_tr, p_corner_radius_br, "
                        "p_corner_radius_bl);\n"
                      : "    float4 radii = float4(min(p_corner_radius_top, p_corner_radius_left), "
                        "min(p_corner_radius_top, p_corner_radius_right), min(p_corner_radius_bottom, "
                        "p_corner_radius_right), min(p_corner_radius_bottom, p_corner_radius_left));\n";
    text += kBorderColour;
    // The band is a tent over the border's width, peaking at its middle: with thickness 4, d of -2
    // gives 1, while d of 0 or -4 gives 0. The border's alpha therefore moves from the end value
    // at the band's rims to the start value at its centre. The cut-off is applied to outer before
    // band is computed, so pixels below it lose both picture and border.
    text += R"(    float d = RoundedDistance(uv, radii);
    float outer = 1.0 - smoothstep(-0.5, 0.5, d);
    float4 s = SampleInput(uv);
    outer *= step(p_alpha_cut_off, s.a);
    float t = p_border_thickness;
    float band = outer * saturate(1.0 - abs(d + 0.5 * t) / max(0.5 * t, 0.5));
    b.a *= lerp(p_border_alpha_end, p_border_alpha_start, band);
    float alpha = b.a * band;
    return s * outer * (1.0 - alpha) + float4(b.rgb * alpha, alpha);
}
)";
    return text;
}

// Both variants share the distance, the one-pixel soft outline and the tent-shaped band. The
// second adds the alpha cut-off, the start and end alpha and a choice of band profile, so its row
// must list more parameters than the first.
std::string RoundedRectText(bool second)
{
    std::string text = kRoundedDistanceOne;
    text += ORVEX_APPLY;
    text += kBorderColour;
    text += R"(    float d = RoundedDistance(uv, p_corner_radius);
    float outer = 1.0 - smoothstep(-0.5, 0.5, d);
    float t = p_border_thickness;
    float band = outer * saturate(1.0 - abs(d + 0.5 * t) / max(0.5 * t, 0.5));
)";
    // With faster_scan on, the linear band is used as it is; otherwise smoothstep eases it,
    // turning 0.25 into about 0.16 and leaving 0, 0.5 and 1 unchanged. Either way the border is
    // composited over the picture with premultiplied alpha.
    text += second ? R"(    float4 s = SampleInput(uv);
    // The cut-off comes after the band, so it does not thin the border.
    outer *= step(p_alpha_cut_off, s.a);
    float scan = p_faster_scan > 0.5 ? band : smoothstep(0.0, 1.0, band);
    b.a *= lerp(p_border_alpha_end, p_border_alpha_start, scan);
    float alpha = b.a * scan;
    return s * outer * (1.0 - alpha) + float4(b.rgb * alpha, alpha);
}
)"
                   : R"(    float4 s = SampleInput(uv) * outer;
    float alpha = b.a * band;
    return s * (1.0 - alpha) + float4(b.rgb * alpha, alpha);
}
)";
    return text;
}

// Draws just the stroke: the picture's colour is not output, and its alpha serves as a gate
// against the minimum percentage. The stroke reaches p_border_thickness to both sides of the
// outline, since the mask tests abs(d). With thickness 3, a distance of 2.5 is fully covered, 3 is
// half covered and 3.5 is empty.
std::string RoundedStrokeText(bool gradient)
{
    std::string text = kRoundedDistanceOne;
    text += ORVEX_APPLY;
    text += R"(    float d = RoundedDistance(uv, p_corner_radius);
    float t = p_border_thickness;
    float mask = (1.0 - smoothstep(t - 0.5, t + 0.5, abs(d))) * step(p_minimum_alpha_percent * 0.01, SampleInput(uv).a);
)";
    // The gradient runs by angle around a centre given in percent. Dividing by a full turn and
    // taking frac wraps the angle into 0..1, so time can grow without limit; a rotation speed of
    // 100 makes one turn per unit of timing.x. The plain variant sets the same local k, which the
    // shared ending reads.
    text +=
        gradient
            ? R"(    float4 left = float4(p_border_colorL_x, p_border_colorL_y, p_border_colorL_z, p_border_colorL_w);
    float4 right = float4(p_border_colorR_x, p_border_colorR_y, p_border_colorR_z, p_border_colorR_w);
    float2 centre = float2(p_center_width, p_center_height) * 0.01;
    float amount = frac(atan2(uv.y - centre.y, uv.x - centre.x) / 6.28318530718 + timing.x * p_rotation_speed * 0.01);
    float4 k = lerp(left, right, amount);
)"
            : "    float4 k = float4(p_border_color_x, p_border_color_y, p_border_color_z, "
              "p_border_color_w);\n";
    text += R"(    float alpha = k.a * mask;
    return float4(k.rgb * alpha, alpha);
}
)";
    return text;
}

// Fills from one edge and outputs the fill colour masked by the input's alpha, so the input's own
// colour does not show. Directions 0 to 3 start at the left, right, top and bottom. With direction
// 1 and fill 0.3, uv.x 0.8 becomes coordinate 0.2 and is filled.
std::string LinearFillText(bool gradient)
{
    std::string text = ORVEX_APPLY R"(    float dir = p_Fill_Direction;
    float coordinate = dir < 0.5 ? uv.x : (dir < 1.5 ? 1.0 - uv.x : (dir < 2.5 ? uv.y : 1.0 - uv.y));
    float fill = p_Fill;
)";
    // The soft edge is solid up to fill plus offset and reaches zero one gradient width later. The
    // floor on the width keeps the two smoothstep edges apart, since equal edges are undefined.
    text += gradient ? "    float mask = 1.0 - smoothstep(fill + p_Gradient_Offset, fill + p_Gradient_Offset + "
                       "max(p_Gradient_Width, 0.00001), coordinate);\n"
                     : "    float mask = step(coordinate, fill);\n";
    text += R"(    float4 f = float4(p_Fill_Color_x, p_Fill_Color_y, p_Fill_Color_z, p_Fill_Color_w);
    float alpha = SampleInput(uv).a * f.a * mask;
    return float4(f.rgb * alpha, alpha);
}
)";
    return text;
}

// Fills a sector around a centre that zero offsets place in the middle. Since uv.y grows
// downwards, angles run clockwise from the right. The start angle is added to the pixel's angle,
// which moves the seam the other way: a start of 90 puts it at the top, and a quarter fill then
// covers top to right. A direction above 0.5 mirrors the sweep. Angles are taken in uv space, so
// on a wide input the 45-degree ray still points at the corner.
std::string RadialFillText(bool degrees)
{
    std::string text = ORVEX_APPLY R"(    float2 centre = float2(0.5 + p_Offset_X, 0.5 + p_Offset_Y);
    float angle = frac(atan2(uv.y - centre.y, uv.x - centre.x) / 6.28318530718 + p_Start_Angle / 360.0);
    if (p_Fill_Direction > 0.5)
    {
        angle = 1.0 - angle;
    }
)";
    // Both variants reduce the fill to a fraction of a turn, so 90 in degrees equals 0.25 in the
    // other form. The start angle is in degrees for both.
    text += degrees ? "    float fill = p_Fill/360.0;\n" : "    float fill = p_Fill;\n";
    text += R"(    float mask = step(angle, saturate(fill));
    float4 f = float4(p_Fill_Color_x, p_Fill_Color_y, p_Fill_Color_z, p_Fill_Color_w);
    float alpha = SampleInput(uv).a * f.a * mask;
    return float4(f.rgb * alpha, alpha);
}
)";
    return text;
}

// Returns the one shared table. The function-local static is built by the lambda on the first
// call, with the language guarding against concurrent construction, and the reference stays valid
// for later calls.
const std::vector<ShapeBody>& ShapeBodies()
{
    static const std::vector<ShapeBody> bodies = []
    {
        const std::vector<const char*> border = {"border_color_x", "border_color_y", "border_color_z",
                                                 "border_color_w"};
        // Takes the list by value, so appending the border ids changes a copy and not the caller's
        // list.
        const auto with = [&border](std::vector<const char*> ids, bool borderColour)
        {
            if (borderColour)
            {
                ids.insert(ids.end(), border.begin(), border.end());
            }
            return ids;
        };
        const std::vector<const char*> bent = {
            "left_side_width",  "right_side_width", "left_side_size",   "left_flip_width",   "left_side_shadow",
            "left_flip_shadow", "right_side_size",  "right_flip_width", "right_side_shadow", "right_flip_shadow"};
        // Shared by two effects that read the numbers differently: the crop treats them as percent
        // of the input from 0 at the left or top, the perspective pin as percent of half the size
        // from the centre, where -100 is the left or top edge.
        const std::vector<const char*> corners = {"Top_Left_X",    "Top_Left_Y",    "Top_Right_X",    "Top_Right_Y",
                                                  "Bottom_Left_X", "Bottom_Left_Y", "Bottom_Right_X", "Bottom_Right_Y"};
        // A copy, because the crop uses the corner list without the extra parameter.
        std::vector<const char*> perspectivePin = corners;
        perspectivePin.push_back("Antialias_Edges");
        const std::vector<const char*> linearFill = {"Fill_Direction", "Fill",         "Fill_Color_x",
                                                     "Fill_Color_y",   "Fill_Color_z", "Fill_Color_w"};
        std::vector<const char*> gradientFill = linearFill;
        gradientFill.insert(gradientFill.end(), {"Gradient_Offset", "Gradient_Width"});
        const std::vector<const char*> radialFill = {"Offset_X",       "Offset_Y",     "Start_Angle",
                                                     "Fill_Direction", "Fill",         "Fill_Color_x",
                                                     "Fill_Color_y",   "Fill_Color_z", "Fill_Color_w"};
        // The parameters common to the bordered rectangles that have an alpha cut-off and a fading
        // border. RoundedRectText(false) reads just the thickness from this group, so its row does
        // not use it.
        const std::vector<const char*> rectTail = {"alpha_cut_off", "border_thickness", "border_alpha_end",
                                                   "border_alpha_start"};
        const auto concat = [](std::vector<const char*> a, const std::vector<const char*>& b)
        {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        std::vector<ShapeBody> list;
        // Pushes the sample point outwards by an amount that grows with the squared distance from
        // the centre. With strength 20, uv (1, 0.5) gives k = 0.25 * 0.2 = 0.05 and x = 1 + 0.5 *
        // 1.05 * 0.05 = 1.026, which is past the edge and so shows the border colour. A feather of
        // 0 takes the step branch instead of dividing by zero. The mix is done in straight alpha
        // because the border colour is straight, and the result is premultiplied again.
        list.push_back({u"orvex_shader_crt_curvature",
                        {"strength", "border_x", "border_y", "border_z", "border_w", "feathering"},
                        ORVEX_APPLY R"(    float2 c = uv - 0.5;
    float k = dot(c, c) * p_strength * 0.01;
    float2 mapped = uv + c * (1.0 + k) * k;
    float feather = p_feathering * 0.005;
    float2 edge = min(mapped, 1.0 - mapped);
    float m = min(edge.x, edge.y);
    float fade = feather > 0.000001 ? saturate(m / feather) : step(0.0, m);
    float4 s = SampleInput(mapped);
    float4 b = float4(p_border_x, p_border_y, p_border_z, p_border_w);
    float4 straight = lerp(b, float4(Unpremultiply(s), s.a), fade);
    return Premultiply(straight.rgb, straight.a);
}
)"});
        // Wraps the picture round a cylinder: the front shows its middle half, x from 0.25 to
        // 0.75, and the back the outer quarters. Both sample 0.25 at the left rim and 0.75 at the
        // right, and both are shaded to 0.5 there, so they meet without a seam. The clamp on f
        // keeps 1 - f above zero. The back is skipped where the front is practically opaque or
        // within the background cut around the centre; elsewhere it is laid under the front.
        list.push_back(
            {u"orvex_shader_cylinder", {"cylinder_factor", "background_cut"}, ORVEX_APPLY R"(    float x = uv.x - 0.5;
    float bend = sqrt(max(0.0, 1.0 - 4.0 * x * x));
    float f = clamp(p_cylinder_factor, -0.999, 0.999);
    float4 front = SampleInput(float2(0.5 * x + 0.5, uv.y / (1.0 - f) - bend * f - 0.5 * f));
    front.rgb *= 0.5 * bend + 0.5;
    if (front.a >= 0.999 || abs(x) < p_background_cut)
    {
        return front;
    }
    float bx = abs(0.5 * x);
    if (x > 0.0)
    {
        bx = 1.0 - bx;
    }
    float4 back = SampleInput(float2(bx, uv.y / (1.0 - f) + bend * f - 0.5 * f));
    back.rgb *= 0.5 - 0.5 * bend;
    return front + back * (1.0 - front.a);
}
)"});
        // Maps output to input directly, so no inverse is needed: the top and bottom edges are
        // interpolated by uv.x and then blended by uv.y. A top-left of 25, 25 makes the output's
        // top-left corner show the input at 0.25, 0.25.
        list.push_back({u"orvex_shader_quadrilateral_crop", corners,
                        ORVEX_APPLY R"(    float2 tl = float2(p_Top_Left_X, p_Top_Left_Y) * 0.01;
    float2 tr = float2(p_Top_Right_X, p_Top_Right_Y) * 0.01;
    float2 bl = float2(p_Bottom_Left_X, p_Bottom_Left_Y) * 0.01;
    float2 br = float2(p_Bottom_Right_X, p_Bottom_Right_Y) * 0.01;
    return SampleInput(lerp(lerp(tl, tr, uv.x), lerp(bl, br, uv.x), uv.y));
}
)"});
        // Pins are thousandths of the picture, measured inwards from their own corner: _TRx of 100
        // puts the top-right corner at x 0.9. Here the quad lies in the output, so InverseQuad is
        // needed to find the input point. With all pins at 0, k2 is 0, k1 is 1 and k0 is -uv.y,
        // giving v = uv.y and u = uv.x, the unchanged picture. The double underscore in p__TLx is
        // the prefix plus the id's own underscore.
        list.push_back({u"orvex_shader_corner_pin_bilinear",
                        {"_TLx", "_TLy", "_TRx", "_TRy", "_DRx", "_DRy", "_DLx", "_DLy"},
                        std::string(kInverseQuadCross) + kInverseQuad +
                            ORVEX_APPLY R"(    float2 tl = float2(p__TLx, p__TLy) * 0.001;
    float2 tr = float2(1.0 - p__TRx * 0.001, p__TRy * 0.001);
    float2 br = float2(1.0 - p__DRx * 0.001, 1.0 - p__DRy * 0.001);
    float2 bl = float2(p__DLx * 0.001, 1.0 - p__DLy * 0.001);
    return SampleInput(InverseQuad(uv, tl, tr, br, bl));
}
)"});
        // Works in coordinates from -1 to 1, so the picture's height spans 2 units and 2 /
        // inputSize.y is one pixel of it. The optional smoothing fades the colour over the last
        // pixel before a quad edge: half a pixel away gives a factor of 0.5. Scaling all four
        // channels together keeps the colour premultiplied.
        list.push_back({u"orvex_shader_corner_pin_perspective", perspectivePin,
                        std::string(kInverseQuadCross) + kSegmentDistance + kInverseQuad +
                            ORVEX_APPLY R"(    float2 p = uv * 2.0 - 1.0;
    float2 tl = float2(p_Top_Left_X, p_Top_Left_Y) * 0.01;
    float2 tr = float2(p_Top_Right_X, p_Top_Right_Y) * 0.01;
    float2 bl = float2(p_Bottom_Left_X, p_Bottom_Left_Y) * 0.01;
    float2 br = float2(p_Bottom_Right_X, p_Bottom_Right_Y) * 0.01;
    float4 color = SampleInput(InverseQuad(p, tl, tr, br, bl));
    if (p_Antialias_Edges > 0.5)
    {
        float width = 2.0 / inputSize.y;
        float e = min(min(SegmentDistance(p, tl, tr), SegmentDistance(p, tr, br)),
                      min(SegmentDistance(p, br, bl), SegmentDistance(p, bl, tl)));
        color *= saturate(e / width);
    }
    return color;
}
)"});
        // Rotates the output point as a flat plane about x, then y, then z, and divides by depth
        // to find the input point; changing the order changes the picture. With angle_y 30 and
        // perspective 0.5, uv (1, 0.5) gives x 0.433 and depth -0.25, so the divisor is 0.75 and
        // the sample x is 1.077, outside the input. The divisor's floor of 0.05 stops points near
        // or behind the viewer from blowing up or flipping.
        list.push_back({u"orvex_shader_perspective",
                        with({"angle_x", "angle_y", "angle_z", "perspective", "show_border"}, true),
                        std::string(ORVEX_APPLY) + kBorderColour + R"(    float2 p = uv - 0.5;
    float3 a = float3(p_angle_x, p_angle_y, p_angle_z) * 0.01745329252;
    float3 s = sin(a);
    float3 c = cos(a);
    float x = p.x;
    float y = p.y;
    float z = 0.0;
    float y1 = y * c.x - z * s.x;
    float z1 = y * s.x + z * c.x;
    float x2 = x * c.y + z1 * s.y;
    float z2 = -x * s.y + z1 * c.y;
    float x3 = x2 * c.z - y1 * s.z;
    float y3 = x2 * s.z + y1 * c.z;
    float denominator = max(0.05, 1.0 + z2 * p_perspective * 2.0);
    float2 mapped = float2(x3, y3) / denominator + 0.5;
    float4 sampled = SampleInput(mapped);
    float outside = step(0.5, max(abs(mapped.x - 0.5), abs(mapped.y - 0.5)));
    float4 straight = lerp(float4(Unpremultiply(sampled), sampled.a), b, outside * step(0.5, p_show_border));
    return Premultiply(straight.rgb, straight.a);
}
)"});
        list.push_back({u"orvex_shader_quillane_bent_camera", bent, BentCameraText()});
        list.push_back({u"orvex_shader_zembrik_bent_camera", bent, BentCameraText()});
        // Tilt is imitated by dividing each axis by the cosine of its angle, floored at 0.05 so
        // that a panel seen edge-on does not divide by zero. The wiggle swings the tilt by up to
        // 10 degrees times wiggle_rot. The distance edge is the larger of the two axes, so 0.5 is
        // the panel's rim; radius_fb of 1 fades the front between 0.4 and 0.5. PanelRamp matters
        // when radius or thickness is 0 and both ramp edges coincide.
        list.push_back({u"orvex_shader_3d_panel",
                        {"wiggle", "tilt_x_deg", "wiggle_rot", "tilt_y_deg", "tilt_z_deg", "scale", "pos_x", "pos_y",
                         "radius_fb", "thickness", "light_position", "brightness"},
                        std::string(kPanelRamp) + ORVEX_APPLY R"(    float time = timing.x * p_wiggle;
    float ax = (p_tilt_x_deg + sin(time) * 10.0 * p_wiggle_rot) * 0.01745329252;
    float ay = (p_tilt_y_deg + cos(0.83 * time) * 10.0 * p_wiggle_rot) * 0.01745329252;
    float az = p_tilt_z_deg * 0.01745329252;
    float2 p = (uv - 0.5) / max(p_scale, 0.001) - float2(p_pos_x, p_pos_y);
    float s = sin(az);
    float c = cos(az);
    p = float2(c * p.x - s * p.y, s * p.x + c * p.y);
    p.x = p.x / max(cos(ay), 0.05);
    p.y = p.y / max(cos(ax), 0.05);
    float edge = max(abs(p.x), abs(p.y));
    float radius = p_radius_fb * 0.1;
    float rounded = 1.0 - PanelRamp(0.5 - radius, 0.5, edge);
    float4 front = SampleInput(p + 0.5) * rounded;
    float side = PanelRamp(0.5 - p_thickness, 0.5, edge) * (1.0 - rounded);
    float q = p_light_position < 0.5 ? p.x : -p.x;
    float lighting = lerp(0.45, 1.0, saturate(q + 0.5)) * p_brightness;
    float alpha = max(front.a, side);
    return float4((front.rgb + side * lighting) * alpha, alpha);
}
)"});
        // The signed distance comes from the four diagonal cuts, positive on the removed side. The
        // factor 0.70710678 turns the sum of x and y into perpendicular pixels: with corner_tl 20,
        // pixel (5, 5) gives 10 * 0.707 = 7.07 and is removed, while (10, 10) lies on the cut and
        // is half covered.
        list.push_back({u"orvex_shader_cut_rect_per_corner",
                        with(concat({"corner_tl", "corner_tr", "corner_br", "corner_bl"}, rectTail), true),
                        std::string(ORVEX_APPLY) + kBorderColour + R"(    float2 p = uv * inputSize.xy;
    float2 far = inputSize.xy - p;
    float sd = max(max(p_corner_tl - p.x - p.y, p_corner_tr - far.x - p.y),
                   max(p_corner_br - far.x - far.y, p_corner_bl - p.x - far.y)) * 0.70710678;
    float inside = 1.0 - smoothstep(-1.0, 1.0, sd);
    float4 s = SampleInput(uv);
    inside *= step(p_alpha_cut_off, s.a);
    float t = p_border_thickness;
    float band = inside * saturate(1.0 - abs(sd + 0.5 * t) / max(0.5 * t, 0.5));
    b.a *= lerp(p_border_alpha_end, p_border_alpha_start, band);
    float alpha = b.a * band;
    return s * inside * (1.0 - alpha) + float4(b.rgb * alpha, alpha);
}
)"});
        list.push_back(
            {u"orvex_shader_rounded_rect_per_corner",
             with(concat({"corner_radius_tl", "corner_radius_tr", "corner_radius_br", "corner_radius_bl"}, rectTail),
                  true),
             RoundedRectPerText(true)});
        list.push_back(
            {u"orvex_shader_rounded_rect_per_side",
             with(concat({"corner_radius_top", "corner_radius_left", "corner_radius_right", "corner_radius_bottom"},
                         rectTail),
                  true),
             RoundedRectPerText(false)});
        list.push_back(
            {u"orvex_shader_rounded_rect", with({"corner_radius", "border_thickness"}, true), RoundedRectText(false)});
        list.push_back({u"orvex_shader_rounded_rect2", with(concat({"corner_radius", "faster_scan"}, rectTail), true),
                        RoundedRectText(true)});
        list.push_back({u"orvex_shader_rounded_stroke",
                        with({"corner_radius", "border_thickness", "minimum_alpha_percent"}, true),
                        RoundedStrokeText(false)});
        // The two gradient colours replace border_color, so this list is written out instead of
        // going through the helper that appends it.
        list.push_back({u"orvex_shader_rounded_stroke_gradient",
                        {"corner_radius", "border_thickness", "minimum_alpha_percent", "center_width", "center_height",
                         "rotation_speed", "border_colorL_x", "border_colorL_y", "border_colorL_z", "border_colorL_w",
                         "border_colorR_x", "border_colorR_y", "border_colorR_z", "border_colorR_w"},
                        RoundedStrokeText(true)});
        // Pixels above the cut-off pass through unchanged. The others look at eight points on a
        // ring one border thickness away and take the border colour if the strongest alpha there
        // reaches the cut-off, otherwise they become transparent. The factor 0.70710678 puts the
        // diagonal points at the same distance as the straight ones. Multiplying by inputSize.zw
        // converts pixels to uv.
        list.push_back({u"orvex_shader_alpha_border", with({"alpha_cut_off", "border_thickness"}, true),
                        std::string(ORVEX_APPLY) + R"(    float4 s = SampleInput(uv);
    if (s.a > p_alpha_cut_off || p_border_thickness < 0.5)
    {
        return s;
    }
)" + kBorderColour + R"(    float2 d = p_border_thickness * inputSize.zw;
    float2 e = d * 0.70710678;
    float nearby = max(max(max(SampleInput(uv + float2(d.x, 0.0)).a, SampleInput(uv - float2(d.x, 0.0)).a),
                           max(SampleInput(uv + float2(0.0, d.y)).a, SampleInput(uv - float2(0.0, d.y)).a)),
                       max(max(SampleInput(uv + e).a, SampleInput(uv - e).a),
                           max(SampleInput(uv + float2(e.x, -e.y)).a, SampleInput(uv + float2(-e.x, e.y)).a)));
    float alpha = b.a * step(p_alpha_cut_off, nearby);
    return float4(b.rgb * alpha, alpha);
}
)"});
        // The comparison is strict, so at 50 percent an alpha of exactly 0.5 is kept and 0.49 is
        // cleared. Colour is cleared along with alpha, as premultiplied output requires.
        list.push_back({u"orvex_shader_remove_partial_pixels",
                        {"minimum_alpha_percent"},
                        ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    return s.a < p_minimum_alpha_percent * 0.01 ? float4(0.0, 0.0, 0.0, 0.0) : s;
}
)"});
        // Flooring both positions compares whole pixel indices, so fractional settings still
        // select one pixel. That pixel becomes the mean of its four diagonal neighbours; its own
        // value does not enter the result.
        list.push_back({u"orvex_shader_dead_pixel_fixer",
                        {"Dead_Pixel_X", "Dead_Pixel_Y"},
                        ORVEX_APPLY R"(    float2 pixel = floor(uv * inputSize.xy);
    float2 dead = floor(float2(p_Dead_Pixel_X, p_Dead_Pixel_Y));
    if (any(pixel != dead))
    {
        return SampleInput(uv);
    }
    float2 o = inputSize.zw;
    return 0.25 * (SampleInput(uv + float2(-o.x, -o.y)) + SampleInput(uv + float2(o.x, -o.y)) +
                   SampleInput(uv + float2(-o.x, o.y)) + SampleInput(uv + float2(o.x, o.y)));
}
)"});
        list.push_back({u"orvex_shader_fill_color_linear", linearFill, LinearFillText(false)});
        list.push_back({u"orvex_shader_fill_color_gradient", gradientFill, LinearFillText(true)});
        list.push_back({u"orvex_shader_fill_color_radial_degrees", radialFill, RadialFillText(true)});
        list.push_back({u"orvex_shader_fill_color_radial_percentage", radialFill, RadialFillText(false)});
        return list;
    }();
    return bodies;
}

#undef ORVEX_APPLY

} // namespace

// Returns the body for the definition's id, or nullopt when the table has no such id. The
// parameter definitions go in front of the body because the text uses their names from its first
// lines on.
std::optional<std::string> ShapeFillBody(const ShaderFilterDefinition& definition)
{
    for (const ShapeBody& body : ShapeBodies())
    {
        if (definition.id == body.id)
        {
            std::string text;
            for (const char* id : body.parameters)
            {
                text += ParameterDefines(definition, {id});
            }
            return text + body.text;
        }
    }
    return std::nullopt;
}

} // namespace Orvex::ShaderFilters
