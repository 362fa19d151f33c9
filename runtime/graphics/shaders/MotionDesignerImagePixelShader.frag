#version 450
#extension GL_EXT_scalar_block_layout : require
#extension GL_GOOGLE_include_directive : require
// Designer pictures.
#include "MotionDesignerImage.glsl"
