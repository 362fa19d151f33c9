/*
 * Turns a data row, from a bound data source or from manual rows, into the field values a motion
 * template shows, and times the change between old and new values. For bound data the snapshot is
 * resolved first and then applied; for manual data the row is advanced first and then applied.
 * With a cache, both paths end in ApplyResolvedMotionTemplateFields, a small state machine whose
 * state lives in the cache under its mutex. Its results are written back into the settings as
 * values, phase and seconds.
 */
#include "runtime/motionsources/MotionTemplateDataBinding.h"

#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"
#include "runtime/motion/render/MotionRenderVocabulary.h"
#include "runtime/motion/render/WidgetNodeDataValues.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Orvex::Native::Motion::Sources
{

// Derives the row from the time since an anchor instead of counting calls, so irregular calls do
// not drift. Example: three rows, start row 1, interval 5, anchored at 10 s. At 22 s floor(12 / 5)
// gives 2 steps; looping selects (2 + 1) % 3 = row 0, without looping it stops at row 2. The
// result replaces manualSelectedRow, so this has to run before ApplyMotionTemplateManualData reads
// it.
void AdvanceMotionTemplateManualRow(MotionTemplateSettings& settings, MotionTemplateDataBindingCache& cache,
                                    double elapsedSeconds)
{
    std::lock_guard lock(cache.mutex);
    MotionTemplateManualAdvance& advance = cache.manualAdvance;
    // Dropping the anchor here means that auto-advance starts afresh from the selected row once
    // the conditions hold again. The finite check also keeps NaN and infinity out of the integer
    // cast below.
    if (settings.dataSourceMode != MotionTemplateDataSourceMode::Manual || !settings.manualAutoNext ||
        settings.manualRows.empty() || !settings.dynamicContentActive || !std::isfinite(elapsedSeconds))
    {
        advance.valid = false;
        return;
    }
    const std::size_t count = settings.manualRows.size();
    // A selection outside the list is pulled to the nearest row; the empty list was excluded
    // above, so count - 1 is not negative.
    const auto row = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(settings.manualSelectedRow, 0, static_cast<std::int64_t>(count) - 1));
    const auto interval = static_cast<std::uint64_t>(settings.manualIntervalSeconds);
    // A change to the row, row count, interval, loop flag or template restarts the timing, and so
    // does time running backwards. The comparison uses the row passed in, so settings that still
    // carry an already advanced row also move the anchor.
    const bool same = advance.valid && advance.startRow == row && advance.rowCount == count &&
                      advance.intervalSeconds == interval && advance.loop == settings.manualLoop &&
                      advance.templateId == settings.templateId && advance.lastSeconds <= elapsedSeconds;
    if (!same)
    {
        advance = {true, elapsedSeconds, elapsedSeconds, row, count, interval, settings.manualLoop, settings.templateId};
    }
    advance.lastSeconds = elapsedSeconds;
    // An interval of 0 is treated as 1 second, which avoids a division by zero.
    const auto steps = static_cast<std::uint64_t>(
        std::floor(std::max(elapsedSeconds - advance.startSeconds, 0.0) / static_cast<double>(std::max<std::uint64_t>(interval, 1))));
    const auto start = static_cast<std::uint64_t>(advance.startRow);
    // Taking the remainder before adding the start keeps the sum small even after very many steps.
    // Without looping, the steps are capped at the rows left after the start.
    const std::uint64_t selected = settings.manualLoop
                                       ? ((steps % count) + start) % count
                                       : start + std::min<std::uint64_t>(count - 1 - start, steps);
    settings.manualSelectedRow = static_cast<std::int32_t>(selected);
}

namespace
{

using Runtime::Providers::SourceProviderDataSourceSnapshot;
using Runtime::Providers::SourceProviderResult;

// Sent as the known revision when the cache holds no snapshot for this owner and data source.
constexpr std::uint64_t kUnknownRevision = ~std::uint64_t{0};

SourceProviderResult BindingFailure(std::wstring_view key)
{
    return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, key);
}

// The name under which a field's value is stored and bound. It is empty when both Key and Id are
// empty, and callers skip such fields.
std::wstring BindingName(const MotionTemplateDocumentDataFieldRecord& field)
{
    return field.Key.empty() ? field.Id : field.Key;
}

MotionTemplateTextPairs::iterator FindPair(MotionTemplateTextPairs& pairs, std::wstring_view name)
{
    return std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == name; });
}

