#version 450
#extension GL_EXT_scalar_block_layout : require
// A shader transition from texture 0 (outgoing) to texture 1 (incoming). Every effect
// shows the outgoing picture at progress 0 and the incoming one at progress 1.
// Presets: 1 swap, 2 doors, 3 fade, 4 diffuse, 5 page peel, 6 pixelate, 7 zoom, 8 wipe,
// 9 circle, 10 clock, 11 dip through the background, 12 squeeze, 13 blinds,
// 14 checkerboard, 15 ripple, 16 burn, 17 slices; 100 slide, 101 swipe, 102 fade
// through a colour. Directional effects follow the direction (+x moves right).
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D fromTexture;
layout(binding = 1) uniform sampler2D toTexture;
layout(binding = 4, scalar) uniform ShaderTransition
{
    float progress;
    float mode;
    float opacity;
    float swapReflection;
    float swapPerspective;
    float swapDepth;
    float diffuseSamples;
    float pageTransparency;
    vec4 swapBackground;
    vec4 pageColor;
    float pixelPower;
    float pixelCenterX;
    float pixelCenterY;
    float zoomStrength;
    float aspect;
    float width;
    float height;
    float reserved;
    float directionX;
    float directionY;
    float swipeIn;
    float switchPoint;
    vec4 fadeColor;
} s;

const float kPi = 3.14159265358979;
const float kEdge = 0.04;

bool Inside(vec2 uv)
{
    return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
}

vec4 From(vec2 uv)
{
    return Inside(uv) ? texture(fromTexture, uv) : vec4(0.0);
}

vec4 To(vec2 uv)
{
    return Inside(uv) ? texture(toTexture, uv) : vec4(0.0);
}

// Weight of the incoming picture where a pattern value v (0..1) is passed by the
// progress, with a soft edge; exactly 0 at progress 0 and 1 at progress 1.
float Reveal(float v, float p)
{
    return clamp((p * (1.0 + kEdge) - v) / kEdge, 0.0, 1.0);
}

vec2 Direction()
{
    const vec2 d = vec2(s.directionX, s.directionY);
    return dot(d, d) > 0.0 ? d : vec2(1.0, 0.0);
}

// Position along the direction, 0 where the movement starts and 1 where it ends. The
// direction's y is up, texture v runs down.
float AlongDirection(vec2 uv)
{
    const vec2 d = Direction() * vec2(1.0, -1.0);
    return clamp(0.5 + dot(uv - 0.5, d) / (abs(d.x) + abs(d.y)), 0.0, 1.0);
}

