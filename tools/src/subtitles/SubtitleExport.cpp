// Subtitle files written from a document: SRT, WebVTT, TTML, plain text and a JSON
// transcript with every cue's editing record. The file is rendered whole from a copy
// of the document, so the store stays unlocked while it is written.

#include "tools/src/subtitles/SubtitleDocumentStore.h"

#include "tools/src/subtitles/SubtitleText.h"

#include "foundation/core/Timestamps.h"
#include "foundation/json/Json.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <fstream>
#include <system_error>

namespace Orvex::Native::Tools::Media
{

namespace
{

// Cue texts come from strict decoders, so a character that is not a scalar value can
// only come from a caller inside the library; it is written as U+FFFD rather than
// dropping the cue or the file.
void AppendUtf8(std::wstring_view text, std::string& out)
{
    for (const wchar_t c : text)
    {
        // Each wchar_t is passed on as one whole code point; surrogate pairs are not joined.
        if (!Core::Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(c), out))
        {
            (void)Core::Text::Detail::AppendUtf8Scalar(0xFFFD, out);
        }
    }
}

// Writes the last two digits, zero-padded: 7 gives "07". Higher digits are dropped, so callers
// reduce the value first.
void AppendTwoDigits(std::uint64_t value, std::wstring& out)
{
    out.push_back(static_cast<wchar_t>(L'0' + value / 10 % 10));
    out.push_back(static_cast<wchar_t>(L'0' + value % 10));
}

// The value must be below 1000, since a larger one would push the first character past '9'. 45
// gives "045".
void AppendMilliseconds(std::uint64_t value, std::wstring& out)
{
    out.push_back(static_cast<wchar_t>(L'0' + value / 100));
    AppendTwoDigits(value % 100, out);
}

// Seconds with exactly three decimals: 1500 gives "1.500".
std::string FormatSeconds(std::uint64_t milliseconds)
{
    std::wstring fraction;
    // Whole-number arithmetic keeps the three decimals exact and free of any locale's decimal
    // sign: 61005 gives "61" and "005".
    AppendMilliseconds(milliseconds % 1000, fraction);
    std::string out = std::to_string(milliseconds / 1000) + ".";
    AppendUtf8(fraction, out);
    return out;
}

// Adds the surrounding quotes itself. The text becomes UTF-8 first because the escaping works on
// the encoded string.
std::string JsonString(std::wstring_view text)
{
    std::string utf8;
    AppendUtf8(text, utf8);
    return "\"" + Core::Security::EscapeJsonString(utf8) + "\"";
}

// Each character is escaped once and on its own, so text that already reads "&amp;" becomes
// "&amp;amp;" and an XML reader gets back exactly what the cue held.
void AppendTtmlEscaped(std::wstring_view text, std::string& out)
{
    for (const wchar_t c : text)
    {
        switch (c)
        {
        case L'&':
            out += "&amp;";
            break;
        case L'<':
            out += "&lt;";
            break;
        case L'>':
            out += "&gt;";
            break;
        case L'"':
            out += "&quot;";
            break;
        default:
            AppendUtf8(std::wstring_view(&c, 1), out);
        }
    }
}

// Shared by SRT, which needs the comma before the milliseconds, and WebVTT, which needs the dot.
void AppendTimeRange(const SubtitleCueSnapshot& cue, bool comma, std::string& out)
{
    AppendUtf8(FormatSubtitleTimestamp(cue.startMilliseconds, comma), out);
    out += " --> ";
    AppendUtf8(FormatSubtitleTimestamp(cue.endMilliseconds, comma), out);
    out += "\n";
}

std::string RenderSrt(const std::vector<SubtitleCueSnapshot>& cues)
{
    std::string out;
    std::uint64_t number = 0;
    for (const SubtitleCueSnapshot& cue : cues)
    {
        if (!cue.included)
        {
            continue;
        }
        // Counts written cues only, so the numbers run without gaps: if cue 2 of 3 is excluded,
        // cue 3 is written as number 2. They therefore need not match the numbers in the cue ids.
        out += std::to_string(++number) + "\n";
        AppendTimeRange(cue, true, out);
        AppendUtf8(cue.text, out);
        // The first feed ends the text and the second makes the blank line that closes the cue. A
        // blank line inside the text would close it early, but import and edits leave none there.
        out += "\n\n";
    }
    return out;
}

std::string RenderWebVtt(const std::vector<SubtitleCueSnapshot>& cues)
{
    // The format requires this signature at the start and a blank line after it; it is written
    // even when no cue is included.
    std::string out = "WEBVTT\n\n";
    for (const SubtitleCueSnapshot& cue : cues)
    {
        if (cue.included)
        {
            AppendTimeRange(cue, false, out);
            AppendUtf8(cue.text, out);
            out += "\n\n";
        }
    }
    return out;
}

std::string RenderTtml(const std::vector<SubtitleCueSnapshot>& cues)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>\n";
    for (const SubtitleCueSnapshot& cue : cues)
    {
        if (!cue.included)
        {
            continue;
        }
        // The times consist of digits, colons and a dot, so only the cue text needs escaping.
        out += "<p begin=\"";
        AppendUtf8(FormatSubtitleTimestamp(cue.startMilliseconds, false), out);
        out += "\" end=\"";
        AppendUtf8(FormatSubtitleTimestamp(cue.endMilliseconds, false), out);
        out += "\">";
        AppendTtmlEscaped(cue.text, out);
        out += "</p>\n";
    }
    out += "</div></body></tt>\n";
    return out;
}

