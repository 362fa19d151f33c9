// The settings save job with its optional scope, and the two jobs that change one
// source's settings for a quick control: a ticker option of a motion graphics source,
// stored as an element property override, and the address of a browser source. Both
// source jobs check that the source is still the one the control showed before they
// store anything.

#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/jobs/WorkspaceEditJobs.h"

#include "foundation/core/ScalarText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

// The greatest number of override entries a source may hold. Entries count from 0, so the last
// usable index is 8191.
constexpr std::int64_t kOverrideLimit = 8192;
constexpr std::uint32_t kWidgetType = 87;
constexpr std::uint32_t kMotionTemplateType = 20;
constexpr wchar_t kOverrideCount[] = L"templateOverride.element.count";

RuntimeResult Refusal(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// Nearly every refusal of the ticker job goes through this one answer, so the control learns that
// its view is out of date but not which check failed.
RuntimeResult TickerChanged()
{
    return Refusal(L"motion.quick.ticker.changed");
}

Core::SourceSettingRecord Setting(std::wstring key, Core::SettingValue value)
{
    Core::SourceSettingRecord setting;
    setting.key = std::move(key);
    setting.value = std::move(value);
    return setting;
}

// The shortest decimal text that reads back as the same number.
std::wstring ShortestDecimal(double value)
{
    // The conversion writes no terminating zero, so the text is built from the end pointer it
    // returns. 64 characters are more than the shortest form of a double needs: 120.0 becomes 120
    // and 0.5 stays 0.5.
    char buffer[64];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::wstring(buffer, written.ptr);
}

// The value text of a ticker option, or none when the option or its value is refused.
// Whether the element is the only ticker or one chosen by id does not depend on the
// option: a quick control sets the speed of a template's only ticker as well.
std::optional<std::wstring> TickerValueText(const WorkspaceJobRequest& request)
{
    // Accepts only 0 and 1, so a stray number is refused instead of being stored as true or false.
    const auto flag = [&]() -> std::optional<std::wstring>
    {
        if (request.number64 != 0 && request.number64 != 1)
        {
            return std::nullopt;
        }
        return std::wstring(request.number64 == 1 ? L"true" : L"false");
    };
    const auto bounded = [&](double maximum) -> std::optional<std::wstring>
    {
        const double value = request.value224;
        // The finite test is needed as well as the range: a NaN compares false with both limits
        // and would otherwise pass. Both limits are included, so a gap of exactly 500 is accepted
        // and 500.5 refused.
        if (!std::isfinite(value) || value < 0.0 || value > maximum)
        {
            return std::nullopt;
        }
        return ShortestDecimal(value);
    };
    // The sub-kind is the property key itself, and the same number is stored with the override
    // later. Keys without a case fall to the default and are refused.
    switch (static_cast<Motion::MotionTemplateElementPropertyKey>(request.subKind))
    {
    case Motion::MotionTemplateElementPropertyKey::TickerDirection:
        // The match is exact, including upper and lower case.
        if (request.text40 != L"Left" && request.text40 != L"Right" && request.text40 != L"Up" &&
            request.text40 != L"Down")
        {
            return std::nullopt;
        }
        return request.text40;
    case Motion::MotionTemplateElementPropertyKey::TickerGap:
        return bounded(500.0);
    case Motion::MotionTemplateElementPropertyKey::TickerSpeed:
        return bounded(1000.0);
    case Motion::MotionTemplateElementPropertyKey::TickerLoop:
    case Motion::MotionTemplateElementPropertyKey::TickerPaused:
    case Motion::MotionTemplateElementPropertyKey::TickerAppend:
        return flag();
    default:
        return std::nullopt;
    }
}

bool InActiveCollection(const Core::DomainSnapshot& domain, const std::wstring& collectionId)
{
    return std::any_of(domain.collections.begin(), domain.collections.end(),
                       [&](const Core::CollectionRecord& collection)
                       { return collection.is_active && collection.id == collectionId; });
}

// Returns a pointer into the snapshot, or null when no source has the id; the caller has to hold
// the snapshot while using it.
const Core::SourceDefinitionRecord* FindSource(const Core::DomainSnapshot& domain, const std::wstring& id)
{
    const auto found = std::find_if(domain.source_definitions.begin(), domain.source_definitions.end(),
                                    [&](const Core::SourceDefinitionRecord& source) { return source.id == id; });
    return found == domain.source_definitions.end() ? nullptr : &*found;
}

// Works out the value text, confirms source, template and element against the current state, then
// finds the override entry to rewrite or the next free one. The only write is the last call, so
// each refusal leaves the source as it was.
RuntimeResult EditTickerOverride(ApplicationSession& session, const WorkspaceJobRequest& request)
{
    Motion::MotionSession* motion = session.MotionSession();
    // number72 says how the ticker is found: 0 for the template's only ticker, 1 for one named by
    // id. Other values are refused.
    if (motion == nullptr || request.number72 > 1)
    {
        return TickerChanged();
    }
    const std::optional<std::wstring> valueText = TickerValueText(request);
    if (!valueText)
    {
        return TickerChanged();
    }
    // Held for the rest of the method, because the source and the setting values in the map below
    // are pointers into this snapshot.
    const std::shared_ptr<const Core::DomainSnapshot> domain = session.CoreSession()->AcquireDomainState();
    const Core::SourceDefinitionRecord* source = domain ? FindSource(*domain, request.text8) : nullptr;
    // The null test comes first, as the type and collection tests read through the source pointer.
    if (source == nullptr ||
        (source->source_type_value != kWidgetType && source->source_type_value != kMotionTemplateType) ||
        !InActiveCollection(*domain, source->collection_id))
    {
        return TickerChanged();
    }
    // The last row of a key wins.
    std::map<std::wstring, const Core::SettingValue*> settings;
    for (const Core::SourceSettingRecord& setting : source->settings)
    {
        settings[setting.key] = &setting.value;
    }
    // A missing key and a value that isn't text both read as empty text, so the comparisons below
    // need no separate check for them.
    const auto text = [&](const std::wstring& key)
    {
        const auto found = settings.find(key);
        return found == settings.end() || found->second->kind != Core::SettingValueKind::Text
                   ? std::wstring()
                   : found->second->textValue;
    };
    // Returns no value for a missing or non-integer setting, which keeps an absent number distinct
    // from a stored 0.
    const auto integer = [&](const std::wstring& key) -> std::optional<std::int64_t>
    {
        const auto found = settings.find(key);
        if (found == settings.end() || found->second->kind != Core::SettingValueKind::Int64)
        {
            return std::nullopt;
        }
        return found->second->int64Value;
    };
    // The control names the template it was showing. If the source has since been given another
    // one, the element id would belong to the wrong document.
    if (text(L"templateId") != request.text16)
    {
        return TickerChanged();
    }
    const Motion::MotionSourceDescriptorSnapshot descriptor =
        motion->SourceDescriptor(source->source_type_value, request.text16, source->collection_id);
    if (descriptor.Status.Code != Motion::MotionErrorCode::Ok || !descriptor.HasDocument)
    {
        return TickerChanged();
    }
    std::vector<const Motion::MotionTemplateDocumentNodeRecord*> tickers;
    for (const Motion::MotionTemplateDocumentNodeRecord& node : descriptor.Document.Nodes)
    {
        // Tickers are recognised by what their element kind allows, not by a fixed kind: any
        // element that may have a ticker direction counts.
        if (node.Kind == Motion::MotionTemplateDocumentNodeKind::Element &&
            MotionTemplateElementPropertyIsAllowedForElementKind(
                node.ElementKind, Motion::MotionTemplateElementPropertyKey::TickerDirection))
        {
            tickers.push_back(&node);
        }
    }
    const Motion::MotionTemplateDocumentNodeRecord* element = nullptr;
    if (request.number72 == 0)
    {
        // With no ticker or with several, the only ticker is ambiguous and the element stays null,
        // which leads to the refusal below.
        element = tickers.size() == 1 ? tickers.front() : nullptr;
    }
    else
    {
        const auto named =
            std::find_if(tickers.begin(), tickers.end(), [&](const auto* node) { return node->Id == request.text24; });
        element = named == tickers.end() ? nullptr : *named;
    }
    // The id must match in both modes: even a template's only ticker is refused if it is not the
    // element the control showed.
    if (element == nullptr || element->Id != request.text24)
    {
        return TickerChanged();
    }
    // A source without overrides has no count setting, so it starts from 0.
    const std::int64_t count = integer(kOverrideCount).value_or(0);
    if (count > kOverrideLimit)
    {
        return TickerChanged();
    }
    const std::wstring prefix = L"templateOverride.element.";
    std::optional<std::int64_t> index;
    // The loop runs to the end without stopping at a match, so if two entries name the same
    // element and key, the later index is the one rewritten.
    for (std::int64_t entry = 0; entry < count; ++entry)
    {
        const std::wstring at = prefix + Core::ToWide(entry);
        if (text(at + L".nodeId") == element->Id && integer(at + L".key") == static_cast<std::int64_t>(request.subKind))
        {
            index = entry;
        }
    }
    // A full list blocks only new entries. At 8192 an existing override can still get a new value,
    // because that leaves the count as it is.
    if (!index && count == kOverrideLimit)
    {
        return TickerChanged();
    }
    // A match is overwritten in place, otherwise the entry goes to the first index past the end.
    // With a count of 2 and no match, the rows are templateOverride.element.2.nodeId, .key and
    // .value; with a match at 1 they are those of entry 1.
    const std::wstring at = prefix + Core::ToWide(index.value_or(count));
    std::vector<Core::SourceSettingRecord> rows = {
        Setting(at + L".nodeId", Core::SettingValue::Text(element->Id)),
        Setting(at + L".key", Core::SettingValue::Int64(static_cast<std::int64_t>(request.subKind))),
        Setting(at + L".value", Core::SettingValue::Text(*valueText))};
    // Only a new entry raises the count, here from 2 to 3. It goes out in the same call as the
    // entry's rows, since the loop above reads no entry at or beyond the count.
    if (!index)
    {
        rows.push_back(Setting(kOverrideCount, Core::SettingValue::Int64(count + 1)));
    }
    return session.SetCoreSourceSettings(request.text8, rows, true, false, nullptr);
}

// Stores a new address only while the source is still a browser source of the active collection
// text24; each refusal gives the same answer, built once at the top.
RuntimeResult SetBrowserAddress(ApplicationSession& session, const WorkspaceJobRequest& request)
{
    const RuntimeResult changed = Refusal(L"broadcast.links.browserSource.changed");
    const std::shared_ptr<const Core::DomainSnapshot> domain = session.CoreSession()->AcquireDomainState();
    // The snapshot is tested here because the lookups below dereference it.
    if (request.text24.empty() || !domain)
    {
        return changed;
    }
    const Core::SourceDefinitionRecord* source = FindSource(*domain, request.text8);
    // The browser type's number is looked up by name in the registry, so a missing registration
    // ends in a refusal below.
    const Core::SourceTypeMetadataRecord* browser = Core::SourceTypeRegistry::FindByName(L"Browser");
    if (!InActiveCollection(*domain, request.text24) || source == nullptr || browser == nullptr ||
        source->collection_id != request.text24 ||
        source->source_type_value != static_cast<std::uint32_t>(browser->value))
    {
        return changed;
    }
    // localFile is set to false along with the address, so the two settings change in one call and
    // a source that pointed to a local file is switched to the address.
    return session.SetCoreSourceSettings(request.text8,
                                         {Setting(L"url", Core::SettingValue::Text(request.text40)),
                                          Setting(L"localFile", Core::SettingValue::Boolean(false))},
                                         true, false, nullptr);
}

} // namespace