// Overwrites in place, so a name keeps its position and is not added twice. Position matters
// because value lists are later compared element by element.
void SetPair(MotionTemplateTextPairs& pairs, const std::wstring& name, std::wstring value)
{
    const auto found = FindPair(pairs, name);
    if (found != pairs.end())
    {
        found->second = std::move(value);
    }
    else
    {
        pairs.emplace_back(name, std::move(value));
    }
}

// "{0}" becomes the cell, "{{" and "}}" single braces; any other brace is invalid.
std::optional<std::wstring> FormatCell(std::wstring_view format, std::wstring_view cell)
{
    std::wstring out;
    // Example: "{{{0}}}" with the cell 5 gives "{5}". At the first brace the next three characters
    // are not "{0}", so the pair becomes one brace; then "{0}" is replaced and the closing pair
    // becomes one brace.
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        const wchar_t c = format[i];
        if (c == L'{')
        {
            if (format.substr(i, 3) == L"{0}")
            {
                out += cell;
                // The loop adds one more, so all three characters of the placeholder are skipped.
                i += 2;
            }
            else if (format.substr(i, 2) == L"{{")
            {
                out += L'{';
                ++i;
            }
            else
            {
                return std::nullopt;
            }
        }
        else if (c == L'}')
        {
            if (format.substr(i, 2) != L"}}")
            {
                return std::nullopt;
            }
            out += L'}';
            ++i;
        }
        else
        {
            out += c;
        }
    }
    // Checked after the scan so that a bad format is reported even for an empty cell. An empty
    // cell drops the surrounding text too: "{0} pts" gives an empty string, not " pts", and the
    // field then counts as blank.
    if (cell.empty())
    {
        return std::wstring{};
    }
    return out;
}

// An explicit column name must match a header and has no fallback. An empty name or "auto" tries
// the field's names, then those names with the kind appended, as in "score" and "score.text", and
// at last the column at the field's own position in the document.
std::optional<std::size_t> BindingColumn(const SourceProviderDataSourceSnapshot& snapshot,
                                         const MotionTemplateFieldBinding& binding,
                                         const MotionTemplateDocumentDataFieldRecord& field, const std::wstring& name,
                                         std::size_t position)
{
    const std::wstring column = TrimLower(binding.column);
    if (!column.empty() && column != L"auto")
    {
        return FindBindingColumnIndex(snapshot, binding.column);
    }
    std::vector<std::wstring> candidates{name, field.Name};
    if (!name.empty() && !field.Kind.empty())
    {
        candidates.push_back(name + L"." + field.Kind);
    }
    if (!field.Name.empty() && !field.Kind.empty())
    {
        candidates.push_back(field.Name + L"." + field.Kind);
    }
    for (const std::wstring& candidate : candidates)
    {
        if (const std::optional<std::size_t> index = FindBindingColumnIndex(snapshot, candidate))
        {
            return index;
        }
    }
    // The position counts all document fields, including unnamed or unbound ones, so inserting a
    // field shifts this fallback for the fields after it.
    if (snapshot.columns.size() > position)
    {
        return position;
    }
    return std::nullopt;
}

// The caller must hold cache.mutex. Clearing hasDisplayedValues and dynamicContentSeen makes the
// next values appear at once, without a transition. The manual advance anchor is left alone.
void ResetLocked(MotionTemplateDataBindingCache& cache)
{
    cache.dataSourceSnapshot.reset();
    cache.hasDisplayedValues = false;
    cache.displayedValues.clear();
    cache.incomingValues.clear();
    cache.dynamicContentSeen = false;
    cache.lastDynamicContentActive = true;
    cache.phase = 0;
}

// Manual data with nothing to apply: the dynamic content state still drives the values.
void ApplyNoManualData(const MotionTemplateDocumentSnapshot& document, MotionTemplateSettings& settings,
                       MotionTemplateDataBindingCache* cache, std::uint64_t nowNanoseconds)
{
    if (!settings.dynamicContentKeyPresent)
    {
        ResetMotionTemplateDataCache(cache);
    }
    else if (cache != nullptr)
    {
        // Passing active as true is correct because ApplyMotionTemplateManualData returns earlier
        // when the content is inactive. The values already in the settings serve as the incoming
        // ones.
        ApplyResolvedMotionTemplateFields(settings, *cache, document, settings.templateFieldValues, true, true,
                                          nowNanoseconds);
    }
    else
    {
        settings.dataChangePhase = 0;
        settings.dataChangeSeconds = 0.0;
    }
}

} // namespace

