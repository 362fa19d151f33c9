/*
 * Turns the inputs of one frame into a render snapshot, choosing the path by source kind:
 * templates and widgets share one builder, subtitles have their own, and camera grids go to
 * another module. Each builder here first fills the snapshot with an empty canvas, then loads a
 * template document, edits it and its field values, applies branding, and lets the document
 * renderer replace the snapshot. Because that replacement is total, ticker clocks and output
 * settings are written afterwards. State that outlives a frame sits in the data binding cache,
 * which is locked for short stretches and released while rules or data are read. Callers must
 * supply the settings, the render context and, once a template is chosen, the session, since these
 * are used without a null check.
 */
#include "runtime/motionsources/MotionGraphicsRenderSnapshots.h"

#include "foundation/platform/ProcessIdentity.h"
#include "runtime/motion/render/ApplicationDataColumns.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"
#include "runtime/motion/render/MotionSubtitleHighlights.h"
#include "runtime/motion/render/WidgetNodeDataValues.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"
#include "runtime/motionsources/CameraGridRenderSnapshot.h"
#include "runtime/motionsources/GuestInfoGraphicSettings.h"
#include "runtime/motionsources/MotionCustomEventRules.h"
#include "runtime/motionsources/MotionTemplateSourceOverrides.h"
#include "runtime/motionsources/MotionTemplateSourceSettings.h"
#include "runtime/motionsources/SubtitleAndCameraGridSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwctype>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace Orvex::Native::Motion::Sources
{

namespace
{

using Runtime::Providers::MakeLocalizedProviderResult;
using Runtime::Providers::MakeProviderResult;
using Runtime::Providers::OkProviderResult;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderRuntimeRenderContext;

// Word windowing and word highlighting both divide the elapsed time by this, so they move on to
// the next word at the same moment.
constexpr double kSubtitleWordSeconds = 0.42;
// Entries must be lower case and free of white space, because the filter compares them with single
// words that it has trimmed and lowered.
constexpr std::array<std::wstring_view, 4> kProfanities = {L"fuck", L"shit", L"bitch", L"asshole"};

// White space follows the C locale of the process. The cast gives iswspace the argument type it is
// declared with.
bool IsSpace(wchar_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

// The key selects the localized message; the text carries the loader's own message where there is
// one, and stays empty when a package was simply not found.
SourceProviderResult Invalid(std::wstring_view key, std::wstring text = {})
{
    return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, key, std::move(text));
}

// Adds a full stop unless the last visible character already ends a sentence or clause: "hello"
// becomes "hello." while "really?" stays. The check uses a trimmed copy but the stop goes on the
// text as given, so the caller trims first to keep it next to the last word. Blank text is
// returned as it is.
std::wstring WithClosingPunctuation(std::wstring text)
{
    const std::wstring trimmed = TrimWhitespace(text);
    constexpr std::wstring_view kEnds = L".!?:;\u0964";
    if (!trimmed.empty() && kEnds.find(trimmed.back()) == std::wstring_view::npos)
    {
        text += L'.';
    }
    return text;
}

} // namespace

// Picks the current word from the clock, widens the window around it up to a character budget,
// then joins the window into lines. Every run of white space in the text becomes a single space or
// line break in the result.
std::wstring WindowSubtitleText(const std::wstring& text, const SubtitleSettings& subtitle, double elapsedSeconds)
{
    const std::vector<std::wstring> words = SplitWords(text);
    // Leaving here for blank text also protects the steps below, which take a remainder by the
    // word count and subtract one from it.
    if (words.empty())
    {
        return text;
    }
    const std::size_t count = words.size();
    // Negative time counts as zero. At 2.2 s this gives floor(5.24) = 5 steps, so a text of four
    // words is at index 5 mod 4 = 1. The remainder is taken as a double, before the cast, so a
    // long running time never has to fit an integer.
    const double steps = std::floor(std::max(elapsedSeconds, 0.0) / kSubtitleWordSeconds);
    const std::size_t current = std::min(static_cast<std::size_t>(std::fmod(steps, static_cast<double>(count))), count - 1);
    // The budget covers all lines together: 32 characters on 2 lines give 64. Settings below 16
    // characters or one line are raised here, which also keeps negative values out of the unsigned
    // product.
    const std::size_t budget = static_cast<std::size_t>(std::max(subtitle.maxCharactersPerLine, 16)) *
                               static_cast<std::size_t>(std::max(subtitle.maxSubtitleLines, 1));
    std::size_t first = current;
    std::size_t last = current;
    std::size_t total = words[current].size();
    // Earlier words are taken first and later ones get what is left, each costing its length plus
    // one separator. With a budget of 16 and four words of five letters at index 2, the total goes
    // 5, 11, then 17 would pass the budget, so words 1 and 2 are shown.
    while (first > 0 && total + words[first - 1].size() + 1 <= budget)
    {
        total += words[first - 1].size() + 1;
        --first;
    }
    while (last + 1 < count && total + words[last + 1].size() + 1 <= budget)
    {
        total += words[last + 1].size() + 1;
        ++last;
    }
    // The current word is in the window even when it alone exceeds the budget, so there is at
    // least one word to start from.
    std::wstring shown = words[first];
    std::size_t lineLength = words[first].size();
    for (std::size_t index = first + 1; index <= last; ++index)
    {
        const std::wstring& word = words[index];
        // The line break takes the place of the space, so the new line starts at the word's own
        // length. At 10 characters per line, two words of five letters need 11 and are split over
        // two lines. A word longer than a line is not cut.
        if (lineLength > 0 && lineLength + 1 + word.size() > static_cast<std::size_t>(subtitle.maxCharactersPerLine))
        {
            shown += L'\n';
            lineLength = word.size();
        }
        else
        {
            shown += L' ';
            lineLength += 1 + word.size();
        }
        shown += word;
    }
    return shown.empty() ? text : shown;
}

namespace
{

// Overwrites the first record with this key, or appends one if the node has none. Number and flag
// are both written whatever the kind, so callers pass 0.0 or false for the one that does not apply
// and no older value lingers.
void UpsertProperty(MotionTemplateDocumentNodeRecord& node, MotionTemplateElementPropertyKey key, std::uint32_t kind,
                    double number, bool flag)
{
    for (MotionTemplateElementPropertyRecord& property : node.Properties)
    {
        if (property.Key == key)
        {
            property.ValueKind = kind;
            property.Number = number;
            property.Boolean = flag;
            return;
        }
    }
    MotionTemplateElementPropertyRecord& added = node.Properties.emplace_back();
    added.Key = key;
    added.ValueKind = kind;
    added.Number = number;
    added.Boolean = flag;
}

// Writes the highlight state into the document as element properties, so it has to run before the
// render snapshot is built from that document. With highlighting off only the enabled flag is
// written, which overrides one stored in the template.
void MarkSubtitleHighlight(MotionTemplateDocumentSnapshot& document, const std::wstring& shown, bool highlight,
                           double elapsedSeconds)
{
    for (MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (!MotionRenderNodeIsSubtitleHighlightHolder(document, node))
        {
            continue;
        }
        UpsertProperty(node, MotionTemplateElementPropertyKey::SubtitleHighlightEnabled, kMotionElementValueBoolean,
                       0.0, highlight);
        if (highlight)
        {
            // The count is capped at the largest 32-bit value before it becomes a double.
            const double words = static_cast<double>(
                std::min<std::size_t>(SplitWords(shown).size(), std::numeric_limits<std::uint32_t>::max()));
            // The whole part counts words passed and the fraction is the progress within the
            // current one: 1.05 s gives 2.5, so index 2 at half progress when at least three words
            // are shown.
            const double position = std::max(elapsedSeconds, 0.0) / kSubtitleWordSeconds;
            // Zero words would make the remainder not a number, so the index is then set to 0.
            UpsertProperty(node, MotionTemplateElementPropertyKey::SubtitleActiveWordIndex, kMotionElementValueNumber,
                           words > 0 ? std::fmod(std::floor(position), words) : 0.0, false);
            UpsertProperty(node, MotionTemplateElementPropertyKey::SubtitleProgress, kMotionElementValueNumber,
                           position - std::floor(position), false);
        }
        // Only the first holder in document order is marked; later ones keep the properties from
        // their template.
        return;
    }
}

// Each ticker element keeps its scroll clock across frames; a template change or an
// element that is no ticker any more drops clocks.
void UpdateTickerClocks(MotionTemplateDataBindingCache& cache, const MotionTemplateDocumentSnapshot& document,
                        const std::wstring& templateId, double elapsedSeconds, MotionDesignerRenderSnapshot& snapshot)
{
    // Held for the whole update, because the loop below works on references into the shared clock
    // map.
    std::lock_guard lock(cache.mutex);
    if (cache.tickerTemplateId != templateId)
    {
        cache.tickerClocks.clear();
        cache.tickerTemplateId = templateId;
    }
    // Clocks are checked against the document's nodes and not against this frame's elements, so a
    // ticker that is absent from one frame but still in the document keeps its scroll position.
    std::erase_if(cache.tickerClocks, [&](const auto& entry) {
        return std::none_of(document.Nodes.begin(), document.Nodes.end(), [&](const MotionTemplateDocumentNodeRecord& node) {
            return node.Id == entry.first && IsMotionTickerElementNode(node);
        });
    });
    for (MotionDesignerRenderElement& element : snapshot.Elements)
    {
        if (!element.IsTicker)
        {
            continue;
        }
        // A ticker seen for the first time gets a new clock here. The clock is advanced before its
        // time, distance and feed are copied out, so the element shows this frame's state.
        MotionTickerPlaybackClock& clock = cache.tickerClocks[element.Id];
        clock.Update(elapsedSeconds, element.TickerPaused, element.TickerSpeed, element.TickerAppend, element.Text);
        element.TickerElapsedSeconds = clock.playingSeconds;
        element.TickerDistance = clock.distance;
        element.TickerFeed = clock.feed;
    }
}

// The widget rule fields of this generation, read once per generation and shared
// through the cache.
std::shared_ptr<const std::set<std::wstring>> WidgetRuleFields(const MotionGraphicsFrameInputs& inputs,
                                                               const MotionTemplateSettings& settings)
{
    MotionTemplateDataBindingCache* const cache = inputs.dataBindingCache;
    // Null means that no event values are to be collected, which differs from an empty set cached
    // for a template without rules. Previews, and frames without an evaluator or a cache, take
    // this path.
    if (cache == nullptr || !inputs.customEventEvaluator || inputs.renderContext->isPreview)
    {
        return nullptr;
    }
    {
        // The lock ends with this block so that the rules are parsed without holding it. Two
        // threads may then parse the same generation; the later one to finish replaces the stored
        // set, while the shared pointer keeps the earlier set alive for its user.
        std::lock_guard lock(cache->mutex);
        if (cache->widgetRuleFieldsValid && cache->widgetRuleFieldsGeneration == inputs.generation)
        {
            return cache->widgetRuleFields;
        }
    }
    auto fields = std::make_shared<std::set<std::wstring>>();
    std::vector<MotionTemplateCustomEventRule> rules;
    if (ReadMotionCustomEventRules(*inputs.settings, rules, true))
    {
        for (const MotionTemplateCustomEventRule& rule : rules)
        {
            // The settings can hold rules for several templates; only fields watched by the
            // current one are kept, and the set drops duplicates.
            if (rule.template_ == settings.templateId)
            {
                fields->insert(rule.field);
            }
        }
    }
    else
    {
        fields->clear();
    }
    // A failed read is stored too, as an empty set, so it is not tried again until the generation
    // changes.
    std::lock_guard lock(cache->mutex);
    cache->widgetRuleFields = fields;
    cache->widgetRuleFieldsGeneration = inputs.generation;
    cache->widgetRuleFieldsValid = true;
    return fields;
}

// The dataset's table: fetched when its revision moved on, else the one cached.
SharedDataSourceSnapshot WidgetDataset(const MotionGraphicsFrameInputs& inputs, Integrations::ApplicationDataDataset dataset)
{
    MotionTemplateDataBindingCache* const cache = inputs.dataBindingCache;
    if (cache == nullptr)
    {
        return nullptr;
    }
    // Slots start at 0 while the dataset values start at 1, so the dataset passed in must not be
    // 0.
    const auto slot = static_cast<std::size_t>(dataset) - 1;
    SharedDataSourceSnapshot cached;
    {
        // Copies just the shared pointer, so the fetch below runs unlocked and this table stays
        // alive even if another thread replaces the entry.
        std::lock_guard lock(cache->mutex);
        cached = cache->widgetDatasets[slot];
    }
    // Without a source, or without a collection outside a preview, nothing can be fetched and the
    // last table, possibly null, is used.
    if (inputs.dataSource == nullptr || (inputs.collectionId.empty() && !inputs.renderContext->isPreview))
    {
        return cached;
    }
    auto fetched = std::make_shared<Runtime::Providers::SourceProviderDataSourceSnapshot>();
    bool changed = false;
    // Passing the known revision lets the source report that nothing changed; 0 stands for no
    // cached table.
    const bool read = inputs.dataSource->TryGetWidgetData(static_cast<std::uint32_t>(dataset), inputs.collectionId,
                                                          cached ? cached->revision : 0, *fetched, changed);
    std::lock_guard lock(cache->mutex);
    SharedDataSourceSnapshot& entry = cache->widgetDatasets[slot];
    if (!read)
    {
        // A failed read drops the entry only if it is still the one this call started from, so a
        // table stored meanwhile by another thread survives. This caller gets null either way.
        if (entry == cached)
        {
            entry.reset();
        }
        return nullptr;
    }
    // Only a newer revision replaces the entry. If two threads fetch revisions 7 and 8 and 8 is
    // stored first, the thread with 7 discards its table and returns 8.
    if (changed && (!entry || fetched->revision > entry->revision))
    {
        entry = std::move(fetched);
    }
    return entry;
}

// The selected row's cell in the first column of that name.
std::optional<std::wstring> WidgetDatasetValue(const Runtime::Providers::SourceProviderDataSourceSnapshot& table,
                                               std::wstring_view column)
{
    // The row index is signed, so negative values are refused before the unsigned comparison. An
    // empty table fails here as well.
    if (table.selectedRow < 0 || static_cast<std::uint64_t>(table.selectedRow) >= table.rows.size())
    {
        return std::nullopt;
    }
    // For a missing column the index equals the column count and is not used until the check
    // below, which also covers rows shorter than the header.
    const auto found = std::find(table.columns.begin(), table.columns.end(), column);
    const auto index = static_cast<std::size_t>(found - table.columns.begin());
    const std::vector<std::wstring>& row = table.rows[static_cast<std::size_t>(table.selectedRow)];
    if (found == table.columns.end() || index >= row.size())
    {
        return std::nullopt;
    }
    return row[index];
}

// The application data values the widget's visible nodes show and its rules watch.
void ApplyWidgetApplicationData(const MotionGraphicsFrameInputs& inputs, MotionTemplateDocumentSnapshot& document,
                                MotionTemplateSettings& settings, std::uint64_t now)
{
    using Integrations::ApplicationDataDataset;
    // Works in three steps: collect the keys wanted for display or for rules, look each up in the
    // selected row of its dataset, then hand the display values to the settings. Rule values go to
    // a separate list, so a field that is watched but not shown does not reach the template
    // fields.
    const bool preview = inputs.renderContext->isPreview;
    const std::shared_ptr<const std::set<std::wstring>> ruleFields = WidgetRuleFields(inputs, settings);
    // Key -> needed for display (else for events only).
    std::map<std::wstring, bool> needed;
    for (MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.Kind != MotionTemplateDocumentNodeKind::Element)
        {
            continue;
        }
        // The override is written into the document, so it decides both which data is needed here
        // and what the renderer later sees as visible.
        if (const auto visibility = settings.widgetElementVisibility.find(node.Id);
            visibility != settings.widgetElementVisibility.end())
        {
            node.Visible = visibility->second;
        }
        if (!node.Visible)
        {
            continue;
        }
        const std::wstring_view key = WidgetNodeDataKey(node, WidgetNodeDataField(document, node));
        if (!key.empty())
        {
            // A node with no data key needs nothing; several nodes with the same key share one
            // entry.
            needed[std::wstring(key)] = true;
        }
    }
    if (ruleFields)
    {
        for (const std::wstring& field : *ruleFields)
        {
            // Leaves existing entries alone, so a key that is both shown and watched keeps its
            // display mark.
            needed.try_emplace(field, false);
        }
    }
    constexpr std::array<std::pair<ApplicationDataDataset, std::wstring_view>, 3> kDatasets = {{
        {ApplicationDataDataset::Chat, L"chat."},
        {ApplicationDataDataset::Stats, L"stats."},
        {ApplicationDataDataset::Events, L"events."},
    }};
    // Filled dataset by dataset, and in key order within each because the map is sorted, so equal
    // inputs give the same order of pairs on every frame.
    MotionTemplateTextPairs resolved;
    for (const auto& [dataset, prefix] : kDatasets)
    {
        // The table is fetched at the first key that needs it and then reused, so an unused
        // dataset costs no fetch and all keys of a dataset come from the same revision.
        bool fetched = false;
        SharedDataSourceSnapshot table;
        for (const auto& [key, display] : needed)
        {
            if (!key.starts_with(prefix))
            {
                continue;
            }
            // For a key "stats.name" the column looked up is "name".
            const std::wstring_view column = std::wstring_view(key).substr(prefix.size());
            // A name that is not a known column yields no pair at all, not even an empty one, and
            // does not trigger a fetch.
            if (Integrations::FindApplicationDataColumn(dataset, column) == nullptr)
            {
                continue;
            }
            if (!fetched)
            {
                table = WidgetDataset(inputs, dataset);
                fetched = true;
            }
            // Empty when there is no table, no selected row or no such cell; all of these are
            // treated alike below.
            const std::optional<std::wstring> value = table ? WidgetDatasetValue(*table, column) : std::nullopt;
            if (value)
            {
                if (display)
                {
                    resolved.emplace_back(key, *value);
                }
                if (ruleFields && ruleFields->contains(key))
                {
                    settings.widgetEventValues.emplace_back(key, *value);
                }
            }
            else if (display && !preview)
            {
                // Outside a preview a missing value is passed on as an explicit empty text; in a
                // preview the field is left out. Rules get no entry for a missing value.
                resolved.emplace_back(key, L"");
            }
        }
    }
    // With a cache the values go through the shared field update, which takes the frame's time;
    // without one they replace the field values at once.
    if (inputs.dataBindingCache != nullptr)
    {
        ApplyResolvedMotionTemplateFields(settings, *inputs.dataBindingCache, document, std::move(resolved), false, true,
                                          now);
    }
    else
    {
        settings.templateFieldValues = std::move(resolved);
    }
}

// Goes from caption to cleaned text to visible window to rendered document. Errors return a failed
// result, while a missing template or caption succeeds with the reason in the detail text.
SourceProviderResult BuildSubtitleSnapshot(const MotionGraphicsFrameInputs& inputs, MotionDesignerRenderSnapshot& snapshot,
                                           std::wstring& detail)
{
    const SourceProviderRuntimeRenderContext& context = *inputs.renderContext;
    const SubtitleSettings subtitle = ParseSubtitleSettings(*inputs.settings, context);
    // Set before the first return, so every early exit leaves an empty canvas of the right size.
    snapshot = EmptySourceProviderRenderSnapshot(subtitle.width, subtitle.height, context, inputs.runtimeContext.frameIndex);
    if (TrimWhitespace(subtitle.templatePackagePath).empty() && TrimWhitespace(subtitle.templateId).empty())
    {
        detail = L"No Subtitle Template selected.";
        return OkProviderResult();
    }
    // The record is copied inside the callback, so no pointer into the catalog is kept after the
    // read ends.
    const std::optional<MotionTemplatePackageRecord> package =
        inputs.session->ReadCatalog([&](const MotionTemplateCatalogSnapshot& catalog) {
            const MotionTemplatePackageRecord* found = ResolveSubtitleTemplatePackage(catalog, subtitle);
            return found != nullptr ? std::optional<MotionTemplatePackageRecord>(*found) : std::nullopt;
        });
    if (!package)
    {
        return Invalid(L"native.MotionGraphicsSourceProviders.bbeef92af42e");
    }
    MotionTemplateDocumentSnapshot document;
    const MotionResult loaded = ResolveMotionTemplatePackageDocument(*package, inputs.packageDocumentCache, document);
    if (loaded.Failed())
    {
        return Invalid(L"native.a71bbd7ebbfd18af", loaded.Message);
    }
    // Set before highlighting and rendering, so both see the document under the subtitle template
    // id.
    document.SourceTemplateId = std::wstring(kSubtitleTemplateDocumentSourceTemplateId);

    std::wstring text;
    bool fromCaptions = false;
    Runtime::Providers::SourceProviderLiveCaptionSnapshot caption;
    // The order matters: the caption is filled by the third condition and its state is read by the
    // last. With partial results off only state 5 is accepted; a refused caption leaves the text
    // empty and is reported as still waiting.
    if (inputs.liveCaptionSource != nullptr && subtitle.liveCaptionsEnabled &&
        inputs.liveCaptionSource->TryGetLiveCaption(subtitle.audioBus, caption) &&
        (subtitle.showPartialResults || caption.state == 5))
    {
        text = caption.captionText;
        fromCaptions = true;
    }
    if (text.empty())
    {
        // Three kinds of waiting are told apart: no accepted caption, an accepted one in state 6
        // or 7 with a status of its own, and an accepted one that has no text yet.
        if (!fromCaptions)
        {
            detail = L"Subtitle Template is waiting for live caption text.";
        }
        else if ((caption.state == 6 || caption.state == 7) && !TrimWhitespace(caption.statusText).empty())
        {
            detail = caption.statusText;
        }
        else
        {
            detail = L"Live captions are waiting for recognized speech.";
        }
        return OkProviderResult();
    }

    // The filter has to run before the full stop is added, because a listed word with punctuation
    // attached no longer matches. Trimming comes first so that the stop lands directly after the
    // last word.
    text = TrimWhitespace(text);
    if (subtitle.profanityFilter)
    {
        text = FilterSubtitleProfanity(text);
    }
    if (subtitle.autoPunctuation)
    {
        text = WithClosingPunctuation(std::move(text));
    }
    const std::wstring shown = WindowSubtitleText(text, subtitle, inputs.runtimeContext.elapsedSeconds);
    // A caption of white space only is not empty above but is after trimming; it gets no highlight
    // and is still rendered, with empty fields.
    if (!shown.empty())
    {
        MarkSubtitleHighlight(document, shown, subtitle.wordHighlightEnabled, inputs.runtimeContext.elapsedSeconds);
    }

    MotionTemplateSettings settings;
    settings.templateWidth = subtitle.width;
    settings.templateHeight = subtitle.height;
    // The same text is given under both spellings of the field name, so a template may use either.
    settings.templateFieldValues = {{L"SubtitleText", shown}, {L"subtitleText", shown}};
    // Branding edits the document, so it has to come before the snapshot is built.
    const MotionResult branded = ApplyMotionTemplateCollectionBranding(document, context.brandColors, context.brandFont);
    if (branded.Failed())
    {
        return MakeProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, branded.Message);
    }
    // This replaces the empty snapshot together with its canvas and output settings, which is why
    // they are applied again on the next line.
    snapshot = BuildMotionDocumentRenderSnapshot(document, settings, inputs.runtimeContext, false, nullptr);
    ApplySourceProviderRenderSettings(snapshot, subtitle.width, subtitle.height, context);
    detail = snapshot.Elements.empty() ? L"Selected Subtitle Template did not produce a visible frame."
                                       : L"Subtitle Template frame prepared from live captions on the GPU render path.";
    return OkProviderResult();
}

} // namespace

