#version 450
#extension GL_EXT_scalar_block_layout : require
// A drawing canvas pass, in canvas pixels. Texture 0 is the canvas (straight colour),
// 1 the tool image and 2 the cursor image.
//   Mode 0 preview: the canvas with the live cursor and the selection outline.
//   Mode 1 draw: the tool's stroke from the previous to the current point over the
//     canvas (previous (-1, -1) is a single dab); also the shape preview.
//   Mode 2 move: the selection's pixels moved by current - previous.
//   Mode 3 overlay: the ink (texture 1) over the base picture (texture 0); the last
//     value says whether the base is premultiplied.
// Tools: 1 pen, 2 eraser, 10 the tool image as a brush (the pen without one); shapes 3
// line, 4 rectangle, 5 filled rectangle, 6 ellipse, 7 filled ellipse, 11 arrow; with the
// modifier, rectangles and ellipses are square and round. 8 and 9 select a rectangle or
// an ellipse.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D canvasTexture;
layout(binding = 1) uniform sampler2D toolTexture;
layout(binding = 2) uniform sampler2D cursorTexture;
layout(binding = 4, scalar) uniform DrawSource
{
    float canvasWidth;
    float canvasHeight;
    float previousX;
    float previousY;
    float currentX;
    float currentY;
    float selectionAX;
    float selectionAY;
    float selectionBX;
    float selectionBY;
    uint hasToolImage;
    uint hasCursorImage;
    vec4 toolColor;
    vec4 cursorColor;
    float strokeSize;
    float cursorSize;
    uint tool;
    uint mode;
    uint cursorMode;
    uint modifier;
    uint selectionVisible;
    uint premultipliedInput;
} d;

vec2 CanvasSize()
{
    return max(vec2(d.canvasWidth, d.canvasHeight), vec2(1.0));
}

vec4 Over(vec4 top, vec4 bottom)
{
    const float a = top.a + bottom.a * (1.0 - top.a);
    return a > 0.0 ? vec4((top.rgb * top.a + bottom.rgb * bottom.a * (1.0 - top.a)) / a, a) : vec4(0.0);
}

// Antialiased coverage of a distance field: 1 inside, 0 beyond half a pixel outside.
float Coverage(float signedDistance)
{
    return clamp(0.5 - signedDistance, 0.0, 1.0);
}

float SegmentDistance(vec2 p, vec2 a, vec2 b)
{
    const vec2 ab = b - a;
    const float t = dot(ab, ab) > 0.0 ? clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0) : 0.0;
    return length(p - (a + t * ab));
}

// The box or ellipse spanned by two corners, squared with the modifier.
void ShapeBox(vec2 a, vec2 b, out vec2 center, out vec2 halfSize)
{
    vec2 extent = b - a;
    if (d.modifier != 0u)
    {
        const float side = max(abs(extent.x), abs(extent.y));
        extent = vec2(extent.x < 0.0 ? -side : side, extent.y < 0.0 ? -side : side);
    }
    center = a + extent * 0.5;
    halfSize = max(abs(extent) * 0.5, vec2(1e-4));
}

float BoxDistance(vec2 p, vec2 center, vec2 halfSize)
{
    const vec2 q = abs(p - center) - halfSize;
    return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0);
}

float EllipseDistance(vec2 p, vec2 center, vec2 halfSize)
{
    // Scaled distance: exact on circles, close enough near the rim of ellipses.
    const vec2 q = (p - center) / halfSize;
    return (length(q) - 1.0) * min(halfSize.x, halfSize.y);
}

// Coverage of the current tool's mark at pixel p.
float StrokeCoverage(vec2 p)
{
    const vec2 a = vec2(d.previousX, d.previousY);
    const vec2 b = vec2(d.currentX, d.currentY);
    const float radius = max(d.strokeSize * 0.5, 0.5);
    const bool dab = d.previousX < 0.0 && d.previousY < 0.0;
    const vec2 start = dab ? b : a;
    vec2 center;
    vec2 halfSize;
    ShapeBox(start, b, center, halfSize);
    switch (d.tool)
    {
    case 1u:
    case 2u:
    case 10u:
    case 3u:
        return Coverage(SegmentDistance(p, start, b) - radius);
    case 4u:
        return Coverage(abs(BoxDistance(p, center, halfSize)) - radius);
    case 5u:
        return Coverage(BoxDistance(p, center, halfSize));
    case 6u:
        return Coverage(abs(EllipseDistance(p, center, halfSize)) - radius);
    case 7u:
        return Coverage(EllipseDistance(p, center, halfSize));
    case 11u: {
        // The shaft and two barbs at the current point.
        const vec2 direction = length(b - start) > 0.0 ? normalize(b - start) : vec2(1.0, 0.0);
        const float barb = max(radius * 4.0, 8.0);
        const vec2 back = -direction * barb;
        const vec2 side = vec2(-direction.y, direction.x) * barb * 0.6;
        float distance = SegmentDistance(p, start, b);
        distance = min(distance, SegmentDistance(p, b, b + back + side));
        distance = min(distance, SegmentDistance(p, b, b + back - side));
        return Coverage(distance - radius);
    }
    default:
        return 0.0;
    }
}