// Fetches a snapshot only if its revision differs from the cached one. The result is shared: an
// update replaces the pointer in the cache instead of editing the old snapshot, so a caller can go
// on reading what it got after the lock is released. Null means that inputs are missing, the read
// failed or nothing is cached.
SharedDataSourceSnapshot ResolveDataSourceSnapshot(const MotionTemplateSettings& settings,
                                                   const Runtime::Providers::ISourceProviderDataSource* dataSource,
                                                   MotionTemplateDataBindingCache* cache, std::wstring_view ownerKey)
{
    if (dataSource == nullptr || cache == nullptr || ownerKey.empty() || settings.dataBindingSourceId.empty())
    {
        return nullptr;
    }
    std::uint64_t knownRevision = kUnknownRevision;
    {
        std::lock_guard lock(cache->mutex);
        const SharedDataSourceSnapshot& cached = cache->dataSourceSnapshot;
        // The cached revision counts only for the same owner and data source; after a switch of
        // either, the source is asked as if nothing were known.
        if (cached && cached->scope == ownerKey && cached->dataSourceId == settings.dataBindingSourceId)
        {
            knownRevision = cached->revision;
        }
    }
    // The mutex is not held during the call to the data source, so other users of the cache do not
    // wait for it. The data goes into a fresh object for the same reason.
    auto filled = std::make_shared<SourceProviderDataSourceSnapshot>();
    filled->groupName = L"Default";
    // A negative row means that the data source has no selection.
    filled->selectedRow = -1;
    bool changed = false;
    const bool read = dataSource->TryGetDataSource(ownerKey, settings.dataBindingSourceId, knownRevision, *filled, changed);
    std::lock_guard lock(cache->mutex);
    if (!read)
    {
        // A failed read also forgets the displayed values, so data that returns later appears
        // without a transition.
        ResetLocked(*cache);
        return nullptr;
    }
    if (changed)
    {
        cache->dataSourceSnapshot = std::move(filled);
    }
    return cache->dataSourceSnapshot;
}

