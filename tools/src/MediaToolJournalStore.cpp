// The store's journal: written whole from memory after every change, read once when
// the store is made. A load checks every line before anything replaces the store's
// documents, so a damaged journal changes nothing and is left as it is.

#include "tools/src/MediaToolDocumentStore.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "tools/plan/FfmpegToolProbe.h"
#include "tools/src/MediaToolJournalCodecs.h"
#include "tools/src/MediaToolJournalLines.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace Orvex::Native::Tools
{

namespace fs = std::filesystem;

namespace
{

using DocumentRecord = MediaToolDocumentStore::DocumentRecord;
using Staged = std::map<std::wstring, DocumentRecord>;

// The result becomes the detail of a status; a message that is not valid UTF-8 gives an empty
// detail instead of a second failure.
std::wstring ExceptionText(const std::exception& error)
{
    std::wstring text;
    if (!Core::Text::TryUtf8ToWide(error.what(), text))
    {
        text.clear();
    }
    return text;
}

// A refusal of a journal line; it stops the load with its status.
struct JournalRefusal
{
    ToolStatus status;
};

// Throws a type that does not derive from std::exception, so LoadJournal's own handler passes the
// status on unchanged. Because it does not return, callers may go on as if the test had passed, as
// StagedDocument does with its iterator.
[[noreturn]] void Refuse(std::wstring_view key)
{
    throw JournalRefusal{MakeLocalizedToolStatus(ToolStatusCode::Failed, key)};
}

// The fields of one record line after its type letter, read in order.
class FieldReader
{
public:
    // Keeps a reference to the vector, whose views point into the journal's text, so both must
    // outlive the reader.
    explicit FieldReader(const std::vector<std::string_view>& fields) : fields_(fields) {}

    std::wstring Text() { return HexDecodeUtf8(Next()); }
    fs::path Path() { return Core::Paths::FromWideText(Text()); }
    std::uint32_t U32() { return ParseUInt32(Next()); }
    std::uint64_t U64() { return ParseUInt64(Next()); }
    bool Bool() { return ParseBool(Next()); }
    double Real() { return ParseDouble(Next()); }

private:
    // A call takes the next field, so callers must read in the order the line was written, one
    // statement after the other. Past the end, at() throws std::out_of_range, which LoadJournal
    // reports as a failed load.
    std::string_view Next() { return fields_.at(index_++); }

    const std::vector<std::string_view>& fields_;
    // Field 0 is the type letter.
    std::size_t index_ = 1;
};

// Keeps empty fields, because an empty text is written as nothing between two tabs: U, tab, tab,
// AB gives three fields with an empty one in the middle. The result holds at least one field, so
// front() may be called on it.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos)
        {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Searches the documents read so far, so a document's D line must come before its other lines. The
// reference stays valid while further documents are added, since std::map does not move its
// elements.
DocumentRecord& StagedDocument(Staged& staged, std::wstring_view id, std::wstring_view missingKey)
{
    const auto found = staged.find(std::wstring(id));
    if (found == staged.end())
    {
        Refuse(missingKey);
    }
    return found->second;
}

void ReadDocumentLine(const std::vector<std::string_view>& fields, Staged& staged)
{
    // The type letter and the 46 fields AppendMediaToolDocumentLines writes; another count is
    // refused before a field is decoded.
    if (fields.size() != 47)
    {
        Refuse(L"native.a238db5366cc33d0");
    }
    FieldReader in(fields);
    DocumentRecord record;
    MediaToolDocumentSnapshot& d = record.Snapshot;
    d.Id = in.Text();
    d.Name = in.Text();
    // Kind and state stay plain numbers until they are checked below, so that a value outside the
    // enumerations does not get into the snapshot.
    const std::uint32_t kind = in.U32();
    const std::uint32_t state = in.U32();
    d.InputPath = in.Path();
    d.OutputPath = in.Path();
    d.SubtitlePath = in.Path();
    d.OutputFormat = in.Text();
    d.AspectRatio = in.Text();
    d.ScaleWidth = in.U32();
    d.ScaleHeight = in.U32();
    d.FrameRateNumerator = in.U32();
    d.FrameRateDenominator = in.U32();
    d.VideoCodec = in.U32();
    d.AudioCodec = in.U32();
    d.EncodingPreset = in.U32();
    d.Acceleration = in.U32();
    d.VideoBitrateKbps = in.U32();
    d.Quality = in.U32();
    d.AudioBitrateKbps = in.U32();
    d.AudioSampleRate = in.U32();
    d.AudioChannels = in.U32();
    d.TrimStartMs = in.U64();
    d.TrimEndMs = in.U64();
    d.CropX = in.U32();
    d.CropY = in.U32();
    d.CropWidth = in.U32();
    d.CropHeight = in.U32();
    d.RotationDegrees = in.U32();
    d.SequenceStartNumber = in.U32();
    d.ImageStartMs = in.U64();
    d.SequenceDurationMs = in.U64();
    d.Overwrite = in.Bool();
    d.IncludeAudio = in.Bool();
    d.FastStart = in.Bool();
    d.Deinterlace = in.Bool();
    d.StreamCopy = in.Bool();
    d.CopySubtitles = in.Bool();
    d.NormalizeAudio = in.Bool();
    d.ExtractSingleFrame = in.Bool();
    d.FrameExtractionTimeMs = in.U64();
    d.JobId = in.U64();
    d.ProgressPercent = in.U32();
    d.StatusMessage = in.Text();
    d.StatusDetail = in.Text();
    // Last in the line, although the snapshot holds it next to the encoding preset; reading it
    // there would shift the fields that follow.
    d.ConversionPreset = in.U32();

    const bool knownKind = kind == 1 || kind == 2 || kind == 3 || kind == 5;
    // State 0 is refused although the enumeration has it, and the conversion preset must be 0 to
    // 4.
    if (IsBlank(d.Id) || !knownKind || state < 1 || state > 6 || d.ConversionPreset >= 5)
    {
        Refuse(L"native.MediaToolDocumentStore.ae6ee977eddb");
    }
    d.Kind = static_cast<MediaToolDocumentKind>(kind);
    d.State = static_cast<MediaToolDocumentState>(state);
    UpdateMediaToolDocumentFlags(d);
    // Only a U line gives the message its key: an empty message took its state's
    // text here, which is stored without one.
    d.StatusMessageKey.clear();
    // Copied because d refers into the record that is moved away next. emplace leaves an existing
    // entry alone and returns false, so a second D line with the same id is refused.
    const std::wstring id = d.Id;
    if (!staged.emplace(id, std::move(record)).second)
    {
        Refuse(L"native.e03df46ca978ddb6");
    }
}

// Faults here are thrown as std::runtime_error and not as a refusal, so the load reports them
// under its general failure key with the message as the detail.
void ReadKeyLine(const std::vector<std::string_view>& fields, Staged& staged)
{
    if (fields.size() != 3)
    {
        throw std::runtime_error("Invalid presentation metadata.");
    }
    FieldReader in(fields);
    const std::wstring id = in.Text();
    const auto found = staged.find(id);
    // A key that is already set means a second U line for the document. The test works because
    // ReadDocumentLine leaves the key empty.
    if (found == staged.end() || !found->second.Snapshot.StatusMessageKey.empty())
    {
        throw std::runtime_error("Invalid presentation metadata.");
    }
    std::wstring key = in.Text();
    // Throws for a key the catalogs do not hold.
    (void)Core::Localization::Text(L"en-US", key);
    found->second.Snapshot.StatusMessageKey = std::move(key);
}

void ReadEffectLine(const std::vector<std::string_view>& fields, Staged& staged)
{
    if (fields.size() != 7)
    {
        Refuse(L"native.c9f7aa793e03315b");
    }
    FieldReader in(fields);
    DocumentRecord& record = StagedDocument(staged, in.Text(), L"native.MediaToolDocumentStore.34fa05ad3976");
    Media::ImageAnnotationEffect effect;
    effect.Id = in.Text();
    effect.Name = in.Text();
    const std::uint32_t kind = in.U32();
    effect.Enabled = in.Bool();
    // The properties follow on their own lines; their count is not needed.
    (void)in.U32();
    if (IsBlank(effect.Id) || kind < 1 || kind > 12)
    {
        Refuse(L"native.MediaToolDocumentStore.733809b3059e");
    }
    effect.Kind = static_cast<Media::ImageAnnotationEffectKind>(kind);
    if (IsBlank(effect.Name))
    {
        // The number of effects read so far is the position this effect is about to take in the
        // list.
        effect.Name = Media::NextImageAnnotationEffectName(effect.Kind, record.Effects.size());
    }
    // The journal holds no selection, so the first effect of a document becomes the selected one.
    if (record.SelectedEffectId.empty())
    {
        record.SelectedEffectId = effect.Id;
    }
    record.Effects.push_back(std::move(effect));
}

void ReadPropertyLine(const std::vector<std::string_view>& fields, Staged& staged)
{
    // The type letter, two ids, key, label, kind, five doubles and two colors.
    if (fields.size() != 13)
    {
        Refuse(L"native.52d8f60410f29e9d");
    }
    FieldReader in(fields);
    DocumentRecord& record = StagedDocument(staged, in.Text(), L"native.MediaToolDocumentStore.a2fbf073c077");
    const std::wstring effectId = in.Text();
    // Searches the effects of this document alone, and its E line must already have been read.
    const auto effect = std::find_if(record.Effects.begin(), record.Effects.end(),
                                     [&](const Media::ImageAnnotationEffect& e) { return e.Id == effectId; });
    if (effect == record.Effects.end())
    {
        Refuse(L"native.MediaToolDocumentStore.4e0712788061");
    }
    Media::ImageAnnotationEffectProperty property;
    property.Key = in.Text();
    property.Label = in.Text();
    const std::uint32_t kind = in.U32();
    property.Value = in.Real();
    property.DefaultValue = in.Real();
    property.Minimum = in.Real();
    property.Maximum = in.Real();
    property.Step = in.Real();
    property.ColorValue = in.U32();
    property.DefaultColor = in.U32();
    // ParseDouble accepts inf and nan, so they are caught here. A NaN limit would also slip
    // through the comparison of minimum and maximum, since such comparisons are false.
    const bool finite = std::isfinite(property.Value) && std::isfinite(property.DefaultValue) &&
                        std::isfinite(property.Minimum) && std::isfinite(property.Maximum) &&
                        std::isfinite(property.Step);
    // The clamp below is undefined when the minimum lies above the maximum, so such limits are
    // refused first. A step of 0 or less is refused too.
    if (IsBlank(property.Key) || (kind != 1 && kind != 2) || !finite || property.Minimum > property.Maximum ||
        !(property.Step > 0.0))
    {
        Refuse(L"native.MediaToolDocumentStore.cf8f8ec132c4");
    }
    property.Kind = static_cast<Media::ImageAnnotationEffectPropertyKind>(kind);
    // A value outside its limits is corrected and not refused: 150 with the limits 0 and 100 loads
    // as 100.
    property.Value = std::clamp(property.Value, property.Minimum, property.Maximum);
    if (IsBlank(property.Label))
    {
        property.Label = property.Key;
    }
    effect->Properties.push_back(std::move(property));
}

void ReadLayerLine(const std::vector<std::string_view>& fields, Staged& staged)
{
    // 25 is the length of a line without points; the exact length can be checked once the point
    // count has been read.
    if (fields.size() < 25)
    {
        Refuse(L"native.8f993a47bf62ad51");
    }
    FieldReader in(fields);
    DocumentRecord& record = StagedDocument(staged, in.Text(), L"native.MediaToolDocumentStore.8a6c50a2a28d");
    Media::ImageAnnotationLayer layer;
    layer.Id = in.Text();
    layer.Name = in.Text();
    layer.Visible = in.Bool();
    layer.Locked = in.Bool();
    // Corrected like a property's value: 1.5 loads as 1 and -0.2 as 0.
    layer.Opacity = std::clamp(in.Real(), 0.0, 1.0);
    Media::ImageAnnotationItem& item = layer.Item;
    item.Id = in.Text();
    const std::uint32_t kind = in.U32();
    item.Color = in.U32();
    item.BorderColor = in.U32();
    item.Thickness = in.Real();
    item.Opacity = std::clamp(in.Real(), 0.0, 1.0);
    item.StartX = in.Real();
    item.StartY = in.Real();
    item.EndX = in.Real();
    item.EndY = in.Real();
    item.Text = in.Text();
    item.FontFamily = in.Text();
    item.FontSize = in.Real();
    item.FontWeight = in.U32();
    item.FontFlags = in.U32();
    item.Rotation = in.Real();
    item.ImagePath = Core::Paths::ToUtf8Text(in.Path());
    const std::uint32_t points = in.U32();
    // Computed in 64 bits: a count of 2147483648 doubled in 32 bits would wrap to 0 and match a
    // line without points. After this test the count is bounded by the fields really present,
    // which also bounds the memory reserved for the points below.
    if (fields.size() != 25 + 2 * static_cast<std::uint64_t>(points))
    {
        Refuse(L"native.MediaToolDocumentStore.49a773593a23");
    }
    // A number outside 1 to 5 becomes Unsupported, which the next test refuses together with blank
    // ids and invalid geometry.
    item.Kind = kind >= 1 && kind <= 5 ? static_cast<Media::ImageAnnotationKind>(kind)
                                       : Media::ImageAnnotationKind::Unsupported;
    if (IsBlank(layer.Id) || IsBlank(item.Id) || item.Kind == Media::ImageAnnotationKind::Unsupported ||
        !Media::ImageAnnotationTool::HasValidGeometry(item))
    {
        Refuse(L"native.MediaToolDocumentStore.4ff57fd2074e");
    }
    item.Points.reserve(points);
    for (std::uint32_t index = 0; index < points; ++index)
    {
        Media::ImageAnnotationPoint point;
        point.X = in.Real();
        point.Y = in.Real();
        item.Points.push_back(point);
    }
    if (IsBlank(layer.Name))
    {
        layer.Name = Media::NextImageAnnotationLayerName(item, record.Layers.size());
    }
    // Layers are written bottom first, so after a load the bottom layer is the selected one.
    if (record.SelectedLayerId.empty())
    {
        record.SelectedLayerId = layer.Id;
    }
    record.Layers.push_back(std::move(layer));
}

// Holds what was read apart from the store until the whole journal has been accepted. The counters
// keep their 1 when the journal has no line for them.
struct ParsedJournal
{
    Staged documents;
    std::uint64_t nextDocumentSequence = 1;
    std::uint64_t nextJobId = 1;
};

// Throws JournalRefusal for a line the journal may not hold, and the codecs' and the
// catalog's standard exceptions for values that cannot be read.
ParsedJournal ParseJournal(std::string_view content)
{
    ParsedJournal parsed;
    bool signatureSeen = false;
    bool versionSeen = false;
    std::size_t start = 0;
    while (start < content.size())
    {
        // The last line may lack its line feed: it then runs to the end of the content, and start
        // moves past the size, which ends the loop.
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos)
        {
            end = content.size();
        }
        std::string_view line = content.substr(start, end - start);
        start = end + 1;
        // Lines ended by carriage return and line feed read the same as those ended by a line feed
        // alone.
        if (!line.empty() && line.back() == '\r')
        {
            line.remove_suffix(1);
        }
        if (line.empty())
        {
            continue;
        }
        if (!signatureSeen)
        {
            if (line != MediaToolJournalSignature)
            {
                Refuse(L"native.db2dfe14da8816fa");
            }
            signatureSeen = true;
            continue;
        }
        if (!versionSeen)
        {
            // Compared as text and not as a number, so "schema=9" and "schema=010" are both
            // refused.
            if (line != "schema=10")
            {
                Refuse(L"native.d3be451df3fa2c94");
            }
            versionSeen = true;
            continue;
        }
        // Record lines contain tabs and their encodings hold no equals sign, so this test picks
        // out the counter lines. These may stand anywhere after the schema line, and a later one
        // replaces the value of an earlier one.
        if (line.find('=') != std::string_view::npos && line.find('\t') == std::string_view::npos)
        {
            const std::size_t equals = line.find('=');
            const std::string_view key = line.substr(0, equals);
            const std::string_view value = line.substr(equals + 1);
            if (key == "nextDocumentSequence")
            {
                parsed.nextDocumentSequence = std::max<std::uint64_t>(ParseUInt64(value), 1);
            }
            else if (key == "nextJobId")
            {
                // A stored 0 is raised to 1, because a job id of 0 in a document means that it has
                // no job.
                parsed.nextJobId = std::max<std::uint64_t>(ParseUInt64(value), 1);
            }
            else
            {
                Refuse(L"native.631514bff0c20274");
            }
            continue;
        }
        const std::vector<std::string_view> fields = SplitFields(line);
        const std::string_view type = fields.front();
        if (type == "D")
        {
            ReadDocumentLine(fields, parsed.documents);
        }
        else if (type == "U")
        {
            ReadKeyLine(fields, parsed.documents);
        }
        else if (type == "E")
        {
            ReadEffectLine(fields, parsed.documents);
        }
        else if (type == "P")
        {
            ReadPropertyLine(fields, parsed.documents);
        }
        else if (type == "L")
        {
            ReadLayerLine(fields, parsed.documents);
        }
        else
        {
            Refuse(L"native.MediaToolDocumentStore.5703983e7d31");
        }
    }
    // An empty file gets here with nothing read and is refused, instead of counting as a journal
    // without documents.
    if (!signatureSeen || !versionSeen)
    {
        Refuse(L"native.ba18ee18645ea6be");
    }
    return parsed;
}

ToolStatus ReadJournalFile(const fs::path& path, std::string& content)
{
    try
    {
        std::ifstream stream(path, std::ios::binary);
        if (!stream.is_open())
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.c8e7bea7007625eb");
        }
        // Copies the file whole. The stream is closed on return, before LoadJournal writes the
        // journal anew.
        content.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        if (stream.bad())
        {
            throw std::runtime_error("The journal could not be read to its end.");
        }
        return {};
    }
    catch (const std::exception& error)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.0b75363eddfbc7f2", ExceptionText(error));
    }
    catch (...)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.d61814f3418bf6b4");
    }
}

} // namespace

