// The PDF document and QR code source job (kind 93): document tools on a file
// (inspect, page preview, page text), the creation of a PDF document source, and the
// highlights, navigation and view of a PDF source or the text of a QR code source.

#include "runtime/session/jobs/PdfAndQrCodeSourceJob.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/sources/PdfDocument.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

namespace Pdf = Media::Sources::PdfDocument;

// These numbers are compared with a source's source_type_value, so the id of another type of
// source is treated as not found.
constexpr std::uint32_t kQrCodeType = 88;
constexpr std::uint32_t kPdfDocumentType = 89;
// The first value that no longer fits 32 bits, 4294967296. Page numbers must be below it, which
// makes the later narrowing casts exact.
constexpr std::int64_t kPageLimit = std::int64_t{1} << 32;

Core::SourceSettingRecord Setting(std::wstring key, Core::SettingValue value)
{
    Core::SourceSettingRecord setting;
    setting.key = std::move(key);
    setting.value = std::move(value);
    return setting;
}

// Returns a pointer into the source's own settings, valid as long as the snapshot holding the
// source. A missing key gives null, and the first match wins.
const Core::SettingValue* FindSetting(const Core::SourceDefinitionRecord& source, std::wstring_view key)
{
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key)
        {
            return &setting.value;
        }
    }
    return nullptr;
}

// Works on the file named in text32 and writes to the outcome alone; no session or source is
// involved. The refusal comes from the caller so that both report with the same message.
RuntimeResult RunDocumentTool(const WorkspaceJobRequest& request, WorkspaceJobOutcome& outcome,
                              const RuntimeResult& refused)
{
    // Path and page are checked ahead of the choice of tool, so a negative page refuses even an
    // inspection, which does not use it.
    if (request.text32.empty() || request.number64 < 0 || request.number64 >= kPageLimit)
    {
        return refused;
    }
    const auto page = static_cast<std::uint32_t>(request.number64);
    switch (request.subKind)
    {
    case 0:
        return SourceProviderResultToRuntime(Pdf::InspectPdfDocument(request.text32, outcome.detailText));
    case 1:
    {
        // Checked on the wide value before it is narrowed. Both ends, 1 and 4096, are allowed.
        if (request.number72 < 1 || request.number72 > 4096)
        {
            return refused;
        }
        Pdf::PreviewImage image;
        const auto result = Pdf::RenderPdfPreview(request.text32, page, static_cast<std::uint32_t>(request.number72),
                                                  request.text40, image);
        if (result.Succeeded())
        {
            // The result is sized first because the transform writes into existing elements. The
            // conversion is spelled out because std::byte does not turn into an integer by itself.
            // After a failed rendering the outcome's bytes stay as they were.
            outcome.resultBytes.resize(image.png.size());
            std::transform(image.png.begin(), image.png.end(), outcome.resultBytes.begin(),
                           [](std::byte value) { return static_cast<std::uint8_t>(value); });
        }
        return SourceProviderResultToRuntime(result);
    }
    // Stands for sub-kind 2, as the caller sends nothing higher here.
    default:
        return SourceProviderResultToRuntime(
            Pdf::SelectPdfText(request.text32, page, request.text40, outcome.detailText));
    }
}

// Guards a later cast to a whole number. Infinity and NaN fail the first test and 2.5 fails the
// second; with a limit of 1000, both -1000 and 1000 pass.
bool IsWholeNumberWithin(double value, double limit)
{
    return std::isfinite(value) && std::floor(value) == value && value >= -limit && value <= limit;
}

} // namespace