// Skips white space, then takes characters up to the next white space. The words are copies and do
// not depend on the text passed in; blank text gives an empty list.
std::vector<std::wstring> SplitWords(std::wstring_view text)
{
    std::vector<std::wstring> words;
    std::size_t index = 0;
    while (index < text.size())
    {
        while (index < text.size() && IsSpace(text[index]))
        {
            ++index;
        }
        const std::size_t start = index;
        while (index < text.size() && !IsSpace(text[index]))
        {
            ++index;
        }
        // White space at the end of the text leaves an empty stretch, which must not count as a
        // word.
        if (index > start)
        {
            words.emplace_back(text.substr(start, index - start));
        }
    }
    return words;
}

// Works on a copy in place. Each match is overwritten with as many stars as it has characters, so
// spacing, text length and the running index stay valid.
std::wstring FilterSubtitleProfanity(std::wstring_view text)
{
    std::wstring filtered(text);
    std::size_t index = 0;
    while (index < filtered.size())
    {
        while (index < filtered.size() && IsSpace(filtered[index]))
        {
            ++index;
        }
        const std::size_t start = index;
        while (index < filtered.size() && !IsSpace(filtered[index]))
        {
            ++index;
        }
        const std::wstring lowered = TrimLower(std::wstring_view(filtered).substr(start, index - start));
        if (std::find(kProfanities.begin(), kProfanities.end(), lowered) != kProfanities.end())
        {
            std::fill(filtered.begin() + static_cast<std::ptrdiff_t>(start),
                      filtered.begin() + static_cast<std::ptrdiff_t>(index), L'*');
        }
    }
    return filtered;
}

