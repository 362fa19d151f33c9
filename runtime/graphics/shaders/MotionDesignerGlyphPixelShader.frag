#version 450
#extension GL_EXT_scalar_block_layout : require
#extension GL_GOOGLE_include_directive : require
// Designer text, strokes and bitmap glyphs.
#define GLYPH 1
#include "MotionDesignerText.glsl"