// The checks run from the request alone to the domain snapshot, and a source is changed by the
// last call of a branch, so a refusal leaves it as it was. Document tools and creation return
// early because they need no existing source.
RuntimeResult ExecutePdfAndQrCodeSourceJob(ApplicationSession& session, const WorkspaceJobRecord& record,
                                           WorkspaceJobOutcome& outcome)
{
    const WorkspaceJobRequest& request = record.request;
    const bool qr = request.subKind == 10;
    const std::wstring_view key = qr ? L"source.qr.invalidRequest" : L"source.pdfDocument.invalidRequest";
    const RuntimeResult refused = MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
    // The flag is looked at once, before any work. The message is the same as for an invalid
    // request, so the TimedOut code is what tells the two apart.
    if (record.progress.cancel_requested.load())
    {
        return MakeResult(RuntimeCode::TimedOut, UiMessage(key));
    }
    if (request.subKind <= 2)
    {
        return RunDocumentTool(request, outcome, refused);
    }
    if (request.subKind == 11)
    {
        if (request.text8.empty() || request.text24.empty() || request.text32.empty() || request.text40.empty())
        {
            return refused;
        }
        // Path and highlights travel with the creation itself, so no second call is needed to
        // complete the source.
        return session.CreateCoreSourceWithSettings(
            L"PdfDocument", request.text8, false,
            {Setting(L"filePath", Core::SettingValue::Text(request.text32)),
             Setting(L"pdfHighlights", Core::SettingValue::Text(request.text40))},
            request.text24);
    }
    // What remains is 3 to 10 and 12, all of which edit the existing source named by text8.
    if (request.text8.empty() || request.subKind >= 13)
    {
        return refused;
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = session.CoreSession()->AcquireDomainState();
    if (!domain)
    {
        return refused;
    }
    const auto active = std::find_if(domain->collections.begin(), domain->collections.end(),
                                     [](const Core::CollectionRecord& collection) { return collection.is_active; });
    // text48 is an optional guard. When given, it must name the collection that is active now, so
    // a request made for one collection is refused once another has become active.
    if (active == domain->collections.end() || (!request.text48.empty() && request.text48 != active->id))
    {
        return refused;
    }
    const std::uint32_t type = qr ? kQrCodeType : kPdfDocumentType;
    // Id, type and availability must all match. The id of a QR code source sent with a PDF
    // sub-kind ends as not found.
    const auto source = std::find_if(domain->source_definitions.begin(), domain->source_definitions.end(),
                                     [&](const Core::SourceDefinitionRecord& candidate)
                                     {
                                         return candidate.id == request.text8 && candidate.source_type_value == type &&
                                                Core::SourceAvailableInCollection(candidate, active->id);
                                     });
    if (source == domain->source_definitions.end())
    {
        return refused;
    }
    // A QR code job finishes here, so its text16 and text24 are not looked at. The source pointer
    // handed on refers into the snapshot, which the local shared pointer keeps alive during the
    // call.
    if (qr)
    {
        return session.SetCoreSourceSettings(source->id, {Setting(L"text", Core::SettingValue::Text(request.text40))},
                                             true, false, &*source);
    }
    // An empty id means that none was given and passes. A given layout must belong to the active
    // collection.
    const bool layoutKnown = request.text24.empty() ||
                             std::any_of(domain->layouts.begin(), domain->layouts.end(),
                                         [&](const Core::LayoutRecord& layout)
                                         { return layout.id == request.text24 && layout.collection_id == active->id; });
    // A given scene item must show this very source; an item that exists but shows another one is
    // refused.
    const bool itemShowsSource =
        request.text16.empty() || std::any_of(domain->scene_items.begin(), domain->scene_items.end(),
                                              [&](const Core::SceneItemRecord& item)
                                              { return item.id == request.text16 && item.source_id == source->id; });
    if (!layoutKnown || !itemShowsSource)
    {
        return refused;
    }
    if (request.subKind == 3)
    {
        const Core::SettingValue* path = FindSetting(*source, L"filePath");
        // The path in the request must equal the stored one exactly, so highlights prepared for
        // one document are not attached to a source that has since been pointed at another.
        if (path == nullptr || path->textValue != request.text32)
        {
            return refused;
        }
        // The focused highlight is cleared in the same call, because it could otherwise name an
        // entry of the list being replaced.
        return session.SetCoreSourceSettings(source->id,
                                             {Setting(L"pdfHighlights", Core::SettingValue::Text(request.text40)),
                                              Setting(L"pdfFocusedHighlight", Core::SettingValue::Text(L""))},
                                             true, false, &*source);
    }
    if (request.subKind == 12)
    {
        // The field carries a signed scroll position, and the cast restores the sign: -250 sent
        // through it comes back as -250.
        const auto scrollX = static_cast<std::int64_t>(request.number72);
        // Zoom runs from 25 to 400 and both scroll positions from -1000 to 1000, ends included.
        // The vertical one arrives as a double and must be whole, so its cast below loses nothing.
        // The last test wants the scene item and the layout either both given or both empty.
        if ((request.text40 != L"Fill" && request.text40 != L"Fit") || request.number64 < 25 ||
            request.number64 > 400 || scrollX < -1000 || scrollX > 1000 ||
            !IsWholeNumberWithin(request.value224, 1000) || request.text16.empty() != request.text24.empty())
        {
            return refused;
        }
        return session.SetCoreSourceSettings(
            source->id,
            {Setting(L"pdfViewMode", Core::SettingValue::Text(request.text40)),
             Setting(L"pdfViewZoomPercent", Core::SettingValue::Int64(request.number64)),
             Setting(L"pdfViewScrollX", Core::SettingValue::Int64(scrollX)),
             Setting(L"pdfViewScrollY", Core::SettingValue::Int64(static_cast<std::int64_t>(request.value224)))},
            true, false, &*source);
    }
    // Navigation: sub-kinds 4 to 9.
    if (request.number64 < 0 || request.number64 >= kPageLimit)
    {
        return refused;
    }
    std::vector<Core::SourceSettingRecord> changes;
    // Sub-kinds 4 to 9 become the navigation values 0 to 5, so the order of that enumeration must
    // match the sub-kinds. The source itself is not changed here: the new settings are collected
    // in the list.
    const auto navigated =
        Pdf::NavigatePdfSource(*source, static_cast<Pdf::Navigation>(request.subKind - 4),
                               static_cast<std::uint32_t>(request.number64), request.text40, changes);
    // Navigation that succeeds without producing a change returns its success and writes no
    // settings. A failure leaves by the same way with its own code.
    if (!navigated.Succeeded() || changes.empty())
    {
        return SourceProviderResultToRuntime(navigated);
    }
    return session.SetCoreSourceSettings(source->id, changes, true, false, &*source);
}

} // namespace Orvex::Native::Runtime::Jobs