// The caller must hold mutex_, as LoadJournal does, because pointers into documents_ are used
// until the text is built. The content is complete before the file writer is called, so an
// exception while formatting, such as one for a path that is not valid UTF-8, leaves the journal
// on disk as it was.
ToolStatus MediaToolDocumentStore::PersistJournalLocked() const
{
    try
    {
        std::string content = FormatMediaToolJournalHeader(nextDocumentSequence_, nextJobId_.load());
        std::vector<const DocumentRecord*> written;
        written.reserve(documents_.size());
        for (const auto& [id, record] : documents_)
        {
            // A document marked for removal is left out, so the next load does not bring it back.
            if (!record.RemoveRequested)
            {
                written.push_back(&record);
            }
        }
        // Sorting makes the text independent of the order in which documents_ is walked.
        std::sort(written.begin(), written.end(),
                  [](const DocumentRecord* a, const DocumentRecord* b)
                  { return MediaToolDocumentIdLess(a->Snapshot.Id, b->Snapshot.Id); });
        for (const DocumentRecord* record : written)
        {
            // The D line has to come first, since the loader refuses effects and layers of a
            // document it has not read yet. Empty lists add no lines, so the document's kind needs
            // no test here.
            AppendMediaToolDocumentLines(content, record->Snapshot);
            AppendImageAnnotationLines(content, record->Snapshot.Id, record->Effects, record->Layers);
        }
        return WriteMediaToolJournalFile(journalPath_, content);
    }
    catch (const std::exception& error)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.d2b74243ff55d368", ExceptionText(error));
    }
    catch (...)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.MediaToolDocumentStore.cb4ce1675f2b");
    }
}

