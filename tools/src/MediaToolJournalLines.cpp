/*
 * Turns the store's documents into the text of the journal and puts that text on disk. The store
 * begins with the header, appends the record lines of its documents to the same string and hands
 * the whole to the file writer. A small builder class forms one record through chained calls and
 * ends the line in its destructor. The order of the fields is the format itself: the loader reads
 * them by position, so both sides must change together.
 */
#include "tools/src/MediaToolJournalLines.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "tools/src/MediaToolJournalCodecs.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <fstream>
#include <system_error>

namespace Orvex::Native::Tools
{

namespace
{

void AppendUnsigned(std::string& out, std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    out.append(digits, end);
}

// Builds one record: the type letter on construction, a tab before each field and the line feed on
// destruction. A temporary ends its line at the semicolon, a named object at the end of its scope.
// Copying is barred because a copy would write a second line feed. The string must outlive the
// object.
class Line
{
public:
    Line(std::string& out, char type) : out_(out) { out_.push_back(type); }
    ~Line() { out_.push_back('\n'); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // The hexadecimal form keeps a tab or line feed inside the text from splitting the record.
    Line& Text(std::wstring_view text)
    {
        out_.push_back('\t');
        out_ += HexEncodeUtf8(text);
        return *this;
    }
    Line& Path(const std::filesystem::path& path) { return Text(Core::Paths::ToWideText(path)); }
    Line& Number(std::uint64_t value)
    {
        out_.push_back('\t');
        AppendUnsigned(out_, value);
        return *this;
    }
    Line& Real(double value)
    {
        out_.push_back('\t');
        out_ += DoubleText(value);
        return *this;
    }
    Line& Flag(bool value)
    {
        out_.push_back('\t');
        out_.push_back(value ? '1' : '0');
        return *this;
    }

private:
    std::string& out_;
};

} // namespace

std::string FormatMediaToolJournalHeader(std::uint64_t nextDocumentSequence, std::uint64_t nextJobId)
{
    std::string out(MediaToolJournalSignature);
    out += "\nschema=";
    // The loader wants this line next after the signature and compares it with the literal
    // "schema=10", so raising the constant alone would make it refuse what is written here.
    AppendUnsigned(out, MediaToolJournalSchema);
    out += "\nnextDocumentSequence=";
    AppendUnsigned(out, nextDocumentSequence);
    out += "\nnextJobId=";
    AppendUnsigned(out, nextJobId);
    out.push_back('\n');
    return out;
}

bool MediaToolDocumentIdLess(std::wstring_view a, std::wstring_view b) noexcept
{
    // wchar_t is signed here: compare the code units as unsigned values.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](wchar_t x, wchar_t y)
                                        { return static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(y); });
}

void AppendMediaToolDocumentLines(std::string& out, const MediaToolDocumentSnapshot& d)
{
    // Built aside so that a path that cannot be written leaves `out` as it was.
    std::string lines;
    {
        // This object has a block of its own so that its line feed is written before the U line
        // begins. The letter and its 46 fields make the 47 parts the loader asks for.
        Line line(lines, 'D');
        line.Text(d.Id)
            .Text(d.Name)
            .Number(static_cast<std::uint32_t>(d.Kind))
            .Number(static_cast<std::uint32_t>(d.State));
        line.Path(d.InputPath).Path(d.OutputPath).Path(d.SubtitlePath).Text(d.OutputFormat).Text(d.AspectRatio);
        line.Number(d.ScaleWidth).Number(d.ScaleHeight).Number(d.FrameRateNumerator).Number(d.FrameRateDenominator);
        line.Number(d.VideoCodec).Number(d.AudioCodec).Number(d.EncodingPreset).Number(d.Acceleration);
        line.Number(d.VideoBitrateKbps)
            .Number(d.Quality)
            .Number(d.AudioBitrateKbps)
            .Number(d.AudioSampleRate)
            .Number(d.AudioChannels);
        line.Number(d.TrimStartMs)
            .Number(d.TrimEndMs)
            .Number(d.CropX)
            .Number(d.CropY)
            .Number(d.CropWidth)
            .Number(d.CropHeight);
        line.Number(d.RotationDegrees)
            .Number(d.SequenceStartNumber)
            .Number(d.ImageStartMs)
            .Number(d.SequenceDurationMs);
        line.Flag(d.Overwrite).Flag(d.IncludeAudio).Flag(d.FastStart).Flag(d.Deinterlace).Flag(d.StreamCopy);
        line.Flag(d.CopySubtitles).Flag(d.NormalizeAudio).Flag(d.ExtractSingleFrame);
        line.Number(d.FrameExtractionTimeMs).Number(d.JobId).Number(d.ProgressPercent);
        // The conversion preset closes the line, apart from the encoding preset. The source
        // duration and the processed and elapsed times are not written; the loader probes the
        // input again for the duration.
        line.Text(d.StatusMessage).Text(d.StatusDetail).Number(d.ConversionPreset);
    }
    if (!d.StatusMessageKey.empty())
    {
        Line(lines, 'U').Text(d.Id).Text(d.StatusMessageKey);
    }
    out += lines;
}

ToolStatus WriteMediaToolJournalFile(const std::filesystem::path& journalPath, std::string_view content)
{
    namespace fs = std::filesystem;
    try
    {
        fs::path temporary = journalPath;
        // Appends to the file name itself, so the temporary file lies in the journal's own folder
        // and the replacement does not have to cross file systems.
        temporary += ".tmp";
        if (journalPath.has_parent_path())
        {
            fs::create_directories(journalPath.parent_path());
        }
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.is_open())
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.956855dff51d99eb");
        }
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Buffered bytes are handed to the system here, so the test below also sees a write that
        // fails late, for example on a full disk.
        file.flush();
        if (!file)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.MediaToolDocumentStore.ebb0d186beb7");
        }
        // Closed first, so that the file put in the journal's place is no longer open for writing
        // here.
        file.close();
        if (!Platform::Foundation::ReplaceFileAtomically(temporary, journalPath).succeeded)
        {
            // With an error code the removal does not throw, which would end in the handler below
            // and hide the status of the failed replacement.
            std::error_code ignored;
            fs::remove(temporary, ignored);
            std::wstring detail;
            if (!Core::Text::TryUtf8ToWide(journalPath.native(), detail))
            {
                detail.clear();
            }
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.f4b003bde60bcd32", detail);
        }
        return {};
    }
    catch (const std::exception& error)
    {
        std::wstring detail;
        if (!Core::Text::TryUtf8ToWide(error.what(), detail))
        {
            detail.clear();
        }
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.d2b74243ff55d368", detail);
    }
    catch (...)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.MediaToolDocumentStore.cb4ce1675f2b");
    }
}

