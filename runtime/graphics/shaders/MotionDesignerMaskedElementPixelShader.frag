#version 450
#extension GL_EXT_scalar_block_layout : require
#extension GL_GOOGLE_include_directive : require
// Designer element fills, borders and effects through the shape mask in texture 0.
#define MASKED 1
#include "MotionDesignerElement.glsl"
