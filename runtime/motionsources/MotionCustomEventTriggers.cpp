/*
 * Each call tests watched data values against the rules and starts at most one custom event.
 * Evaluate drives it: it refreshes the rules for a new generation, tests them when its signature
 * has moved, then takes an event from the queue once the context's phase allows. inputs_ and
 * matched_ run parallel to rules_ by index, so the three must change size together. matched_
 * remembers that a test held, which makes a rule queue its event on the change to true and not for
 * as long as it stays true.
 */
#include "runtime/motionsources/MotionCustomEventTriggers.h"

#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motionsources/MotionTemplateDataBinding.h"

#include <algorithm>

namespace Orvex::Native::Motion::Sources
{

namespace
{

// One more than the text limit, so a value cut to this length is still too long for Test: 5000
// characters become 4097 and are refused, not compared as a shortened text.
constexpr std::size_t kMaxObservedCharacters = 4097;
constexpr std::size_t kMaxTextValueCharacters = 4096;

// The first pair wins when a name occurs twice. The pointer leads into `pairs` and lasts only as
// long as they do.
const std::wstring* FirstValue(const MotionTemplateTextPairs& pairs, const std::wstring& name)
{
    const auto found = std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == name; });
    return found != pairs.end() ? &found->second : nullptr;
}

// The value the rule watches in this frame, or none.
std::optional<std::wstring> ObservedValue(const MotionTemplateCustomEventRule& rule, const MotionTemplateSettings& settings,
                                          const MotionTemplateDocumentSnapshot& document,
                                          const Runtime::Providers::SourceProviderDataSourceSnapshot* dataSource,
                                          const MotionTemplateTextPairs& fields)
{
    // A widget takes its values from widgetEventValues alone; dataSourceMode plays no part.
    if (settings.isWidget)
    {
        if (rule.mode != L"widget")
        {
            return std::nullopt;
        }
        const std::wstring* value = FirstValue(settings.widgetEventValues, rule.field);
        return value != nullptr ? std::optional<std::wstring>(*value) : std::nullopt;
    }
    switch (settings.dataSourceMode)
    {
    case MotionTemplateDataSourceMode::Manual: {
        if (rule.mode != L"manual" || settings.manualRows.empty())
        {
            return std::nullopt;
        }
        // With three rows, a selection of 7 reads row 2 and one of -1 reads row 0. The empty check
        // above keeps the upper bound from falling below 0, which clamp requires.
        const auto row = static_cast<std::size_t>(
            std::clamp<std::int64_t>(settings.manualSelectedRow, 0, static_cast<std::int64_t>(settings.manualRows.size()) - 1));
        const std::wstring* value = FirstValue(settings.manualRows[row], rule.field);
        return value != nullptr ? std::optional<std::wstring>(*value) : std::nullopt;
    }
    case MotionTemplateDataSourceMode::Local: {
        if (rule.mode != L"local")
        {
            return std::nullopt;
        }
        // A field goes by its key, or by its id when the key is empty. It must exist in the
        // document even if `fields` has a value of that name; without such a value its default is
        // watched.
        const auto field = std::find_if(document.DataFields.begin(), document.DataFields.end(), [&](const auto& f) {
            return (f.Key.empty() ? f.Id : f.Key) == rule.field;
        });
        if (field == document.DataFields.end())
        {
            return std::nullopt;
        }
        const std::wstring* value = FirstValue(fields, rule.field);
        return value != nullptr ? *value : field->DefaultValue;
    }
    case MotionTemplateDataSourceMode::DataBinding: {
        if (rule.mode != L"dataBinding" || dataSource == nullptr || dataSource->dataSourceId != rule.source)
        {
            return std::nullopt;
        }
        std::size_t row = 0;
        if (!TryResolveDataSourceSelectedRowIndex(settings.dataBindingRow, *dataSource, row))
        {
            return std::nullopt;
        }
        // A row may be shorter than the column list, so the index is checked against the row as
        // well; a missing cell counts as no value.
        const auto column = std::find(dataSource->columns.begin(), dataSource->columns.end(), rule.field);
        const auto columnIndex = static_cast<std::size_t>(column - dataSource->columns.begin());
        if (column == dataSource->columns.end() || columnIndex >= dataSource->rows[row].size())
        {
            return std::nullopt;
        }
        return dataSource->rows[row][columnIndex];
    }
    }
    return std::nullopt;
}

