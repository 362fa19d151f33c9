// The members every designer block holds in this order: reflection, crop (uv), clip
// (target pixels) and mask. Included inside the blocks.
    float reflectionClipRatio;
    float reflectionFade;
    float cropUvMinX;
    float cropUvMinY;
    float cropUvMaxX;
    float cropUvMaxY;
    float clipEnabled;
    float clipLeft;
    float clipTop;
    float clipRight;
    float clipBottom;
    float maskEnabled;
    float maskOpacity;
    float maskInvert;
