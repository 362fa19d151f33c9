#pragma once

#include "runtime/motion/psd/PsdImportRecords.h"

#include <cstdint>
#include <string>

// The building steps of the PSD importer: a ParsedPsd becomes a template document,
// every raster layer a PNG asset in the asset folder.
namespace Orvex::Native::Motion::Import
{

MotionResult BuildDocumentFromParsedPsd(const ParsedPsd& psd, const PsdImportOptions& options,
                                        MotionTemplateDocumentSnapshot& document, std::uint32_t& imageLayerCount);

MotionTemplateDocumentNodeRecord CreateContainerNode(std::wstring id, MotionTemplateDocumentNodeKind kind,
                                                     std::wstring parentId, std::wstring name, double x, double y,
                                                     double width, double height, std::uint32_t zIndex, bool visible,
                                                     double opacityPercent);

MotionTemplateDocumentNodeRecord CreateElementNode(std::wstring id, std::wstring parentId, std::wstring name,
                                                   std::wstring elementKind, const PsdLayer& layer,
                                                   std::uint32_t zIndex);

// The importer's default element properties, kept where the node's kind accepts them.
void AddDefaultElementProperties(MotionTemplateDocumentNodeRecord& node);

// The data field key of a layer: ASCII letters and digits lowered, every run of other
// characters one "_", "text" when nothing is left, then "_" and the index.
std::wstring SanitizeKey(const std::wstring& name, std::uint32_t index);

// The asset file name "<number>-<sanitized name>.png", the name cut at a character
// boundary so that the UTF-8 file name, and the temporary sibling the atomic write
// makes of it, stay within the 255 bytes of a file name.
std::string PsdAssetFileName(std::uint32_t assetNumber, const std::wstring& layerName);

} // namespace Orvex::Native::Motion::Import
