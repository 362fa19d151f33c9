#version 450
#extension GL_EXT_scalar_block_layout : require
// A browser transition with its track matte: the browser frame (texture 2) carries its
// picture and a matte, laid out by the matte layout (0 the whole frame is picture and
// its luma the matte, 1 picture left and matte right, 2 picture top and matte bottom).
// The matte joins the outgoing (texture 0) and incoming (texture 1) pictures; without
// a matte the transition point picks one. The picture is drawn over the result.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D fromTexture;
layout(binding = 1) uniform sampler2D toTexture;
layout(binding = 2) uniform sampler2D browserTexture;
layout(binding = 4, scalar) uniform BrowserTransition
{
    float trackMatteEnabled;
    float matteLayout;
    float invertMatte;
    float transitionPointReached;
    float framePremultiplied;
    float opacity;
    float reserved[2];
} b;

float Luma(vec3 rgb)
{
    return dot(rgb, vec3(0.2126, 0.7152, 0.0722));
}

void main()
{
    const int arrangement = int(b.matteLayout + 0.5);
    vec2 pictureUv = inTexCoord;
    vec2 matteUv = inTexCoord;
    if (arrangement == 1)
    {
        pictureUv.x = inTexCoord.x * 0.5;
        matteUv.x = 0.5 + inTexCoord.x * 0.5;
    }
    else if (arrangement == 2)
    {
        pictureUv.y = inTexCoord.y * 0.5;
        matteUv.y = 0.5 + inTexCoord.y * 0.5;
    }
    float w = b.transitionPointReached > 0.5 ? 1.0 : 0.0;
    if (b.trackMatteEnabled > 0.5)
    {
        w = clamp(Luma(texture(browserTexture, matteUv).rgb), 0.0, 1.0);
        if (b.invertMatte > 0.5)
        {
            w = 1.0 - w;
        }
    }
    const vec4 scene = mix(texture(fromTexture, inTexCoord), texture(toTexture, inTexCoord), w);
    vec4 picture = texture(browserTexture, pictureUv);
    if (arrangement == 0 && b.trackMatteEnabled > 0.5)
    {
        picture = vec4(0.0);
    }
    const vec3 premultiplied = b.framePremultiplied > 0.5 ? picture.rgb : picture.rgb * picture.a;
    const float alpha = picture.a + scene.a * (1.0 - picture.a);
    const vec3 rgb = premultiplied + scene.rgb * scene.a * (1.0 - picture.a);
    outColor = vec4(alpha > 0.0 ? rgb / alpha : vec3(0.0), alpha * clamp(b.opacity, 0.0, 1.0));
}