// The snapshot's own valid selection wins over the row text. Otherwise, unless the snapshot is
// provider-backed, the text is read as a zero-based index: with three rows "2" is accepted, while
// "3", "-1", "2a" and "selected" are not. On false, rowIndex is left unchanged.
bool TryResolveDataSourceSelectedRowIndex(std::wstring_view rowText, const SourceProviderDataSourceSnapshot& snapshot,
                                          std::size_t& rowIndex)
{
    const std::size_t count = snapshot.rows.size();
    if (snapshot.selectedRow >= 0 && static_cast<std::uint64_t>(snapshot.selectedRow) < count)
    {
        rowIndex = static_cast<std::size_t>(snapshot.selectedRow);
        return true;
    }
    if (snapshot.providerBacked)
    {
        return false;
    }
    const std::wstring text = TrimLower(rowText);
    if (text.empty() || text == L"selected")
    {
        return false;
    }
    std::string narrow;
    for (const wchar_t c : text)
    {
        // Narrowing would cut off the upper bits and could turn another character into a digit, so
        // anything outside ASCII is refused first.
        if (c > 0x7F)
        {
            return false;
        }
        narrow += static_cast<char>(c);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    // The end check rejects trailing characters, since from_chars alone would accept the leading
    // digits.
    if (error != std::errc{} || end != narrow.data() + narrow.size() || value < 0 ||
        static_cast<std::uint64_t>(value) >= count)
    {
        return false;
    }
    rowIndex = static_cast<std::size_t>(value);
    return true;
}

// Compares names through TrimLower on both sides. With duplicate headers the first column wins,
// and an empty name matches nothing, not even an empty header.
std::optional<std::size_t> FindBindingColumnIndex(const SourceProviderDataSourceSnapshot& snapshot, std::wstring_view name)
{
    const std::wstring wanted = TrimLower(name);
    if (wanted.empty())
    {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < snapshot.columns.size(); ++i)
    {
        if (TrimLower(snapshot.columns[i]) == wanted)
        {
            return i;
        }
    }
    return std::nullopt;
}

// Works on a copy of the values, so a binding error returns with settings and cache as they were.
// The result and resolved are separate: success with resolved false means that no field received a
// cell, for example because no row could be chosen.
SourceProviderResult ApplyMotionTemplateDataBinding(const MotionTemplateDocumentSnapshot& document,
                                                    MotionTemplateSettings& settings,
                                                    const SourceProviderDataSourceSnapshot* snapshot,
                                                    MotionTemplateDataBindingCache* cache,
                                                    std::uint64_t nowNanoseconds, bool& resolved)
{
    resolved = false;
    if (settings.dataBindingSourceId.empty())
    {
        ResetMotionTemplateDataCache(cache);
        return Runtime::Providers::OkProviderResult();
    }
    if (snapshot == nullptr)
    {
        // No snapshot blanks the document's fields directly, without a transition, and counts as
        // resolved. Values under names the document does not declare are kept.
        for (const MotionTemplateDocumentDataFieldRecord& field : document.DataFields)
        {
            const std::wstring name = BindingName(field);
            if (!name.empty())
            {
                SetPair(settings.templateFieldValues, name, L"");
            }
        }
        resolved = true;
        return Runtime::Providers::OkProviderResult();
    }
    MotionTemplateTextPairs values = settings.templateFieldValues;
    std::optional<std::size_t> row;
    const std::wstring tableName = TrimLower(snapshot->groupName);
    for (std::size_t position = 0; position < document.DataFields.size(); ++position)
    {
        const MotionTemplateDocumentDataFieldRecord& field = document.DataFields[position];
        const std::wstring name = BindingName(field);
        if (name.empty())
        {
            continue;
        }
        // Blank first, so a field that is unbound, set to "none" or left without a row does not
        // keep an old value.
        SetPair(values, name, L"");
        const auto binding = std::find_if(settings.fieldBindings.begin(), settings.fieldBindings.end(),
                                          [&](const MotionTemplateFieldBinding& b) { return b.fieldName == name; });
        if (binding == settings.fieldBindings.end())
        {
            continue;
        }
        const std::wstring table = TrimLower(binding->table);
        if (table == L"none")
        {
            continue;
        }
        // An empty table name and "default" are accepted whatever the snapshot's group is called;
        // another name has to match it.
        if (!table.empty() && table != tableName && table != L"default")
        {
            return BindingFailure(L"native.a8a55457939c5ae1");
        }
        // The row is looked up when the first bound field needs it and is then reused for the
        // others, so all cells come from one row.
        if (!row)
        {
            std::size_t index = 0;
            if (!TryResolveDataSourceSelectedRowIndex(settings.dataBindingRow, *snapshot, index))
            {
                continue;
            }
            row = index;
        }
        if (TrimLower(binding->column) == L"none")
        {
            continue;
        }
        const std::optional<std::size_t> column = BindingColumn(*snapshot, *binding, field, name, position);
        if (!column || *column >= snapshot->columns.size())
        {
            return BindingFailure(L"native.6d1c4476e0ecf5ad");
        }
        // A row shorter than the header list is tolerated and leaves the field blank, whereas a
        // missing column is an error.
        if (*row >= snapshot->rows.size() || *column >= snapshot->rows[*row].size())
        {
            continue;
        }
        const std::wstring& cell = snapshot->rows[*row][*column];
        std::wstring value = cell;
        if (!binding->format.empty())
        {
            std::optional<std::wstring> formatted = FormatCell(binding->format, cell);
            if (!formatted)
            {
                return BindingFailure(L"native.91386265e1ad5fe2");
            }
            value = std::move(*formatted);
        }
        SetPair(values, name, std::move(value));
        // An empty cell counts too: finding the cell is enough, whatever it holds.
        resolved = true;
    }
    if (cache != nullptr)
    {
        // Bound data passes keyPresent as false, so the dynamic content state has no part in its
        // transitions.
        ApplyResolvedMotionTemplateFields(settings, *cache, document, std::move(values), false, true, nowNanoseconds);
    }
    else
    {
        settings.templateFieldValues = std::move(values);
    }
    return Runtime::Providers::OkProviderResult();
}

// Builds a full value list from the selected manual row. Inactive content is handled first, before
// the rows are looked at, so it blanks the template even when there are no rows.
SourceProviderResult ApplyMotionTemplateManualData(const MotionTemplateDocumentSnapshot& document,
                                                   MotionTemplateSettings& settings,
                                                   MotionTemplateDataBindingCache* cache,
                                                   std::uint64_t nowNanoseconds, bool& resolved)
{
    resolved = false;
    if (settings.dynamicContentKeyPresent && !settings.dynamicContentActive)
    {
        if (cache != nullptr)
        {
            // An empty list with active false lets the old values change out if the document has
            // such a storyboard.
            ApplyResolvedMotionTemplateFields(settings, *cache, document, {}, true, false, nowNanoseconds);
        }
        else
        {
            settings.templateFieldValues.clear();
            settings.dataChangePhase = 0;
            settings.dataChangeSeconds = 0.0;
        }
        return Runtime::Providers::OkProviderResult();
    }
    if (settings.manualRows.empty())
    {
        ApplyNoManualData(document, settings, cache, nowNanoseconds);
        return Runtime::Providers::OkProviderResult();
    }
    const MotionTemplateTextPairs& row = settings.manualRows[static_cast<std::size_t>(
        std::clamp<std::int64_t>(settings.manualSelectedRow, 0, static_cast<std::int64_t>(settings.manualRows.size()) - 1))];
    // The set removes duplicates and sorts the names. Values built from it have the same order for
    // every row, so two rows with equal contents compare equal even if their pairs are stored in a
    // different order.
    std::set<std::wstring> names;
    for (const MotionTemplateDocumentDataFieldRecord& field : document.DataFields)
    {
        std::wstring name = TrimWhitespace(BindingName(field));
        if (!name.empty())
        {
            names.insert(std::move(name));
        }
    }
    MotionTemplateTextPairs values;
    for (const std::wstring& name : names)
    {
        values.emplace_back(name, L"");
    }
    resolved = !values.empty();
    for (const auto& [key, value] : row)
    {
        // With fields a and b declared, a row of b = 1 and c = 2 gives a blank, b = 1 and no c. A
        // document that declares no names takes every non-empty key of the row.
        if (key.empty() || (!names.empty() && !names.contains(key)))
        {
            continue;
        }
        SetPair(values, key, value);
        resolved = true;
    }
    // Reached only when the document has no field names and the row has no usable key.
    if (!resolved)
    {
        ApplyNoManualData(document, settings, cache, nowNanoseconds);
        return Runtime::Providers::OkProviderResult();
    }
    if (cache != nullptr)
    {
        const bool keyPresent = settings.dynamicContentKeyPresent;
        const bool active = settings.dynamicContentActive;
        ApplyResolvedMotionTemplateFields(settings, *cache, document, std::move(values), keyPresent, active,
                                          nowNanoseconds);
    }
    else
    {
        settings.templateFieldValues = std::move(values);
        settings.dataChangePhase = 0;
        settings.dataChangeSeconds = 0.0;
    }
    return Runtime::Providers::OkProviderResult();
}

// Phase 0 is steady, phase 1 plays the change out with the old values shown and the new ones
// waiting, phase 2 plays the change in with the new values shown. Example with 0.5 s out and 0.3 s
// in: a score going from 1 to 2 at time 0 still shows 1 until 0.5 s, then shows 2 in phase 2, and
// is steady from 0.8 s. Time moves only through calls, so the caller has to keep calling with a
// current now.
void ApplyResolvedMotionTemplateFields(MotionTemplateSettings& settings, MotionTemplateDataBindingCache& cache,
                                       const MotionTemplateDocumentSnapshot& document,
                                       MotionTemplateTextPairs incoming, bool keyPresent, bool active,
                                       std::uint64_t now)
{
    const double outDuration = MotionTemplateStoryboardDurationSeconds(document, L"data change out");
    const double inDuration = MotionTemplateStoryboardDurationSeconds(document, L"data change in");
    std::lock_guard lock(cache.mutex);
    // A moved-from list has no guaranteed content, so it is cleared explicitly.
    const auto showIncoming = [&cache] {
        cache.displayedValues = std::move(cache.incomingValues);
        cache.incomingValues.clear();
    };
    // Chooses the transition by whether old and new values hold text. Calling it during a running
    // change out replaces the waiting values and restarts that phase.
    const auto changeRule = [&] {
        const bool had = MotionTemplateFieldsHaveValues(cache.displayedValues);
        const bool has = MotionTemplateFieldsHaveValues(incoming);
        cache.incomingValues = incoming;
        cache.phaseStartNanoseconds = now;
        if (had && !has)
        {
            // Values that become blank only change out; without an out storyboard the blanks are
            // shown at once.
            cache.phase = outDuration > 0.0 ? 1 : 0;
            if (cache.phase == 0)
            {
                showIncoming();
            }
        }
        else if (has && !had)
        {
            // Nothing visible has to leave, so the new values are shown immediately and only the
            // change in plays.
            cache.phase = inDuration > 0.0 ? 2 : 0;
            showIncoming();
        }
        else if (outDuration > 0.0)
        {
            cache.phase = 1;
        }
        else
        {
            // Without an out storyboard the swap happens now, and the change in plays if it has a
            // length.
            cache.phase = inDuration > 0.0 ? 2 : 0;
            showIncoming();
        }
    };
    double seconds = 0.0;
    bool progress = true;
    // The target is where the display is heading: the waiting values during a change out,
    // otherwise those shown.
    const MotionTemplateTextPairs& target = cache.phase == 1 ? cache.incomingValues : cache.displayedValues;
    // Fields whose data events are disabled are patched in before the comparison below. If only
    // such fields differ, incoming then equals the target and no transition starts. When content
    // is being switched on or off this is skipped, so the whole switch goes through its
    // transition.
    if (cache.hasDisplayedValues && incoming != target && (!keyPresent || (active && cache.lastDynamicContentActive)))
    {
        ApplyImmediateDataFields(document, incoming, cache.displayedValues);
        if (cache.phase == 1)
        {
            ApplyImmediateDataFields(document, incoming, cache.incomingValues);
        }
    }
    const MotionTemplateTextPairs& currentTarget = cache.phase == 1 ? cache.incomingValues : cache.displayedValues;
    if (keyPresent)
    {
        const bool seen = cache.dynamicContentSeen;
        const bool previous = cache.lastDynamicContentActive;
        cache.dynamicContentSeen = true;
        cache.lastDynamicContentActive = active;
        // The first call with the dynamic content state adopts it as it is: active content appears
        // and inactive content is blank, both without a transition.
        if (!seen)
        {
            cache.hasDisplayedValues = true;
            cache.displayedValues = active ? incoming : MotionTemplateTextPairs{};
            cache.incomingValues.clear();
            cache.phase = 0;
            cache.phaseStartNanoseconds = now;
            progress = false;
        }
        else if (active && !previous)
        {
            cache.incomingValues = incoming;
            // If a change out is still running it is left to finish, and the values just stored as
            // incoming are shown after it. Otherwise they change in right away.
            if (cache.phase != 1)
            {
                cache.phase = inDuration > 0.0 ? 2 : 0;
                cache.phaseStartNanoseconds = now;
                showIncoming();
            }
        }
        else if (!active && previous)
        {
            // Emptying the waiting values makes blank the target, so the end of the change out
            // leaves nothing shown.
            cache.incomingValues.clear();
            cache.phase = outDuration > 0.0 ? 1 : 0;
            cache.phaseStartNanoseconds = now;
            if (cache.phase == 0)
            {
                showIncoming();
            }
        }
        else if (!active || incoming == currentTarget)
        {
        }
        else
        {
            // Reached only when the content was active before, still is, and its values differ
            // from the target.
            changeRule();
        }
    }
    else if (!cache.hasDisplayedValues)
    {
        // There is nothing to change from, so the first values are shown directly.
        cache.hasDisplayedValues = true;
        cache.displayedValues = incoming;
        cache.incomingValues.clear();
        cache.phase = 0;
        progress = false;
    }
    else if (incoming != currentTarget)
    {
        changeRule();
    }
    if (progress && cache.phase != 0)
    {
        // Clamping the start to now gives 0 instead of a huge unsigned difference when now lies
        // before the phase start. The division turns nanoseconds into seconds.
        seconds = static_cast<double>(now - std::min(now, cache.phaseStartNanoseconds)) / 1e9;
        if (cache.phase == 1 && seconds >= outDuration)
        {
            showIncoming();
            // Blank values, or content that went inactive, have nothing to change in.
            const bool changeIn = inDuration > 0.0 && !(keyPresent && !cache.lastDynamicContentActive) &&
                                  MotionTemplateFieldsHaveValues(cache.displayedValues);
            cache.phase = changeIn ? 2 : 0;
            // The change in starts its own count from now, and time by which the change out
            // overran is dropped.
            cache.phaseStartNanoseconds = now;
            seconds = 0.0;
        }
        else if (cache.phase == 2 && seconds >= inDuration)
        {
            cache.phase = 0;
            seconds = 0.0;
        }
        else if (cache.phase == 1 && (!keyPresent || active))
        {
            // During the change out the settings carry both sets: the old values in
            // templateFieldValues and the coming ones here.
            settings.appliedFieldValues = cache.incomingValues;
        }
    }
    if (cache.phase == 0)
    {
        seconds = 0.0;
    }
    settings.templateFieldValues = cache.displayedValues;
    settings.dataChangePhase = static_cast<std::uint32_t>(cache.phase);
    settings.dataChangeSeconds = seconds;
}

// Copies incoming values straight into target for fields used only by elements with data events
// disabled. Such a field is updated, added or, if incoming lacks it, removed; other fields keep
// their target value. Both callers pass a list from the cache and hold its mutex.
void ApplyImmediateDataFields(const MotionTemplateDocumentSnapshot& document, const MotionTemplateTextPairs& incoming,
                              MotionTemplateTextPairs& target)
{
    std::set<std::wstring> immediate;
    std::set<std::wstring> transition;
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.Kind != MotionTemplateDocumentNodeKind::Element)
        {
            continue;
        }
        std::wstring name;
        if (document.WidgetTemplate)
        {
            name = WidgetNodeDataKey(node, WidgetNodeDataField(document, node));
        }
        else
        {
            std::wstring reference = ElementRawTextProperty(node.Properties, MotionTemplateElementPropertyKey::DataField, L"");
            if (reference.empty())
            {
                // The property wins over the node's own field id, and either one must lead to a
                // document field to give a name.
                reference = node.DataFieldId;
            }
            if (const MotionTemplateDocumentDataFieldRecord* field = FindDocumentField(document, reference))
            {
                name = BindingName(*field);
            }
        }
        if (name.empty())
        {
            continue;
        }
        if (ElementBoolProperty(node.Properties, MotionTemplateElementPropertyKey::DataEventsDisabled, false))
        {
            immediate.insert(std::move(name));
        }
        else
        {
            transition.insert(std::move(name));
        }
    }
    // A field shared by several elements skips the transition only if all of them disable data
    // events; one that does not is enough to keep it.
    std::erase_if(immediate, [&](const std::wstring& name) { return transition.contains(name); });
    if (immediate.empty())
    {
        return;
    }
    MotionTemplateTextPairs result = target;
    for (const std::wstring& name : immediate)
    {
        const auto from = std::find_if(incoming.begin(), incoming.end(), [&](const auto& p) { return p.first == name; });
        const auto to = FindPair(result, name);
        if (from != incoming.end() && to != result.end())
        {
            to->second = from->second;
        }
        else if (from != incoming.end())
        {
            result.push_back(*from);
        }
        else if (to != result.end())
        {
            result.erase(to);
        }
    }
    // The caller compares lists in order. With a = 1 in target and b = 2, a = 1 incoming, an
    // immediate b is appended after a, so the contents match but the order differs. Taking
    // incoming's own order then makes the lists equal and avoids a needless transition.
    MotionTemplateTextPairs sortedResult = result;
    MotionTemplateTextPairs sortedIncoming = incoming;
    std::sort(sortedResult.begin(), sortedResult.end());
    std::sort(sortedIncoming.begin(), sortedIncoming.end());
    target = sortedResult == sortedIncoming ? incoming : std::move(result);
}

// Whitespace counts as blank, and an empty list has no values, so both are treated as nothing to
// show when a transition is chosen.
bool MotionTemplateFieldsHaveValues(const MotionTemplateTextPairs& values)
{
    return std::any_of(values.begin(), values.end(),
                       [](const auto& pair) { return !TrimWhitespace(pair.second).empty(); });
}

void ResetMotionTemplateDataCache(MotionTemplateDataBindingCache* cache)
{
    if (cache == nullptr)
    {
        return;
    }
    std::lock_guard lock(cache->mutex);
    ResetLocked(*cache);
}

// Reads the stored phase without looking at the clock. A change whose time has run out is still
// reported until the next ApplyResolvedMotionTemplateFields call ends it.
bool MotionTemplateDataChangeInProgress(MotionTemplateDataBindingCache& cache)
{
    std::lock_guard lock(cache.mutex);
    return cache.phase != 0;
}

} // namespace Orvex::Native::Motion::Sources
