#pragma once

#include "runtime/media/providers/SourceProviderDataServices.h"
#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionTemplateSettings.h"
#include "runtime/motionsources/MotionTickerPlaybackClock.h"

#include <cstdint>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// What a running motion template or widget source keeps between its frames about its
// data: the bound data source's last table, the values shown and the data change
// transition between them, frozen values, the manual rows' automatic advance and the
// scroll clocks of its ticker elements. Every access holds the mutex.
namespace Orvex::Native::Motion::Sources
{

struct MotionTemplateManualAdvance
{
    bool valid = false;
    double startSeconds = 0.0;
    double lastSeconds = 0.0;
    std::int32_t startRow = 0;
    std::size_t rowCount = 0;
    std::uint64_t intervalSeconds = 0;
    bool loop = false;
    std::wstring templateId;
};

using SharedDataSourceSnapshot = std::shared_ptr<const Runtime::Providers::SourceProviderDataSourceSnapshot>;

struct MotionTemplateDataBindingCache
{
    // Frame bookkeeping of the template snapshot build.
    std::uint64_t liveGeneration = 0;
    bool lastLive = true;
    std::optional<MotionTemplateTextPairs> lastLiveValues;
    std::optional<MotionTemplateTextPairs> frozenValues;
    std::wstring tickerTemplateId;
    std::map<std::wstring, MotionTickerPlaybackClock> tickerClocks;
    MotionTemplateManualAdvance manualAdvance;

    std::mutex mutex;
    // Immutable once cached: readers keep their pointer after the mutex is released.
    SharedDataSourceSnapshot dataSourceSnapshot;

    // Application data of widgets, indexed chat, stats, events.
    std::array<SharedDataSourceSnapshot, 3> widgetDatasets;
    std::uint64_t widgetRuleFieldsGeneration = 0;
    bool widgetRuleFieldsValid = false;
    std::shared_ptr<const std::set<std::wstring>> widgetRuleFields;

    bool hasDisplayedValues = false;
    MotionTemplateTextPairs displayedValues;
    MotionTemplateTextPairs incomingValues;
    bool dynamicContentSeen = false;
    bool lastDynamicContentActive = true;
    // 0 idle, 1 changing out (old values shown), 2 changing in (new values shown).
    std::int32_t phase = 0;
    std::uint64_t phaseStartNanoseconds = 0;
};

// The bound data source's table, fetched only when its revision moved on; empty without
// a service, a cache, an owner or a bound source id, and when the source cannot be read
// (which also resets the cache).
SharedDataSourceSnapshot ResolveDataSourceSnapshot(const MotionTemplateSettings& settings,
                                                   const Runtime::Providers::ISourceProviderDataSource* dataSource,
                                                   MotionTemplateDataBindingCache* cache, std::wstring_view ownerKey);

// The data source's own selection when it has one; else none for a provider-backed
// table; else the row text ("selected" or empty: none; a whole base-10 number in range).
bool TryResolveDataSourceSelectedRowIndex(std::wstring_view rowText,
                                          const Runtime::Providers::SourceProviderDataSourceSnapshot& snapshot,
                                          std::size_t& rowIndex);

// The first column whose name equals the name, both trimmed and lower-cased.
std::optional<std::size_t> FindBindingColumnIndex(const Runtime::Providers::SourceProviderDataSourceSnapshot& snapshot,
                                                  std::wstring_view name);

// One row of the bound table mapped onto the document's data fields by the source's field
// bindings. A table, column or format that cannot be used fails the whole binding and
// changes nothing.
Runtime::Providers::SourceProviderResult
ApplyMotionTemplateDataBinding(const MotionTemplateDocumentSnapshot& document, MotionTemplateSettings& settings,
                               const Runtime::Providers::SourceProviderDataSourceSnapshot* snapshot,
                               MotionTemplateDataBindingCache* cache, std::uint64_t nowNanoseconds, bool& resolved);

// The selected manual row mapped onto the document's data fields (their key, else
// their id): every field starts empty, the row's pairs fill them; a document without
// fields takes the row's pairs as they are. Never fails.
Runtime::Providers::SourceProviderResult
ApplyMotionTemplateManualData(const MotionTemplateDocumentSnapshot& document, MotionTemplateSettings& settings,
                              MotionTemplateDataBindingCache* cache, std::uint64_t nowNanoseconds, bool& resolved);

// Shows `incoming` through the template's data change storyboards: the old values stay
// through "data change out", the new ones appear with "data change in". Fields shown
// only by elements that take no part in data events change at once.
void ApplyResolvedMotionTemplateFields(MotionTemplateSettings& settings, MotionTemplateDataBindingCache& cache,
                                       const MotionTemplateDocumentSnapshot& document,
                                       MotionTemplateTextPairs incoming, bool dynamicContentKeyPresent,
                                       bool dynamicContentActive, std::uint64_t nowNanoseconds);

// Carries the changes of fields shown only by data-event-free elements from `incoming`
// into `target`; when that makes them hold the same pairs, `target` becomes `incoming`.
void ApplyImmediateDataFields(const MotionTemplateDocumentSnapshot& document, const MotionTemplateTextPairs& incoming,
                              MotionTemplateTextPairs& target);

// Some value is not blank.
bool MotionTemplateFieldsHaveValues(const MotionTemplateTextPairs& values);

// Forgets the cached table, the shown values and the transition; frame bookkeeping stays.
void ResetMotionTemplateDataCache(MotionTemplateDataBindingCache* cache);

// A data change transition is running.
bool MotionTemplateDataChangeInProgress(MotionTemplateDataBindingCache& cache);

// Moves `manualSelectedRow` on by one row every interval since the advance started
// (wrapping with loop, stopping at the last row without); a change of rows, interval,
// loop, start row or template, or time running backwards, starts the advance over.
void AdvanceMotionTemplateManualRow(MotionTemplateSettings& settings, MotionTemplateDataBindingCache& cache,
                                    double elapsedSeconds);

} // namespace Orvex::Native::Motion::Sources