bool InSelection(vec2 p)
{
    const vec2 lo = min(vec2(d.selectionAX, d.selectionAY), vec2(d.selectionBX, d.selectionBY));
    const vec2 hi = max(vec2(d.selectionAX, d.selectionAY), vec2(d.selectionBX, d.selectionBY));
    if (d.tool == 9u)
    {
        const vec2 h = max((hi - lo) * 0.5, vec2(1e-4));
        const vec2 q = (p - (lo + hi) * 0.5) / h;
        return dot(q, q) <= 1.0;
    }
    return all(greaterThanEqual(p, lo)) && all(lessThanEqual(p, hi));
}

vec4 CanvasAt(vec2 p)
{
    return texture(canvasTexture, p / CanvasSize());
}

vec4 Drawn(vec2 p, vec4 canvas)
{
    const float coverage = StrokeCoverage(p);
    if (d.tool == 2u)
    {
        return vec4(canvas.rgb, canvas.a * (1.0 - coverage));
    }
    vec4 ink = d.toolColor;
    if (d.tool == 10u && d.hasToolImage != 0u)
    {
        // The tool image stamped over the brush's square around the current point.
        const float radius = max(d.strokeSize * 0.5, 0.5);
        const vec2 local = (p - vec2(d.currentX, d.currentY)) / (2.0 * radius) + 0.5;
        ink = all(greaterThanEqual(local, vec2(0.0))) && all(lessThanEqual(local, vec2(1.0)))
                  ? texture(toolTexture, local) * vec4(1.0, 1.0, 1.0, d.toolColor.a)
                  : vec4(0.0);
        return Over(ink, canvas);
    }
    return Over(vec4(ink.rgb, ink.a * coverage), canvas);
}

vec4 Moved(vec2 p, vec4 canvas)
{
    const vec2 shift = vec2(d.currentX - d.previousX, d.currentY - d.previousY);
    if (InSelection(p - shift))
    {
        return CanvasAt(p - shift);
    }
    return InSelection(p) ? vec4(0.0) : canvas;
}

vec4 WithPreview(vec2 p, vec4 color)
{
    if (d.selectionVisible != 0u)
    {
        // A dashed one-pixel outline of the selection, black and white.
        const vec2 lo = min(vec2(d.selectionAX, d.selectionAY), vec2(d.selectionBX, d.selectionBY));
        const vec2 hi = max(vec2(d.selectionAX, d.selectionAY), vec2(d.selectionBX, d.selectionBY));
        const vec2 center = (lo + hi) * 0.5;
        const vec2 halfSize = max((hi - lo) * 0.5, vec2(1e-4));
        const float edge = d.tool == 9u ? EllipseDistance(p, center, halfSize) : BoxDistance(p, center, halfSize);
        const float line = Coverage(abs(edge) - 0.5);
        const float dash = mod(floor((p.x + p.y) / 4.0), 2.0);
        color = Over(vec4(vec3(dash), line), color);
    }
    if (d.cursorMode == 1u)
    {
        const float radius = max(d.cursorSize * 0.5, 0.5);
        const float ring = Coverage(abs(length(p - vec2(d.currentX, d.currentY)) - radius) - 0.75);
        color = Over(vec4(d.cursorColor.rgb, d.cursorColor.a * ring), color);
    }
    else if (d.cursorMode == 2u && d.hasCursorImage != 0u)
    {
        const vec2 imageSize = vec2(textureSize(cursorTexture, 0));
        const vec2 local = (p - vec2(d.currentX, d.currentY)) / max(imageSize, vec2(1.0)) + 0.5;
        if (all(greaterThanEqual(local, vec2(0.0))) && all(lessThanEqual(local, vec2(1.0))))
        {
            color = Over(texture(cursorTexture, local), color);
        }
    }
    return color;
}

void main()
{
    if (d.mode == 3u)
    {
        vec4 base = texture(canvasTexture, inTexCoord);
        if (d.premultipliedInput != 0u && base.a > 0.0)
        {
            base.rgb /= base.a;
        }
        outColor = Over(texture(toolTexture, inTexCoord), base);
        return;
    }
    const vec2 p = inTexCoord * CanvasSize();
    const vec4 canvas = texture(canvasTexture, inTexCoord);
    vec4 color = canvas;
    if (d.mode == 1u)
    {
        color = Drawn(p, canvas);
    }
    else if (d.mode == 2u)
    {
        color = Moved(p, canvas);
    }
    outColor = WithPreview(p, color);
}
