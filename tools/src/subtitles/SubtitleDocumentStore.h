#pragma once

#include "tools/plan/ToolStatus.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The subtitle documents of one tools session, in memory only: imported from SRT,
// WebVTT or plain text files, edited cue by cue or as a whole transcript, and written
// out in six formats. Every operation hands out copies; nothing returned refers into
// the store. Files are read, parsed and written without the store's lock.
namespace Orvex::Native::Tools::Media
{

struct SubtitleCueSnapshot
{
    std::wstring id;
    std::uint64_t startMilliseconds = 0;
    std::uint64_t endMilliseconds = 0;
    // Lines separated by a single line feed.
    std::wstring text;
    // The text as imported; edits never change it.
    std::wstring originalText;
    // The words edits took out of the text, in the order they were taken.
    std::vector<std::wstring> removedWords;
    std::wstring role = L"Normal";
    bool included = true;
    bool edited = false;
};

struct SubtitleDocumentSnapshot
{
    std::wstring id;
    std::wstring displayName;
    std::filesystem::path sourceVideo;
    std::uint32_t cueCount = 0;
    std::uint32_t includedCueCount = 0;
    std::uint64_t durationMilliseconds = 0;
    std::wstring statusMessage;
    std::wstring statusMessageKey;
};

struct SubtitleCueMutation
{
    std::wstring documentId;
    std::wstring cueId;
    std::uint64_t startMilliseconds = 0;
    std::uint64_t endMilliseconds = 0;
    std::wstring text;
    bool included = true;
};

enum class SubtitleTextEditOperation : std::uint32_t
{
    RemoveFillerWords = 1,
    RemoveCueFillerWords = 2,
    CleanSpacing = 3,
    RestoreOriginal = 4,
    MarkImportant = 5,
    RemoveRange = 6,
};

struct SubtitleTextEditRequest
{
    std::wstring documentId;
    // Blank only for a filler removal over the whole document.
    std::wstring cueId;
    SubtitleTextEditOperation operation = SubtitleTextEditOperation::RemoveFillerWords;
    std::uint32_t rangeStart = 0;
    std::uint32_t rangeLength = 0;
};

struct SubtitleTextEditResult
{
    std::uint32_t changedCount = 0;
    SubtitleCueSnapshot cue;
    bool hasCue = false;
};

enum class SubtitleExportFormat : std::uint32_t
{
    Srt = 1,
    WebVtt = 2,
    Ttml = 3,
    TtmlAlternate = 4,
    PlainText = 5,
    JsonTranscript = 6,
};

class SubtitleDocumentStore
{
public:
    struct SubtitleDocumentRecord
    {
        SubtitleDocumentSnapshot snapshot;
        // In file order; edits never reorder, add or remove single cues.
        std::vector<SubtitleCueSnapshot> cues;
    };

    SubtitleDocumentStore();
    SubtitleDocumentStore(const SubtitleDocumentStore&) = delete;
    SubtitleDocumentStore& operator=(const SubtitleDocumentStore&) = delete;

    ToolStatus ImportDocument(const std::filesystem::path& subtitleFile, const std::filesystem::path& sourceVideo,
                              SubtitleDocumentSnapshot& out);
    // By id as text, so document 10 lists before document 2.
    std::vector<SubtitleDocumentSnapshot> SnapshotDocuments() const;
    // Empty when no document has the id.
    std::vector<SubtitleCueSnapshot> SnapshotCues(const std::wstring& documentId) const;

    ToolStatus ClearDocument(const std::wstring& documentId);
    ToolStatus UpdateCue(const SubtitleCueMutation& mutation, SubtitleCueSnapshot& out);
    ToolStatus ApplyTextEdit(const SubtitleTextEditRequest& request, SubtitleTextEditResult& result);

    // `out` receives the document after the export, also after a failed write.
    ToolStatus ExportDocument(const std::wstring& documentId, const std::filesystem::path& output,
                              SubtitleExportFormat format, SubtitleDocumentSnapshot& out);

    static ToolStatus ReadTextFile(const std::filesystem::path& file, std::wstring& text);
    // Appends the cues of the text; on failure `cues` holds none of the text's cues.
    static ToolStatus ParseSubtitleText(const std::wstring& text, std::vector<SubtitleCueSnapshot>& cues);
    static SubtitleDocumentSnapshot BuildSnapshot(const SubtitleDocumentRecord& record);
    static std::wstring CueId(std::uint64_t number);
    static ToolStatus WriteSubtitleText(const std::filesystem::path& output, SubtitleExportFormat format,
                                        const SubtitleDocumentRecord& record);

private:
    std::wstring NextDocumentIdLocked();

    mutable std::mutex mutex_;
    std::unordered_map<std::wstring, SubtitleDocumentRecord> documents_;
    std::uint64_t nextDocumentNumber_ = 1;
};

// The file's content in one format, as UTF-8 without a byte-order mark; the JSON
// transcript is stamped with `generatedUtc`.
std::string RenderSubtitleText(SubtitleExportFormat format, const SubtitleDocumentStore::SubtitleDocumentRecord& record,
                               std::wstring_view generatedUtc);

// "01:02:03,004" with `comma`, else "01:02:03.004"; hours take more digits when needed.
std::wstring FormatSubtitleTimestamp(std::uint64_t milliseconds, bool comma);

// Reads "h:m:s.f" or "h:m:s,f": f counts milliseconds, no field has a range, the hours
// are required, and whatever follows f is ignored. On failure `milliseconds` is kept.
bool TryParseSubtitleTimestamp(std::wstring_view text, std::uint64_t& milliseconds);

} // namespace Orvex::Native::Tools::Media