// Both sides are parsed as Number, so "+5" equals "5" here though not as text. notEqual turns only
// ordering 0 round: 5 against 7 gives false, and with notEqual true. An unreadable side or an
// ordering outside 0..4 gives none.
template <typename Number> std::optional<bool> Compare(const MotionTemplateCustomEventRule& rule, std::wstring_view observed)
{
    const std::optional<Number> left = ParseMotionCustomEventNumber<Number>(observed);
    const std::optional<Number> right = ParseMotionCustomEventNumber<Number>(rule.value);
    if (!left || !right)
    {
        return std::nullopt;
    }
    switch (rule.ordering)
    {
    case 0: return (*left == *right) != rule.notEqual;
    case 1: return *left > *right;
    case 2: return *left < *right;
    case 3: return *left >= *right;
    case 4: return *left <= *right;
    default: return std::nullopt;
    }
}

// The rule's test on a newly observed value; none when the value does not fit.
std::optional<bool> Test(const MotionTemplateCustomEventRule& rule, const std::wstring& observed)
{
    switch (rule.dataType)
    {
    case MotionCustomEventDataType::Text:
        if (observed.size() > kMaxTextValueCharacters)
        {
            return std::nullopt;
        }
        return (observed == rule.value) != rule.notEqual;
    case MotionCustomEventDataType::WholeNumber:
        return Compare<std::int64_t>(rule, observed);
    case MotionCustomEventDataType::DecimalNumber:
        return Compare<double>(rule, observed);
    }
    return std::nullopt;
}

} // namespace

// Clearing rulesRead_ forces a new read even for a generation already seen. With matched_ gone, a
// rule whose test already holds can queue its event again.
void MotionCustomEventTriggers::Reset()
{
    rules_.clear();
    rulesRead_ = false;
    rulesGeneration_ = 0;
    inputs_.clear();
    matched_.clear();
    queue_.clear();
    signature_.reset();
    inputWarning_ = false;
}

// Unlike Reset this keeps the rules and their generation. The missing signature makes the next
// evaluation test them all afresh.
void MotionCustomEventTriggers::ClearEvaluation()
{
    std::fill(matched_.begin(), matched_.end(), false);
    std::fill(inputs_.begin(), inputs_.end(), MotionCustomEventInputState{});
    signature_.reset();
    inputWarning_ = false;
    queue_.clear();
}

// On failure the old rules stay and the generation is not recorded, so the next call reads again.
bool MotionCustomEventTriggers::RefreshRules(const Runtime::Providers::SourceProviderSettings& sourceSettings,
                                             bool isWidget, std::uint64_t generation)
{
    // The flag is needed because 0, the initial rulesGeneration_, may also be a real generation.
    if (rulesRead_ && rulesGeneration_ == generation)
    {
        return true;
    }
    std::vector<MotionTemplateCustomEventRule> read;
    if (!ReadMotionCustomEventRules(sourceSettings, read, isWidget))
    {
        return false;
    }
    rulesRead_ = true;
    rulesGeneration_ = generation;
    if (read == rules_)
    {
        return true;
    }
    std::vector<MotionCustomEventInputState> inputs(read.size());
    std::vector<bool> matched(read.size(), false);
    for (std::size_t index = 0; index < read.size(); ++index)
    {
        // A rule that is still there keeps its last value and match wherever it now stands, so
        // editing one rule does not fire the others again. If A and B become B and C, B takes its
        // state from index 1 to index 0 and C starts empty.
        const auto held = std::find(rules_.begin(), rules_.end(), read[index]);
        if (held != rules_.end())
        {
            const auto at = static_cast<std::size_t>(held - rules_.begin());
            inputs[index] = inputs_[at];
            matched[index] = matched_[at];
        }
    }
    rules_ = std::move(read);
    inputs_ = std::move(inputs);
    matched_ = std::move(matched);
    queue_.clear();
    return true;
}