// Times are not written. If the file is imported again, its lines get the parser's fixed
// two-second slots, and a cue of two lines comes back as two cues.
std::string RenderPlainText(const std::vector<SubtitleCueSnapshot>& cues)
{
    std::string out;
    for (const SubtitleCueSnapshot& cue : cues)
    {
        if (cue.included)
        {
            AppendUtf8(cue.text, out);
            out += "\n";
        }
    }
    return out;
}

// Unlike the other formats this one also lists excluded cues, marked by "included", so the
// transcript shows what was cut as well as what was kept.
std::string RenderJsonTranscript(const SubtitleDocumentStore::SubtitleDocumentRecord& record,
                                 std::wstring_view generatedUtc)
{
    auto flag = [](bool value) { return value ? std::string("true") : std::string("false"); };
    std::string out = "{\n";
    out += "  \"sourceVideo\": " + JsonString(Core::Paths::ToWideText(record.snapshot.sourceVideo)) + ",\n";
    out += "  \"generatedUtc\": " + JsonString(generatedUtc) + ",\n";
    out += "  \"segments\": [\n";
    for (std::size_t index = 0; index < record.cues.size(); ++index)
    {
        const SubtitleCueSnapshot& cue = record.cues[index];
        std::string removed = "[";
        for (std::size_t word = 0; word < cue.removedWords.size(); ++word)
        {
            // The separator goes before every word but the first; no words give "[]".
            removed += (word == 0 ? "" : ", ") + JsonString(cue.removedWords[word]);
        }
        removed += "]";
        // For people to read, in the SRT style; the seconds above it in each segment are plain
        // JSON numbers for programs.
        const std::wstring timePoint = FormatSubtitleTimestamp(cue.startMilliseconds, true) + L" - " +
                                       FormatSubtitleTimestamp(cue.endMilliseconds, true);
        out += "    {\n";
        out += "      \"startSeconds\": " + FormatSeconds(cue.startMilliseconds) + ",\n";
        out += "      \"endSeconds\": " + FormatSeconds(cue.endMilliseconds) + ",\n";
        out += "      \"timePoint\": " + JsonString(timePoint) + ",\n";
        out += "      \"included\": " + flag(cue.included) + ",\n";
        out += "      \"edited\": " + flag(cue.edited) + ",\n";
        out += "      \"originalText\": " + JsonString(cue.originalText) + ",\n";
        out += "      \"editedText\": " + JsonString(cue.text) + ",\n";
        out += "      \"removedWords\": " + removed + ",\n";
        out += "      \"role\": " + JsonString(cue.role) + ",\n";
        out += "      \"text\": " + JsonString(cue.text) + "\n";
        // JSON allows no comma after the last element. With no cues the loop writes nothing and
        // the array stays valid.
        out += index + 1 < record.cues.size() ? "    },\n" : "    }\n";
    }
    out += "  ]\n";
    out += "}\n";
    return out;
}

ToolStatus Refuse(ToolStatusCode code, std::wstring_view key)
{
    return MakeLocalizedToolStatus(code, key);
}

// The enum can hold any 32-bit number. A new format needs this bound raised and a case in
// RenderSubtitleText, which returns an empty string for values it does not know.
bool IsKnownFormat(SubtitleExportFormat format) noexcept
{
    const auto value = static_cast<std::uint32_t>(format);
    return value >= 1 && value <= 6;
}

} // namespace

