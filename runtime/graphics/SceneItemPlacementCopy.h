/*
 * Copies and compares the placement of scene items, so that edited geometry can be put back and
 * differences found. Both functions must cover the same fields: one that is only compared would
 * keep a restored item different, and one that is only copied would hide a change.
 */
#pragma once

#include "runtime/graphics/renderstate/SceneRecords.h"

// The placement of a scene item: its geometry from the position up to the bounds size,
// without its natural size.
namespace Orvex::Native::Graphics
{

// Identity and edit marks stay as they are, so callers set the marks themselves.
inline void CopyPlacement(SceneRenderItem& to, const SceneRenderItem& from)
{
    to.x = from.x;
    to.y = from.y;
    to.horizontalScale = from.horizontalScale;
    to.verticalScale = from.verticalScale;
    to.referenceWidth = from.referenceWidth;
    to.referenceHeight = from.referenceHeight;
    to.rotationDegrees = from.rotationDegrees;
    to.alignment = from.alignment;
    to.cropLeft = from.cropLeft;
    to.cropTop = from.cropTop;
    to.cropRight = from.cropRight;
    to.cropBottom = from.cropBottom;
    to.boundsType = from.boundsType;
    to.boundsAlignment = from.boundsAlignment;
    to.boundsWidth = from.boundsWidth;
    to.boundsHeight = from.boundsHeight;
}

// Exact comparison suits values that were copied rather than recalculated; even a tiny difference
// counts as a change.
inline bool SamePlacement(const SceneRenderItem& a, const SceneRenderItem& b)
{
    return a.x == b.x && a.y == b.y && a.horizontalScale == b.horizontalScale &&
           a.verticalScale == b.verticalScale && a.referenceWidth == b.referenceWidth &&
           a.referenceHeight == b.referenceHeight && a.rotationDegrees == b.rotationDegrees &&
           a.alignment == b.alignment && a.cropLeft == b.cropLeft && a.cropTop == b.cropTop &&
           a.cropRight == b.cropRight && a.cropBottom == b.cropBottom && a.boundsType == b.boundsType &&
           a.boundsAlignment == b.boundsAlignment && a.boundsWidth == b.boundsWidth &&
           a.boundsHeight == b.boundsHeight;
}

} // namespace Orvex::Native::Graphics
