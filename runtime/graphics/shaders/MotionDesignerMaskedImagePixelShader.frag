#version 450
#extension GL_EXT_scalar_block_layout : require
#extension GL_GOOGLE_include_directive : require
// Designer pictures through the shape mask in texture 1.
#define MASKED 1
#include "MotionDesignerImage.glsl"