RuntimeResult ExecuteSettingsSaveJob(ApplicationSession& session, const WorkspaceJobRequest& request,
                                     WorkspaceJobOutcome& outcome)
{
    // The scope mode picks which one of the four scopes the scope text fills.
    std::wstring_view scopes[4];
    const std::uint64_t mode = request.number72;
    // Modes 1 to 3 fill scopes 0 to 2 and need a scope text; mode 2, for example, fills the second
    // scope, or is refused with the second key when the text is empty.
    if (mode >= 1 && mode <= 3)
    {
        if (request.text24.empty())
        {
            static constexpr const wchar_t* keys[] = {
                L"automation.workspace.job.invalid.WorkspaceJobs.ExecuteWorkspaceJob4",
                L"automation.workspace.job.invalid.WorkspaceJobs.ExecuteWorkspaceJob3",
                L"automation.workspace.job.invalid.WorkspaceJobs.ExecuteWorkspaceJob2"};
            return Refusal(keys[mode - 1]);
        }
        // The scopes are views into the request's text, not copies, so the request must stay
        // unchanged until the save returns.
        scopes[mode - 1] = request.text24;
    }
    else
    {
        // Mode 0 and every mode above 3 end up here. An empty text is accepted, which leaves all
        // four scopes empty.
        scopes[3] = request.text24;
    }
    std::vector<Core::SettingSnapshot> settings;
    settings.reserve(request.settingMutations.size());
    for (const WorkspaceSettingMutation& mutation : request.settingMutations)
    {
        Core::SettingSnapshot setting;
        setting.key = mutation.key;
        setting.value = mutation.value;
        settings.push_back(std::move(setting));
    }
    std::uint32_t disposition = 0;
    RuntimeResult result =
        session.SaveCoreSettings(settings, request.subKind, disposition, scopes[0], scopes[1], scopes[2], scopes[3]);
    // Stored whether the save succeeded or not; it stays 0 if the session wrote nothing to it.
    outcome.settingsSaveDisposition = disposition;
    return result;
}

RuntimeResult ExecuteSourceSettingJob(ApplicationSession& session, const WorkspaceJobRequest& request)
{
    // Every kind other than 78 is treated as a browser address change, so the caller must send
    // only the two source setting kinds here.
    return request.kind == 78 ? EditTickerOverride(session, request) : SetBrowserAddress(session, request);
}

} // namespace Orvex::Native::Runtime::Jobs
