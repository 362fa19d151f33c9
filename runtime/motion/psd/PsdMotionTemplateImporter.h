#pragma once

#include "runtime/motion/psd/PsdImportRecords.h"

// Turns a layered 8-bit RGB PSD file into a motion template document with one image
// element per raster layer (its pixels written as PNG assets) and one text element
// per type layer, or refuses the file with the reason. Holds no state.
namespace Orvex::Native::Motion::Import
{

class PsdMotionTemplateImporter
{
public:
    PsdMotionTemplateImportResult Import(const PsdImportOptions& options) const;
};

} // namespace Orvex::Native::Motion::Import