// 3723004 gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 004. Hours are not wrapped
// at a day or at 99, so 360000000 gives "100:00:00" before the fraction. TryParseSubtitleTimestamp
// reads both styles back.
std::wstring FormatSubtitleTimestamp(std::uint64_t milliseconds, bool comma)
{
    const std::uint64_t hours = milliseconds / 3600000;
    std::wstring out = hours < 10 ? L"0" + std::to_wstring(hours) : std::to_wstring(hours);
    out.push_back(L':');
    AppendTwoDigits(milliseconds / 60000 % 60, out);
    out.push_back(L':');
    AppendTwoDigits(milliseconds / 1000 % 60, out);
    out.push_back(comma ? L',' : L'.');
    AppendMilliseconds(milliseconds % 1000, out);
    return out;
}

std::string RenderSubtitleText(SubtitleExportFormat format, const SubtitleDocumentStore::SubtitleDocumentRecord& record,
                               std::wstring_view generatedUtc)
{
    switch (format)
    {
    case SubtitleExportFormat::Srt:
        return RenderSrt(record.cues);
    case SubtitleExportFormat::WebVtt:
        return RenderWebVtt(record.cues);
    case SubtitleExportFormat::Ttml:
    // Both TTML values produce the same bytes.
    case SubtitleExportFormat::TtmlAlternate:
        return RenderTtml(record.cues);
    case SubtitleExportFormat::PlainText:
        return RenderPlainText(record.cues);
    case SubtitleExportFormat::JsonTranscript:
        return RenderJsonTranscript(record, generatedUtc);
    }
    return {};
}

ToolStatus SubtitleDocumentStore::WriteSubtitleText(const std::filesystem::path& output, SubtitleExportFormat format,
                                                    const SubtitleDocumentRecord& record)
{
    // A bare file name has no parent, and then there is no folder to create.
    const std::filesystem::path folder = output.parent_path();
    if (!folder.empty())
    {
        std::error_code error;
        // A folder that already exists is not an error here.
        std::filesystem::create_directories(folder, error);
        if (error)
        {
            return Refuse(ToolStatusCode::Failed, L"native.a04948c6029644b5");
        }
    }
    // Rendered before the file is opened, because opening truncates it; if rendering throws, an
    // existing file is still whole.
    const std::string bytes = RenderSubtitleText(format, record, Core::UtcTimestampNow());
    // Binary mode keeps the line feeds as rendered on every platform.
    std::ofstream stream(output, std::ios::binary | std::ios::trunc);
    if (!stream)
    {
        return Refuse(ToolStatusCode::Failed, L"native.5b04b7f25315ec67");
    }
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Small writes may sit in the stream's buffer; without the flush a full disk would show up
    // only in the destructor, where the error is lost.
    stream.flush();
    if (!stream)
    {
        return Refuse(ToolStatusCode::Failed, L"native.2d9bd13205b20c07");
    }
    return MakeToolStatus(ToolStatusCode::Ok, {});
}

ToolStatus SubtitleDocumentStore::ExportDocument(const std::wstring& documentId, const std::filesystem::path& output,
                                                 SubtitleExportFormat format, SubtitleDocumentSnapshot& out)
{
    if (SubtitleText::IsBlank(std::wstring_view(documentId)) || SubtitleText::IsBlank(output))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.90809b52866ad542");
    }
    if (!IsKnownFormat(format))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.af3b4b8825d29158");
    }
    // Holds the document as it was at this moment. Edits made while the file is being written do
    // not reach the file.
    SubtitleDocumentRecord copy;
    {
        std::lock_guard lock(mutex_);
        const auto found = documents_.find(documentId);
        if (found == documents_.end())
        {
            return Refuse(ToolStatusCode::NotFound, L"native.SubtitleDocumentStore.1e176b9dfedb");
        }
        copy = found->second;
    }
    ToolStatus status = WriteSubtitleText(output, format, copy);
    // Locked again only to record the outcome. The document is looked up afresh, since an import
    // in between may have rehashed the map and invalidated the earlier iterator.
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(documentId);
    if (found != documents_.end())
    {
        // Only the message changes here. Counts and duration were refreshed by whichever edit came
        // last, so `out` may already reflect edits that the file lacks.
        SubtitleDocumentSnapshot& snapshot = found->second.snapshot;
        if (ToolStatusSucceeded(status))
        {
            snapshot.statusMessage = L"Subtitle document exported.";
            snapshot.statusMessageKey = L"native.c2b6929bbce9347c";
        }
        else
        {
            // A failed write shows up in the document's own status too, not just in the returned
            // one. Requests refused before the write leave both the document and `out` untouched.
            snapshot.statusMessage = status.message;
            snapshot.statusMessageKey = status.messageKey;
        }
        out = snapshot;
    }
    return status;
}

} // namespace Orvex::Native::Tools::Media