void AppendImageAnnotationLines(std::string& out, std::wstring_view documentId,
                                const std::vector<Media::ImageAnnotationEffect>& effects,
                                const std::vector<Media::ImageAnnotationLayer>& layers)
{
    std::string lines;
    for (const auto& effect : effects)
    {
        // This temporary ends its line before the P lines start. The loader finds a property's
        // effect by id among those already read, so the effect has to come first.
        Line(lines, 'E')
            .Text(documentId)
            .Text(effect.Id)
            .Text(effect.Name)
            .Number(static_cast<std::uint32_t>(effect.Kind))
            .Flag(effect.Enabled)
            .Number(static_cast<std::uint32_t>(effect.Properties.size()));
        for (const auto& property : effect.Properties)
        {
            Line(lines, 'P')
                .Text(documentId)
                .Text(effect.Id)
                .Text(property.Key)
                .Text(property.Label)
                .Number(static_cast<std::uint32_t>(property.Kind))
                .Real(property.Value)
                .Real(property.DefaultValue)
                .Real(property.Minimum)
                .Real(property.Maximum)
                .Real(property.Step)
                .Number(property.ColorValue)
                .Number(property.DefaultColor);
        }
    }
    for (const auto& layer : layers)
    {
        const auto& item = layer.Item;
        Line line(lines, 'L');
        line.Text(documentId)
            .Text(layer.Id)
            .Text(layer.Name)
            .Flag(layer.Visible)
            .Flag(layer.Locked)
            .Real(layer.Opacity);
        line.Text(item.Id).Number(static_cast<std::uint32_t>(item.Kind)).Number(item.Color).Number(item.BorderColor);
        line.Real(item.Thickness)
            .Real(item.Opacity)
            .Real(item.StartX)
            .Real(item.StartY)
            .Real(item.EndX)
            .Real(item.EndY);
        line.Text(item.Text).Text(item.FontFamily).Real(item.FontSize).Number(item.FontWeight).Number(item.FontFlags);
        line.Real(item.Rotation).Path(std::filesystem::path(item.ImagePath));
        // The count stands before the coordinates so that the loader can check the length of the
        // line: 25 parts without points and two more per point, which makes 31 for three points.
        line.Number(static_cast<std::uint32_t>(item.Points.size()));
        for (const auto& point : item.Points)
        {
            line.Real(point.X).Real(point.Y);
        }
    }
    out += lines;
}

} // namespace Orvex::Native::Tools