// A queued or running state found in the journal belongs to a job of an earlier session, so the
// document becomes Failed and loses its job id and progress. Finished and ready documents keep
// their state. The caller must hold mutex_.
void MediaToolDocumentStore::RecoverInterruptedDocumentsLocked()
{
    for (auto& [id, record] : documents_)
    {
        MediaToolDocumentSnapshot& d = record.Snapshot;
        if (IsActiveMediaToolDocumentState(d.State))
        {
            // Kept before the id is reset, for the detail below: 17 gives "Previous tools job 17
            // did not complete. Submit again to restart it."
            const std::uint64_t formerJob = d.JobId;
            d.JobId = 0;
            d.State = MediaToolDocumentState::Failed;
            d.ProgressPercent = 0;
            d.StatusMessage = L"Interrupted before Tools shutdown.";
            d.StatusMessageKey = L"native.fac1e96ef106deca";
            d.StatusDetail = formerJob != 0 ? L"Previous tools job " + std::to_wstring(formerJob) +
                                                  L" did not complete. Submit again to restart it."
                                            : L"Submit again to restart this tools operation.";
        }
        // Done after the change of state, so that a document just set to Failed can be submitted
        // again and no longer be canceled.
        UpdateMediaToolDocumentFlags(d);
    }
}

// Reads, parses and probes on local data first and replaces the store's documents under the lock
// at the end. A failure in the first steps returns its status with the store and the file
// unchanged; once the documents are replaced, interrupted ones are recovered and the journal is
// written again.
ToolStatus MediaToolDocumentStore::LoadJournal()
{
    {
        std::error_code error;
        const fs::file_status status = fs::status(journalPath_, error);
        if (error || !fs::exists(status))
        {
            // A missing journal counts as success and leaves the store's documents and counters as
            // they are.
            return {};
        }
    }
    std::string content;
    if (ToolStatus read = ReadJournalFile(journalPath_, content); !ToolStatusSucceeded(read))
    {
        return read;
    }
    try
    {
        ParsedJournal parsed = ParseJournal(content);
        // The records own copies of their strings and no view into the text is left, so its
        // contents can be dropped before the slow probing.
        content.clear();
        // Probing runs child processes: done before the lock, on records no one else sees.
        for (auto& [id, record] : parsed.documents)
        {
            MediaToolDocumentSnapshot& d = record.Snapshot;
            // Image annotation documents take no duration from a probe, and without an input path
            // there is nothing to probe.
            if (d.Kind == MediaToolDocumentKind::ImageAnnotation || d.InputPath.empty())
            {
                continue;
            }
            Media::FfmpegToolProbeSnapshot probe;
            // A failed probe does not fail the load: the document is kept with its durations at 0.
            if (ToolStatusSucceeded(Media::FfmpegToolProbe::Probe(ffmpegRoot_, d.InputPath, probe)))
            {
                d.SourceDurationMs = probe.durationMs;
                d.TotalMs = probe.durationMs;
            }
        }
        // Held until the journal is written, so that other holders of the mutex see the old
        // documents or the recovered new ones, but not a state in between.
        std::lock_guard lock(mutex_);
        documents_.clear();
        for (auto& [id, record] : parsed.documents)
        {
            documents_.emplace(id, std::move(record));
        }
        jobDocuments_.clear();
        nextDocumentSequence_ = parsed.nextDocumentSequence;
        nextJobId_.exchange(parsed.nextJobId);
        // Runs before the write, so the journal on disk no longer lists these documents as queued
        // or running.
        RecoverInterruptedDocumentsLocked();
        // When this write fails its status is returned, although the loaded documents are already
        // in memory.
        return PersistJournalLocked();
    }
    catch (const JournalRefusal& refusal)
    {
        return refusal.status;
    }
    catch (const std::exception& error)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.af882534ec49e858", ExceptionText(error));
    }
    catch (...)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.f9a47a7197809c19");
    }
}

} // namespace Orvex::Native::Tools