void ApplySourceProviderRenderSettings(MotionDesignerRenderSnapshot& snapshot, std::uint32_t width,
                                       std::uint32_t height, const SourceProviderRuntimeRenderContext& context)
{
    // The output size below is read back from the canvas, so the two agree even when a size of 0
    // was raised to 1.
    snapshot.CanvasWidth = std::max(width, 1u);
    snapshot.CanvasHeight = std::max(height, 1u);
    MotionTemplateAuthoringRenderSettings settings;
    settings.Configured = true;
    settings.OutputWidth = snapshot.CanvasWidth;
    settings.OutputHeight = snapshot.CanvasHeight;
    // Numerator and denominator are replaced separately: 0/0 becomes 60/1 and 30/0 becomes 30/1,
    // so the rate never has a zero in it.
    settings.FrameRateNumerator = context.frameRateNumerator != 0 ? context.frameRateNumerator : 60;
    settings.FrameRateDenominator = std::max(context.frameRateDenominator, 1u);
    // From here on the values are constants: sources differ in size and frame rate only, and share
    // one progressive format with HDR off and both light levels at 100 nits.
    settings.FrameType = L"progressive";
    settings.PixelFormat = 1;
    settings.ColorSpace = 3;
    settings.ColorRange = 1;
    settings.TransferFunction = 1;
    settings.SdrWhiteLevelNits = 100;
    settings.HdrNominalPeakLevelNits = 100;
    settings.HdrEnabled = false;
    settings.ResizePolicy = 4;
    settings.ScaleQuality = 1;
    snapshot.RenderSettings = std::move(settings);
}

