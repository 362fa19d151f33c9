#pragma once

#include "tools/src/ImageAnnotationModel.h"
#include "tools/src/MediaToolDocuments.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The lines of the media tools journal file: its four header lines and the record
// lines of each document, every field preceded by one tab and every line ended by one
// line feed. All of it is ASCII.
namespace Orvex::Native::Tools
{

inline constexpr std::string_view MediaToolJournalSignature = "ORVEX_TOOLS_MEDIA_DOCUMENT_JOURNAL_V1";
inline constexpr std::uint32_t MediaToolJournalSchema = 10;

// The signature, "schema=10", "nextDocumentSequence=" and "nextJobId=" lines.
std::string FormatMediaToolJournalHeader(std::uint64_t nextDocumentSequence, std::uint64_t nextJobId);

// Documents are written in ascending order of their ids compared as unsigned 32-bit
// code units, a proper prefix first.
bool MediaToolDocumentIdLess(std::wstring_view a, std::wstring_view b) noexcept;

// The document's D line, then its U line when its status message has a key. Throws
// std::invalid_argument when a path is not valid UTF-8, as the path conversion does.
void AppendMediaToolDocumentLines(std::string& out, const MediaToolDocumentSnapshot& document);

// An image annotation document's effects in list order, each E line followed by one
// P line per property, then one L line per layer, bottom layer first. Throws
// std::invalid_argument for an image path that is not valid UTF-8 and leaves `out`
// as it was then.
void AppendImageAnnotationLines(std::string& out, std::wstring_view documentId,
                                const std::vector<Media::ImageAnnotationEffect>& effects,
                                const std::vector<Media::ImageAnnotationLayer>& layers);

// Writes `content` to the journal path's text with ".tmp" appended, creating missing
// folders, and then replaces the journal with it atomically. A failed write leaves the
// previous journal whole; a failed replace removes the temporary file.
ToolStatus WriteMediaToolJournalFile(const std::filesystem::path& journalPath, std::string_view content);

} // namespace Orvex::Native::Tools