void MotionCustomEventTriggers::EvaluateRules(const MotionTemplateSettings& settings,
                                              const MotionTemplateDocumentSnapshot& document,
                                              const Runtime::Providers::SourceProviderDataSourceSnapshot* dataSource,
                                              const MotionTemplateTextPairs& fields)
{
    for (std::size_t index = 0; index < rules_.size(); ++index)
    {
        const MotionTemplateCustomEventRule& rule = rules_[index];
        MotionCustomEventInputState& input = inputs_[index];
        // The state of a rule for another template is left as it is, not cleared.
        if (rule.template_ != settings.templateId)
        {
            continue;
        }
        std::optional<std::wstring> observed = ObservedValue(rule, settings, document, dataSource, fields);
        if (!observed)
        {
            // Only the input state is forgotten; matched_ stays. A value that vanishes and returns
            // unchanged is tested again but does not queue its event a second time.
            input = {};
            continue;
        }
        if (observed->size() > kMaxObservedCharacters)
        {
            observed->resize(kMaxObservedCharacters);
        }
        // An unchanged value is not tested again and keeps its inputInvalid mark.
        if (input.lastValue == observed)
        {
            continue;
        }
        input.lastValue = *observed;
        input.inputInvalid = false;
        const std::optional<bool> holds = Test(rule, *observed);
        if (!holds)
        {
            // A value that does not fit leaves matched_ alone. For "greater than 10", 12 queues
            // the event, "abc" only marks the input, 15 queues nothing, 8 clears the match and 11
            // queues again.
            input.inputInvalid = true;
            continue;
        }
        if (!*holds)
        {
            matched_[index] = false;
            continue;
        }
        if (matched_[index])
        {
            continue;
        }
        // An event without length, already waiting or beyond the 64th is not queued. The rule
        // counts as matched all the same, so it tries again only after its test has failed once.
        if (MotionCustomEventDuration(document, rule.event) > 0.0 &&
            std::find(queue_.begin(), queue_.end(), rule.event) == queue_.end() && queue_.size() < kMaxQueuedEvents)
        {
            queue_.push_back(rule.event);
        }
        matched_[index] = true;
    }
    inputWarning_ = std::any_of(inputs_.begin(), inputs_.end(), [](const auto& input) { return input.inputInvalid; });
}

// Testing comes before the checks that hold events back, so changes seen while the template is
// busy still reach the queue. `context` is written only when an event starts.
std::optional<std::wstring> MotionCustomEventTriggers::Evaluate(const Runtime::Providers::SourceProviderSettings& sourceSettings,
                                                                const MotionTemplateSettings& settings,
                                                                const MotionTemplateDocumentSnapshot& document,
                                                                const Runtime::Providers::SourceProviderDataSourceSnapshot* dataSource,
                                                                const MotionTemplateTextPairs& fields,
                                                                MotionGraphicsRuntimeContext& context,
                                                                std::uint64_t generation)
{
    if (settings.animationPlaybackMode == MotionTemplateAnimationPlaybackMode::Off)
    {
        ClearEvaluation();
        return std::nullopt;
    }
    if (!RefreshRules(sourceSettings, settings.isWidget, generation))
    {
        return std::nullopt;
    }
    // Values are read again only when one of these parts differs, so whatever a rule watches must
    // move one of them to be noticed. The last flag tells a missing data source from one at
    // revision 0.
    const Signature signature{generation, document.Revision, dataSource != nullptr ? dataSource->revision : 0,
                              settings.manualSelectedRow, dataSource != nullptr};
    if (!signature_ || !(*signature_ == signature))
    {
        signature_ = signature;
        EvaluateRules(settings, document, dataSource, fields);
    }
    if (settings.dataChangePhase == 1 || queue_.empty())
    {
        return std::nullopt;
    }
    // With a "Transition In" of 2 seconds, an event waits at 1.5 seconds elapsed and may start at
    // 2.
    if (context.phase == 1 && MotionTemplateStoryboardDurationSeconds(document, L"Transition In") > context.phaseElapsedSeconds)
    {
        return std::nullopt;
    }
    // Phase 3 is the one set below, so a started event plays to its end before the next begins.
    if (context.phase == 3 && MotionCustomEventDuration(document, context.activeCustomEvent) > context.phaseElapsedSeconds)
    {
        return std::nullopt;
    }
    // Lengths are checked again because the document may have changed since the event was queued.
    // In OneTime mode the context's active event is dropped too: with A active and A, B waiting, B
    // starts in this same call.
    while (!queue_.empty())
    {
        std::wstring event = std::move(queue_.front());
        queue_.pop_front();
        if (MotionCustomEventDuration(document, event) <= 0.0 ||
            (settings.animationPlaybackMode == MotionTemplateAnimationPlaybackMode::OneTime &&
             event == context.activeCustomEvent))
        {
            continue;
        }
        // Phase, name and elapsed time change together, since the phase 3 check above reads all
        // three on the next call.
        context.phase = 3;
        context.activeCustomEvent = event;
        context.phaseElapsedSeconds = 0.0;
        return event;
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Motion::Sources