// Serves as the result of waiting states and as the starting point of each builder here, so it
// carries complete output settings even without elements.
MotionDesignerRenderSnapshot EmptySourceProviderRenderSnapshot(std::uint32_t width, std::uint32_t height,
                                                               const SourceProviderRuntimeRenderContext& context,
                                                               std::uint64_t frameIndex)
{
    MotionDesignerRenderSnapshot snapshot;
    snapshot.Result = MotionResult{};
    snapshot.FrameIndex = frameIndex;
    ApplySourceProviderRenderSettings(snapshot, width, height, context);
    snapshot.GuidesVisible = false;
    snapshot.SelectedNodeIds.clear();
    return snapshot;
}

// Resolves timing, document, field values and events in that order, then renders. Failures leave
// the empty canvas in the snapshot and do not touch the detail text.
SourceProviderResult BuildMotionTemplateRenderSnapshot(const MotionGraphicsFrameInputs& inputs,
                                                       const MotionTemplateSettings& parsed,
                                                       MotionDesignerRenderSnapshot& snapshot, std::wstring& detail)
{
    const SourceProviderRuntimeRenderContext& context = *inputs.renderContext;
    // Settings and runtime context are copied because the steps below change both, while the
    // caller's inputs stay as they were.
    MotionTemplateSettings settings = parsed;
    MotionGraphicsRuntimeContext runtime = inputs.runtimeContext;
    // A preview ignores the delay and shows the template at once.
    const double delay = context.isPreview ? 0.0 : static_cast<double>(settings.showDelaySeconds);
    snapshot = EmptySourceProviderRenderSnapshot(settings.templateWidth, settings.templateHeight, context,
                                                 runtime.frameIndex);
    // With a delay of 3 s, a frame at 2.5 s waits and one at exactly 3 s renders.
    if (delay > runtime.elapsedSeconds)
    {
        detail = L"Motion Template is waiting to show.";
        return OkProviderResult();
    }
    // The delay is taken off so that the template starts at time zero: with a delay of 3 s, a
    // frame at 5 s is rendered at 2 s. The time within the phase is shifted in phase 1 only; other
    // phases keep theirs.
    runtime.elapsedSeconds = std::max(runtime.elapsedSeconds - delay, 0.0);
    if (runtime.phase == 1)
    {
        runtime.phaseElapsedSeconds = std::max(runtime.phaseElapsedSeconds - delay, 0.0);
    }
    if (inputs.dataBindingCache != nullptr)
    {
        // Runs on the shifted time, so rows do not advance during the delay, and before the manual
        // data is read below.
        AdvanceMotionTemplateManualRow(settings, *inputs.dataBindingCache, runtime.elapsedSeconds);
    }
    settings.playbackPhase = runtime.phase;
    // An event element is active in phase 3 only; a name left over in any other phase is ignored.
    settings.activeEventElementId = runtime.phase == 3 ? runtime.activeCustomEvent : std::wstring{};
    if (TrimWhitespace(settings.templateId).empty())
    {
        detail = L"No Motion Template selected.";
        return OkProviderResult();
    }
    const std::optional<MotionTemplatePackageRecord> package =
        inputs.session->ReadCatalog([&](const MotionTemplateCatalogSnapshot& catalog) {
            const MotionTemplatePackageRecord* found = FindTemplatePackage(catalog, settings.templateId);
            return found != nullptr ? std::optional<MotionTemplatePackageRecord>(*found) : std::nullopt;
        });
    if (!package)
    {
        return Invalid(L"native.MotionGraphicsSourceProviders.0899d9b523c3");
    }
    MotionTemplateDocumentSnapshot document;
    const MotionResult loaded = ResolveMotionTemplatePackageDocument(*package, inputs.packageDocumentCache, document);
    if (loaded.Failed())
    {
        return Invalid(L"native.a2f415f5e6293d68", loaded.Message);
    }
    // Applied before the data steps, which work on the document with these overrides in it.
    ApplySourceLevelMotionTemplateOverrides(document, settings);
    MotionTemplateDataBindingCache* const cache = inputs.dataBindingCache;
    // Read once, so all data changes of this frame are timed against the same instant.
    const std::uint64_t now = inputs.clock ? inputs.clock() : Platform::Foundation::MonotonicNanosecondsNow();
    bool dataApplied = false;
    bool frozen = false;
    bool live = settings.dataSourceLive;
    // Decides whether this frame shows frozen values. Say values A were stored while live at
    // generation 4: a frame of generation 5 that is not live freezes A, and later frames show A
    // without reading data until the source is live again. Sources with a dynamic content key skip
    // this.
    if (cache != nullptr && !settings.dynamicContentKeyPresent)
    {
        std::lock_guard lock(cache->mutex);
        // A frame built from older settings follows the state already recorded, so it cannot
        // switch a newer one back.
        if (inputs.generation < cache->liveGeneration)
        {
            live = cache->lastLive;
        }
        if (live != cache->lastLive)
        {
            if (live)
            {
                cache->frozenValues.reset();
            }
            else
            {
                cache->frozenValues = cache->lastLiveValues;
            }
            // A switch in either direction discards the phase and the incoming values, so a change
            // begun before it is not carried across.
            cache->phase = 0;
            cache->incomingValues.clear();
        }
        cache->lastLive = live;
        cache->liveGeneration = std::max(cache->liveGeneration, inputs.generation);
        if (!live && cache->frozenValues)
        {
            // The stored values stand in for all data reading below and count as applied data.
            settings.templateFieldValues = *cache->frozenValues;
            dataApplied = true;
            frozen = true;
        }
    }
    // Declared out here because the event evaluator further down still reads the table through a
    // plain pointer.
    SharedDataSourceSnapshot dataSourceSnapshot;
    // The values are already in the settings, so no data source is consulted.
    if (frozen)
    {
    }
    else if (settings.isWidget)
    {
        ApplyWidgetApplicationData(inputs, document, settings, now);
        dataApplied = true;
    }
    else
    {
        // Set by the manual and binding steps. Local values leave it false, so the final detail
        // text does not report applied data for them.
        bool resolved = false;
        SourceProviderResult applied = OkProviderResult();
        switch (settings.dataSourceMode)
        {
        case MotionTemplateDataSourceMode::Manual:
            applied = ApplyMotionTemplateManualData(document, settings, cache, now, resolved);
            break;
        case MotionTemplateDataSourceMode::DataBinding:
            dataSourceSnapshot = ResolveDataSourceSnapshot(settings, inputs.dataSource, cache, inputs.collectionId);
            applied = ApplyMotionTemplateDataBinding(document, settings, dataSourceSnapshot.get(), cache, now, resolved);
            break;
        case MotionTemplateDataSourceMode::Local:
            // Local values are in the settings already; with a cache they still pass through the
            // shared field update, like those of the other modes.
            if (cache != nullptr)
            {
                ApplyResolvedMotionTemplateFields(settings, *cache, document, settings.templateFieldValues, false, true,
                                                  now);
            }
            break;
        }
        if (applied.Failed())
        {
            return applied;
        }
        dataApplied = resolved;
    }
    // The lock was released while data was resolved, so another frame may have changed the state.
    // Results are stored only if generation and live state still match, which keeps a slow frame
    // from overwriting newer values.
    if (cache != nullptr && !settings.dynamicContentKeyPresent && !frozen)
    {
        std::lock_guard lock(cache->mutex);
        if (inputs.generation == cache->liveGeneration && live == cache->lastLive)
        {
            // While live, the latest values are kept for a later freeze, and copied only when they
            // differ.
            if (live && cache->lastLiveValues != settings.templateFieldValues)
            {
                cache->lastLiveValues = settings.templateFieldValues;
            }
            else if (!live && !cache->frozenValues)
            {
                // With nothing frozen yet, the first values resolved while not live become the
                // frozen ones, and later frames hold them.
                cache->frozenValues = settings.templateFieldValues;
            }
        }
    }
    // Inactive content renders only while its data change phase is not 0. The check follows the
    // data step, so the cache is updated even on frames that end here.
    if (settings.dynamicContentKeyPresent && !settings.dynamicContentActive && settings.dataChangePhase == 0)
    {
        detail = L"Waiting for dynamic content.";
        return OkProviderResult();
    }
    // Events need resolved data, so they are evaluated after it, and only outside a preview with
    // both the source and its content live.
    if (inputs.customEventEvaluator && !context.isPreview && settings.dataSourceLive && settings.dynamicContentActive)
    {
        inputs.customEventEvaluator(settings, document, dataSourceSnapshot.get(), settings.templateFieldValues, runtime);
        // The evaluator may have started an event in the runtime context, so the values derived
        // from the phase are computed again before rendering.
        settings.playbackPhase = runtime.phase;
        settings.activeEventElementId = runtime.phase == 3 ? runtime.activeCustomEvent : std::wstring{};
    }
    const MotionResult branded = ApplyMotionTemplateCollectionBranding(document, context.brandColors, context.brandFont);
    if (branded.Failed())
    {
        return MakeProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, branded.Message);
    }
    snapshot = BuildMotionDocumentRenderSnapshot(document, settings, runtime, false, nullptr);
    if (inputs.dataBindingCache != nullptr)
    {
        // Needs the finished snapshot, since it writes scroll time, distance and feed into its
        // elements. It uses the delayed time, so tickers start together with the template.
        UpdateTickerClocks(*inputs.dataBindingCache, document, settings.templateId, runtime.elapsedSeconds, snapshot);
    }
    ApplySourceProviderRenderSettings(snapshot, settings.templateWidth, settings.templateHeight, context);
    // An empty result is reported first, even if data was applied. Widget and frozen values count
    // as applied data.
    detail = snapshot.Elements.empty() ? L"Selected Motion Template did not produce a visible frame."
             : dataApplied             ? L"Motion Template data applied on the GPU render path."
                                       : L"Motion Template frame prepared on the GPU render path.";
    return OkProviderResult();
}

SourceProviderResult BuildRenderSnapshotForKind(const MotionGraphicsFrameInputs& inputs,
                                                MotionDesignerRenderSnapshot& snapshot, std::wstring& detail)
{
    switch (inputs.kind)
    {
    case MotionGraphicsProviderKind::MotionTemplate:
    case MotionGraphicsProviderKind::Widget:
        // Templates and widgets differ here only in the flag given to the parser, which later
        // selects application data over the other data modes.
        return BuildMotionTemplateRenderSnapshot(
            inputs,
            ParseMotionTemplateSettings(*inputs.settings, *inputs.renderContext,
                                        inputs.kind == MotionGraphicsProviderKind::Widget),
            snapshot, detail);
    case MotionGraphicsProviderKind::Subtitle:
        return BuildSubtitleSnapshot(inputs, snapshot, detail);
    case MotionGraphicsProviderKind::DynamicCameraGrid:
        return BuildDynamicCameraGridRenderSnapshot(inputs, snapshot, detail);
    }
    // The switch has no default, so this is reached only by a kind outside the listed ones, which
    // is refused as an invalid argument.
    return Invalid(L"native.3a7241226f412ec8");
}

} // namespace Orvex::Native::Motion::Sources