float Hash(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float Luma(vec3 rgb)
{
    return dot(rgb, vec3(0.2126, 0.7152, 0.0722));
}

vec4 Swap(vec2 uv, float p)
{
    // The front picture swings aside and back, smaller with the perspective and the
    // depth; its reflection lies below it on the background.
    const float swing = sin(kPi * p);
    const float scale = 1.0 - swing * (0.25 * s.swapPerspective + 0.05 * (s.swapDepth - 1.0));
    const vec2 offset = Direction() * vec2(1.0, -1.0) * swing * 0.5;
    const vec2 local = (uv - 0.5 - offset) / max(scale, 0.05) + 0.5;
    const bool front = p < 0.5;
    if (Inside(local))
    {
        return front ? From(local) : To(local);
    }
    const vec2 mirrored = vec2(local.x, 2.0 - local.y);
    if (local.y > 1.0 && Inside(mirrored))
    {
        const vec4 picture = front ? From(mirrored) : To(mirrored);
        const float fade = s.swapReflection * (1.0 - (local.y - 1.0));
        return mix(s.swapBackground, picture, clamp(fade, 0.0, 1.0));
    }
    return s.swapBackground;
}

vec4 Doors(vec2 uv, float p)
{
    const float left = uv.x + 0.5 * p;
    const float right = uv.x - 0.5 * p;
    if (uv.x < 0.5 && left < 0.5)
    {
        return From(vec2(left, uv.y));
    }
    if (uv.x >= 0.5 && right >= 0.5)
    {
        return From(vec2(right, uv.y));
    }
    const float scale = 0.8 + 0.2 * p;
    return To((uv - 0.5) / scale + 0.5);
}

vec4 PagePeel(vec2 uv, float p)
{
    const float band = 0.1;
    const float fold = 1.0 + band - p * (1.0 + 2.0 * band);
    const float d = AlongDirection(uv);
    if (d >= fold)
    {
        return To(uv);
    }
    if (d >= fold - band)
    {
        // The page's back, seen through by its transparency.
        return mix(s.pageColor, From(uv), clamp(s.pageTransparency, 0.0, 1.0));
    }
    return From(uv);
}

vec4 Pixelate(vec2 uv, float p)
{
    const vec2 size = vec2(max(s.width, 1.0), max(s.height, 1.0));
    const float cell = max(1.0, 64.0 * pow(abs(sin(kPi * p)), max(s.pixelPower, 0.5)));
    vec2 sampleUv = uv;
    if (cell > 1.0)
    {
        const vec2 center = vec2(s.pixelCenterX, s.pixelCenterY) * size;
        sampleUv = ((floor((uv * size - center) / cell) + 0.5) * cell + center) / size;
        sampleUv = clamp(sampleUv, vec2(0.0), vec2(1.0));
    }
    return p < 0.5 ? From(sampleUv) : To(sampleUv);
}

vec4 Zoom(vec2 uv, float p)
{
    const float outgoing = 1.0 + s.zoomStrength * p;
    const float incoming = 1.0 + s.zoomStrength * (1.0 - p);
    return mix(From((uv - 0.5) / outgoing + 0.5), To((uv - 0.5) / incoming + 0.5), p);
}

// The incoming picture grows from the start edge while the outgoing one shrinks
// toward the far edge, along the direction's main axis.
vec4 Squeeze(vec2 uv, float p)
{
    const vec2 d = Direction();
    const bool horizontal = abs(d.x) >= abs(d.y);
    const bool forward = horizontal ? d.x > 0.0 : d.y < 0.0;
    float c = horizontal ? uv.x : uv.y;
    c = forward ? c : 1.0 - c;
    const bool incoming = c < p;
    float local = incoming ? c / max(p, 1e-6) : (c - p) / max(1.0 - p, 1e-6);
    local = forward ? local : 1.0 - local;
    const vec2 moved = horizontal ? vec2(local, uv.y) : vec2(uv.x, local);
    return incoming ? To(moved) : From(moved);
}

vec4 Checkerboard(vec2 uv, float p)
{
    const vec2 cells = vec2(8.0, max(floor(8.0 / max(s.aspect, 0.1)), 1.0));
    const vec2 cell = floor(uv * cells);
    const float parity = mod(cell.x + cell.y, 2.0);
    const float local = clamp((p - parity * 0.5) * 2.0, 0.0, 1.0);
    return mix(From(uv), To(uv), Reveal(fract(uv.x * cells.x), local));
}

vec4 Ripple(vec2 uv, float p)
{
    const vec2 fromCenter = (uv - 0.5) * vec2(s.aspect, 1.0);
    const float distance = length(fromCenter);
    const vec2 outward = distance > 0.0 ? fromCenter / distance : vec2(0.0);
    const vec2 moved = clamp(uv + outward * 0.03 * sin(kPi * p) * sin(distance * 40.0 - p * 20.0), 0.0, 1.0);
    return mix(From(moved), To(moved), p);
}

vec4 Slices(vec2 uv, float p)
{
    const float slice = floor(uv.y * 12.0);
    // Slices moved past an edge repeat the picture's edge.
    const vec2 moved = clamp(uv + vec2((Hash(vec2(slice, 7.0)) - 0.5) * 0.3 * sin(kPi * p), 0.0), 0.0, 1.0);
    return p < 0.5 ? From(moved) : To(moved);
}

vec4 Slide(vec2 uv, float p)
{
    const vec2 d = Direction() * vec2(1.0, -1.0);
    const vec2 incoming = uv + d * (1.0 - p);
    const vec2 outgoing = uv - d * p;
    const bool swipe = s.mode > 100.5;
    if (swipe && s.swipeIn < 0.5)
    {
        // The outgoing picture moves away over the still incoming one.
        return Inside(outgoing) ? From(outgoing) : To(uv);
    }
    if (Inside(incoming))
    {
        return To(incoming);
    }
    return swipe ? From(uv) : From(outgoing);
}

vec4 FadeThroughColor(vec2 uv, float p)
{
    const float middle = clamp(s.switchPoint, 0.01, 0.99);
    const vec4 color = vec4(s.fadeColor.rgb, 1.0);
    return p < middle ? mix(From(uv), color, p / middle) : mix(color, To(uv), (p - middle) / (1.0 - middle));
}

void main()
{
    const vec2 uv = inTexCoord;
    const float p = clamp(s.progress, 0.0, 1.0);
    const int mode = int(s.mode + 0.5);
    vec4 color;
    switch (mode)
    {
    case 1:
        color = Swap(uv, p);
        break;
    case 2:
        color = Doors(uv, p);
        break;
    case 4: {
        const float cells = clamp(s.diffuseSamples, 2.0, 100.0);
        const vec2 cell = floor(uv * vec2(cells, max(floor(cells / max(s.aspect, 0.1)), 1.0)));
        color = Hash(cell) < p ? To(uv) : From(uv);
        break;
    }
    case 5:
        color = PagePeel(uv, p);
        break;
    case 6:
        color = Pixelate(uv, p);
        break;
    case 7:
        color = Zoom(uv, p);
        break;
    case 8:
        color = mix(From(uv), To(uv), Reveal(AlongDirection(uv), p));
        break;
    case 9: {
        const float radius = length((uv - 0.5) * vec2(s.aspect, 1.0)) / length(vec2(0.5 * s.aspect, 0.5));
        color = mix(From(uv), To(uv), Reveal(clamp(radius, 0.0, 1.0), p));
        break;
    }
    case 10: {
        const float turn = fract(atan(uv.x - 0.5, 0.5 - uv.y) / (2.0 * kPi) + 1.0);
        color = mix(From(uv), To(uv), Reveal(turn, p));
        break;
    }
    case 11:
        color = p < 0.5 ? mix(From(uv), s.swapBackground, p * 2.0) : mix(s.swapBackground, To(uv), p * 2.0 - 1.0);
        break;
    case 12:
        color = Squeeze(uv, p);
        break;
    case 13:
        color = mix(From(uv), To(uv), Reveal(fract(AlongDirection(uv) * 8.0), p));
        break;
    case 14:
        color = Checkerboard(uv, p);
        break;
    case 15:
        color = Ripple(uv, p);
        break;
    case 16: {
        const vec4 outgoing = From(uv);
        color = mix(outgoing, To(uv), Reveal(clamp(Luma(outgoing.rgb), 0.0, 1.0), p));
        break;
    }
    case 17:
        color = Slices(uv, p);
        break;
    case 100:
    case 101:
        color = Slide(uv, p);
        break;
    case 102:
        color = FadeThroughColor(uv, p);
        break;
    default:
        color = mix(From(uv), To(uv), p);
        break;
    }
    outColor = vec4(color.rgb, color.a * clamp(s.opacity, 0.0, 1.0));
}
