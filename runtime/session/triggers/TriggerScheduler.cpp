/*
 * Runs trigger actions one at a time on a worker thread. Observers compare new input with the last
 * known state and pass matching rules to QueueLocked, which applies limits, chains and cooldowns
 * and builds one job of ordered steps. Run takes the job that is due first, performs one step and
 * puts the rest back. Steps carry their rule's revision and scope generation, so an edit or a lost
 * scope can cancel them. Callers of the Locked methods hold mutex_, which is released around poll_
 * and executor_ so that those may call back in.
 */
#include "runtime/session/triggers/TriggerScheduler.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace Orvex::Native::Runtime::Triggers
{
namespace
{

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kPollIntervalNs = 20 * kNsPerMs;
// Compared with "greater than", so with 255 jobs pending one more is still accepted, and at 256
// the next is refused.
constexpr std::size_t kPendingLimit = 255;
constexpr std::size_t kChainLimit = 64;
constexpr std::size_t kStepLimit = 1024;
// One nanosecond below a second: a repeated message is held back up to this age and reported again
// at exactly one second.
constexpr std::int64_t kReportThrottleNs = 999'999'999;
constexpr std::uint32_t kMotionGraphicsSourceType = 20;
constexpr std::uint32_t kMotionTemplateSourceType = 87;
constexpr std::int32_t kHideSourceAction = 101;
constexpr std::int32_t kSourceSelectedEvent = 100;
constexpr std::int32_t kApplicationEvent = 200;

constexpr wchar_t kTooManyPending[] = L"Too many trigger actions are pending. Review repeating rules and delays.";
constexpr wchar_t kRepeatingChain[] =
    L"A repeating trigger chain was stopped. Review actions that activate each other.";
constexpr wchar_t kTooLarge[] = L"This trigger sequence is too large. Reduce its actions or chained rules.";
constexpr wchar_t kTooManyTargets[] =
    L"Too many event targets are active. Restart the application before continuing automation.";
constexpr wchar_t kWorkerFailed[] = L"A trigger could not run. Check its actions and try again.";

std::int64_t SteadyNow()
{
    // The steady clock never goes backwards when the system time is set, so delays and cooldowns
    // keep their length.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lowers A-Z only, whatever the process locale.
std::wstring FoldAscii(std::wstring text)
{
    for (wchar_t& unit : text)
    {
        if (unit >= L'A' && unit <= L'Z')
        {
            unit = static_cast<wchar_t>(unit - L'A' + L'a');
        }
    }
    return text;
}

// Accepts 0 and the multiples of 5 from 5 to 600; 7 and 605 fail.
bool ValidSeconds(std::int64_t value) noexcept
{
    return value == 0 || (value >= 5 && value <= 600 && value % 5 == 0);
}

std::int64_t IntegerSetting(const Core::SourceDefinitionRecord& source, std::wstring_view key)
{
    // An entry with the right key but another kind is passed over. The 0 for a missing setting
    // cannot be told from a stored 0, and ValidSeconds accepts both.
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key && setting.value.kind == Core::SettingValueKind::Int64)
        {
            return setting.value.int64Value;
        }
    }
    return 0;
}

bool ChainHolds(const TriggerChain& chain, const std::wstring& id)
{
    return std::find(chain.begin(), chain.end(), id) != chain.end();
}

} // namespace

// An empty clock falls back to SteadyNow. A clock that is passed in decides when things are due,
// but the worker's wait still runs in real time, in pieces of at most 20 ms. No thread is started
// here.
TriggerScheduler::TriggerScheduler(TriggerActionExecutor executor, std::function<void()> poll,
                                   std::function<void(const std::wstring&)> diagnostics, TriggerClock clock)
    : executor_(std::move(executor)), poll_(std::move(poll)), diagnostics_(std::move(diagnostics)),
      clock_(clock ? std::move(clock) : TriggerClock(SteadyNow))
{
}

TriggerScheduler::~TriggerScheduler()
{
    // The worker uses the members, so it has to end before they are destroyed.
    Stop();
}

std::int64_t TriggerScheduler::Now() const
{
    return clock_();
}

void TriggerScheduler::Start(const Core::DomainSnapshot& domain)
{
    std::lock_guard lock(mutex_);
    if (!stopped_)
    {
        return;
    }
    if (worker_.joinable())
    {
        // A stop from the worker itself left it to be joined here.
        worker_.join();
    }
    // Old samples and state values must go, or the first observation after a restart would be
    // compared with the previous run. The counters for executed, canceled and rejected are kept.
    rules_.clear();
    lastSamples_.clear();
    sourceChains_.clear();
    selection_.clear();
    jobs_.clear();
    stateValues_.clear();
    autoHides_.clear();
    // Rules are loaded before the worker starts. The new thread also needs mutex_ to enter its
    // loop, so it first sees the finished state.
    UpdateRulesLocked(domain);
    stopped_ = false;
    worker_ = std::thread([this] { Run(); });
}

void TriggerScheduler::Stop()
{
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        // Counts whole jobs, however many steps each has left.
        canceled_ += jobs_.size();
        stopped_ = true;
        jobs_.clear();
        autoHides_.clear();
        // A thread cannot join itself. When an action calls Stop on the worker, worker_ is left
        // joinable and Run ends by itself once it sees stopped_.
        if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
        {
            worker = std::move(worker_);
        }
    }
    wake_.notify_all();
    if (worker.joinable())
    {
        // Joined after the lock is released, because Run needs mutex_ to come back from a callback
        // and see stopped_. A step that is already running is waited for, not interrupted.
        worker.join();
    }
}

bool TriggerScheduler::Running() const
{
    std::lock_guard lock(mutex_);
    return !stopped_;
}

void TriggerScheduler::UpdateAutoHidesLocked(const Core::DomainSnapshot& domain, const ScopeObservation& scopes)
{
    // The pointers refer to records inside `domain`, so the map must not outlive this call.
    std::map<std::wstring, const Core::SourceDefinitionRecord*> motionSources;
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        if (source.source_type_value == kMotionGraphicsSourceType ||
            source.source_type_value == kMotionTemplateSourceType)
        {
            motionSources.try_emplace(source.id, &source);
        }
    }
    const std::int64_t now = Now();
    std::set<std::wstring> kept;
    for (const auto& [id, item] : scopes.items)
    {
        // An item that is not shown in a live scene is left out of `kept` and loses its entry
        // below. When it appears again it gets a new start time and can be hidden again.
        if (!scopes.Shown(id) || !scopes.liveScenes.contains(item->scene_id))
        {
            continue;
        }
        const auto source = motionSources.find(item->source_id);
        if (source == motionSources.end())
        {
            continue;
        }
        const std::int64_t autoHide = IntegerSetting(*source->second, L"autoHide.seconds");
        const std::int64_t showDelay = IntegerSetting(*source->second, L"showDelay.seconds");
        if (!ValidSeconds(autoHide) || !ValidSeconds(showDelay))
        {
            continue;
        }
        kept.insert(id);
        const auto [entry, inserted] = autoHides_.try_emplace(id);
        AutoHide& hide = entry->second;
        if (inserted)
        {
            // The start moves only for a new entry or a changed show delay. A change of the hide
            // time alone keeps the start, and unchanged settings keep the deadline and `fired`, so
            // unrelated domain updates do not prolong the display.
            hide.start = now;
        }
        else if (hide.autoHideSeconds == autoHide && hide.showDelaySeconds == showDelay)
        {
            continue;
        }
        else if (hide.showDelaySeconds != showDelay)
        {
            hide.start = now;
        }
        hide.autoHideSeconds = autoHide;
        hide.showDelaySeconds = showDelay;
        // With a start at 0 s, a show delay of 5 s and a hide time of 10 s, the deadline is 15 s.
        // If the hide time becomes 20 s at 12 s, the result is max(5, 12) + 20 = 32 s; counting
        // from `now` gives the item the full new time.
        hide.deadline = std::max(hide.start + showDelay * 1000 * kNsPerMs, now) + autoHide * 1000 * kNsPerMs;
        hide.fired = false;
    }
    std::erase_if(autoHides_, [&](const auto& entry) { return !kept.contains(entry.first); });
}

// Brings rules_ in line with the active collections, then drops what no longer fits. Existing
// entries are updated in place, so cooldown times survive an edit.
void TriggerScheduler::UpdateRulesLocked(const Core::DomainSnapshot& domain)
{
    const ScopeObservation scopes = ObserveScopes(domain);
    UpdateAutoHidesLocked(domain, scopes);

    std::set<std::wstring> activeCollections;
    for (const Core::CollectionRecord& collection : domain.collections)
    {
        if (collection.is_active)
        {
            activeCollections.insert(collection.id);
        }
    }
    std::set<std::wstring> seen;
    std::set<std::wstring> scopeSources;
    for (const Core::TriggerRecord& trigger : domain.triggers)
    {
        if (!activeCollections.contains(trigger.collection_id))
        {
            continue;
        }
        seen.insert(trigger.id);
        if (!trigger.scope_source_definition_id.empty())
        {
            scopeSources.insert(trigger.scope_source_definition_id);
        }
        const auto [entry, inserted] = rules_.try_emplace(trigger.id);
        Rule& rule = entry->second;
        if (inserted || rule.record != trigger)
        {
            rule.record = trigger;
            // One counter serves all rules, so a rule that was removed and added again gets a
            // revision that no earlier step carries, not even one of a job the worker is holding.
            rule.revision = ++ruleRevisions_;
        }
        bool live = true;
        if (trigger.scope_kind != static_cast<std::int32_t>(Core::TriggerScopeKind::Application))
        {
            live = scopes.liveScenes.contains(trigger.scope_scene_id);
            if (trigger.scope_kind == static_cast<std::int32_t>(Core::TriggerScopeKind::SourceCard))
            {
                live = live && scopes.Shown(trigger.scope_id);
            }
        }
        // The generation grows only when a live scope is lost, not when it returns. That way a
        // step can tell that its scope was gone in between, even if it is live again when the step
        // is due.
        if (rule.scopeLive && !live)
        {
            ++rule.scopeGeneration;
        }
        rule.scopeLive = live;
    }
    std::erase_if(rules_, [&](const auto& entry) { return !seen.contains(entry.first); });
    // Samples of sources that no loaded rule refers to are forgotten. If such a rule comes back,
    // the next sample is a fresh baseline and not compared with an outdated one.
    std::erase_if(lastSamples_, [&](const auto& entry) { return !scopeSources.contains(entry.first); });
    std::erase_if(sourceChains_, [&](const auto& entry) { return !scopeSources.contains(entry.first); });

    const std::size_t before = jobs_.size();
    std::erase_if(jobs_,
                  [&](const Job& job) {
                      // One invalid step removes its whole job, including steps that belong to
                      // other rules. The job the worker is running is not in jobs_; its next step
                      // is checked when it is taken.
                      return std::any_of(job.steps.begin(), job.steps.end(),
                                         [&](const Step& step) { return !StepValidLocked(step); });
                  });
    canceled_ += before - jobs_.size();
}

bool TriggerScheduler::StepValidLocked(const Step& step) const
{
    // A step holds as long as its rule exists, is enabled and has not been edited. If the rule
    // stops with its scope, the generation must match too: a step queued at generation 3 fails
    // once the scope has gone and come back, which makes it 4.
    const auto found = rules_.find(step.ruleId);
    if (found == rules_.end())
    {
        return false;
    }
    const Rule& rule = found->second;
    return rule.record.is_enabled && rule.revision == step.revision &&
           (!rule.record.stop_when_scope_inactive || rule.scopeGeneration == step.scopeGeneration);
}

void TriggerScheduler::ObserveDomain(const Core::DomainSnapshot& previous, const Core::DomainSnapshot& current)
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
        {
            return;
        }
        // Must come before any queueing. Jobs built earlier would carry the old revision or
        // generation, and this same update would cancel them.
        UpdateRulesLocked(current);
        const ScopeObservation before = ObserveScopes(previous);
        const ScopeObservation after = ObserveScopes(current);
        for (const Core::CollectionRecord& collection : current.collections)
        {
            if (!collection.is_active)
            {
                continue;
            }
            const auto old =
                std::find_if(previous.collections.begin(), previous.collections.end(),
                             [&](const Core::CollectionRecord& record) { return record.id == collection.id; });
            // A collection that was not in the previous snapshot sends no event, even if it is
            // active from the start.
            if (old != previous.collections.end() && !old->is_active)
            {
                EmitLocked(kApplicationEvent, L"collection.activated");
            }
        }
        // A rule that this very change added must not fire on it, so only rules known to the
        // previous snapshot are considered.
        std::set<std::wstring> previousIds;
        for (const Core::TriggerRecord& trigger : previous.triggers)
        {
            previousIds.insert(trigger.id);
        }
        // Rules that share event kind and scope go into one job and run one after another; other
        // groups get jobs of their own with separate due times.
        std::map<std::pair<std::int32_t, std::wstring>, std::vector<std::wstring>> groups;
        for (const auto& [id, rule] : rules_)
        {
            if (rule.record.is_enabled && previousIds.contains(id) &&
                RuleFiresOnChange(previous, before, current, after, rule.record))
            {
                groups[{rule.record.event_kind, rule.record.scope_id}].push_back(id);
            }
        }
        for (const auto& [key, ids] : groups)
        {
            QueueLocked(ids, false);
        }
    }
    wake_.notify_all();
}

void TriggerScheduler::ObserveSelection(const std::vector<std::wstring>& sceneItemIds)
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
        {
            return;
        }
        // The set drops duplicate ids, and only items that were not selected before send an event.
        // An item that is deselected and selected again counts as new.
        std::set<std::wstring> selection(sceneItemIds.begin(), sceneItemIds.end());
        for (const std::wstring& id : selection)
        {
            if (!selection_.contains(id))
            {
                EmitLocked(kSourceSelectedEvent, id);
            }
        }
        selection_ = std::move(selection);
    }
    wake_.notify_all();
}

void TriggerScheduler::ObserveApplicationEvent(const std::wstring& name)
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
        {
            return;
        }
        EmitLocked(kApplicationEvent, name);
    }
    wake_.notify_all();
}

void TriggerScheduler::ObserveApplicationState(std::wstring_view activeName, std::wstring_view inactiveName,
                                               const std::wstring& key, const std::wstring& value, bool initial)
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
        {
            return;
        }
        // The active name is part of the key, so two states can use the same `key` without
        // overwriting each other.
        const std::pair<std::wstring, std::wstring> stateKey{std::wstring(activeName), key};
        const auto found = stateValues_.find(stateKey);
        const bool known = found != stateValues_.end();
        if (known && found->second == value)
        {
            return;
        }
        // The limit applies to new keys only; states that are already known keep working when the
        // table is full.
        if (!known && stateValues_.size() >= kTriggerStateKeyLimit)
        {
            RecordFailureLocked(kTooManyTargets);
            return;
        }
        stateValues_[stateKey] = value;
        // An initial value is stored as the baseline and sends nothing, even when it differs from
        // a known one.
        if (initial)
        {
            return;
        }
        std::wstring_view emitted;
        if (known)
        {
            // Without an inactive name, each change sends the active name. With the names "on" and
            // "off", a change to "true" sends "on" and a change to any other value sends "off".
            emitted = inactiveName.empty() || value == L"true" ? activeName : inactiveName;
        }
        else if (!inactiveName.empty() && value == L"true")
        {
            emitted = activeName;
        }
        if (emitted.empty())
        {
            return;
        }
        EmitLocked(kApplicationEvent, std::wstring(emitted));
    }
    wake_.notify_all();
}

void TriggerScheduler::ObserveSource(const std::wstring& sourceId, const SourceObservation& sample)
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
        {
            return;
        }
        const auto last = lastSamples_.find(sourceId);
        if (last == lastSamples_.end())
        {
            // One sample shows no change, so the first one is only remembered.
            lastSamples_.emplace(sourceId, sample);
            return;
        }
        // Stores the new sample and keeps the old one for the comparison in a single step.
        const SourceObservation previous = std::exchange(last->second, sample);
        const bool playing = sample.state == kPlaybackPlaying;
        // Playback counts as started when it was not playing before or when the position went
        // back, as after a loop: 9 s followed by 1 s. The chain in effect at that moment replaces
        // the stored one, even if it is empty.
        if (playing && (previous.state != kPlaybackPlaying || sample.positionNs < previous.positionNs))
        {
            sourceChains_[sourceId] = CaptureTriggerChain();
        }
        TriggerChain chain = CaptureTriggerChain();
        // A later sample may arrive with no chain in effect. The chain stored at the start then
        // stands in, so if rule R started the source and also listens to its end, R is recognized
        // as repeating.
        if (chain.empty())
        {
            if (const auto stored = sourceChains_.find(sourceId); stored != sourceChains_.end())
            {
                chain = stored->second;
            }
        }
        // QueueLocked takes its chain from the current scope and not from a parameter, so this
        // object has to live until the groups are queued.
        TriggerChainScope scope(std::move(chain));
        std::map<std::pair<std::int32_t, std::wstring>, std::vector<std::wstring>> groups;
        for (const auto& [id, rule] : rules_)
        {
            if (rule.record.scope_source_definition_id == sourceId && PlaybackRuleFires(rule.record, previous, sample))
            {
                groups[{rule.record.event_kind, rule.record.scope_id}].push_back(id);
            }
        }
        for (const auto& [key, ids] : groups)
        {
            QueueLocked(ids, false);
        }
    }
    wake_.notify_all();
}

std::vector<std::wstring> TriggerScheduler::WatchedSources() const
{
    std::lock_guard lock(mutex_);
    // The set gives each source once, in sorted order, however many enabled rules with event kinds
    // 107 to 199 refer to it.
    std::set<std::wstring> sources;
    for (const auto& [id, rule] : rules_)
    {
        if (rule.record.is_enabled && rule.record.event_kind > 106 && rule.record.event_kind < 200 &&
            !rule.record.scope_source_definition_id.empty())
        {
            sources.insert(rule.record.scope_source_definition_id);
        }
    }
    return {sources.begin(), sources.end()};
}

// An empty result means that the rule was queued; any other text says why it was not. The steps
// run later on the worker, so their outcome is not part of the result.
std::wstring TriggerScheduler::Request(const std::wstring& ruleId, const std::wstring& ruleName)
{
    std::wstring result;
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
        {
            return L"Triggers are unavailable while the application is closing.";
        }
        const std::wstring folded = FoldAscii(ruleName);
        std::vector<std::wstring> matches;
        for (const auto& [id, rule] : rules_)
        {
            // A given id decides alone and the name is ignored. Without an id the name is compared
            // with A-Z folded, so "intro" finds "INTRO"; if both are empty, nothing matches.
            if (!ruleId.empty() ? id == ruleId : !ruleName.empty() && FoldAscii(rule.record.name) == folded)
            {
                matches.push_back(id);
            }
        }
        if (matches.empty())
        {
            return L"Choose an available trigger in the active collection.";
        }
        // Only a search by name can get here, because ids are the keys of rules_.
        if (matches.size() > 1)
        {
            return L"More than one trigger has that name. Select the specific trigger.";
        }
        result = QueueLocked(matches, true);
    }
    wake_.notify_all();
    return result;
}

std::wstring TriggerScheduler::StatusJson() const
{
    std::lock_guard lock(mutex_);
    // "pending" counts jobs, with the running one added because it is no longer in jobs_, while
    // "executed" counts steps. A running job with three steps is one pending and ends as three
    // executed. Only numbers and Booleans are written, so no escaping is needed.
    return std::wstring(L"{\"running\":") + (stopped_ ? L"false" : L"true") + L",\"pending\":" +
           std::to_wstring(jobs_.size() + (executing_ ? 1 : 0)) + L",\"executed\":" + std::to_wstring(executed_) +
           L",\"canceled\":" + std::to_wstring(canceled_) + L",\"rejected\":" + std::to_wstring(rejected_) + L"}";
}

void TriggerScheduler::EmitLocked(std::int32_t eventKind, const std::wstring& scope)
{
    std::vector<std::wstring> ids;
    for (const auto& [id, rule] : rules_)
    {
        // Disabled rules are not filtered here; QueueLocked skips them. The matches of one event
        // form a single job.
        if (rule.record.event_kind == eventKind && rule.record.scope_id == scope)
        {
            ids.push_back(id);
        }
    }
    QueueLocked(ids, false);
}

// Builds one job from the rules that may run now. An explicit request gets a text for each refusal
// it can be told about, while for events a disabled or cooling rule is passed over silently.
// Cooldowns start only when a job is really queued.
std::wstring TriggerScheduler::QueueLocked(const std::vector<std::wstring>& ruleIds, bool explicitRequest)
{
    if (ruleIds.empty())
    {
        return {};
    }
    const std::int64_t now = Now();
    const TriggerChain chain = CaptureTriggerChain();
    if (jobs_.size() + (executing_ ? 1 : 0) > kPendingLimit || chain.size() >= kChainLimit)
    {
        RecordFailureLocked(kTooManyPending);
        return lastFailure_;
    }
    std::vector<Rule*> selected;
    for (const std::wstring& id : ruleIds)
    {
        const auto found = rules_.find(id);
        if (found == rules_.end())
        {
            continue;
        }
        Rule& rule = found->second;
        if (!rule.record.is_enabled)
        {
            if (explicitRequest)
            {
                return L"This trigger is disabled.";
            }
            continue;
        }
        // A rule that is already in the chain would trigger itself again: when A starts B, the
        // chain is A, B, and a further A is refused here. Other rules of the same event still go
        // on.
        if (ChainHolds(chain, id))
        {
            RecordFailureLocked(kRepeatingChain);
            continue;
        }
        // `queued` lets a rule run the first time, when there is no last time to measure from.
        // With a cooldown of 250 ms, a rule queued at 0 ms is refused at 249 ms and accepted at
        // 250 ms.
        if (!rule.queued || now - rule.lastQueuedAt >= static_cast<std::int64_t>(rule.record.cooldown_ms) * kNsPerMs)
        {
            selected.push_back(&rule);
            continue;
        }
        if (explicitRequest)
        {
            return L"This trigger is cooling down. Try again shortly.";
        }
    }
    // The id settles equal display orders, so the order of the steps does not depend on how the
    // ids were collected.
    std::stable_sort(selected.begin(), selected.end(),
                     [](const Rule* left, const Rule* right)
                     {
                         if (left->record.display_order != right->record.display_order)
                         {
                             return left->record.display_order < right->record.display_order;
                         }
                         return left->record.id < right->record.id;
                     });
    Job job;
    job.chain = chain;
    for (const Rule* rule : selected)
    {
        bool first = true;
        for (const Core::TriggerActionRecord& action : rule->record.actions)
        {
            if (!action.is_enabled)
            {
                continue;
            }
            Step step;
            step.ruleId = rule->record.id;
            step.revision = rule->revision;
            step.scopeGeneration = rule->scopeGeneration;
            step.action = action;
            // Negative delays count as 0. Two delays of up to 2,147,483,647 ms still fit in 32
            // unsigned bits when added below.
            step.delayMs = static_cast<std::uint32_t>(std::max(0, action.delay_ms));
            // The rule's own delay goes to its first enabled action. A rule delay of 500 ms with
            // actions of 100 and 200 ms gives steps of 600 and 200 ms.
            if (first)
            {
                step.delayMs += static_cast<std::uint32_t>(std::max(0, rule->record.delay_ms));
                first = false;
            }
            job.steps.push_back(std::move(step));
        }
    }
    if (job.steps.empty())
    {
        return explicitRequest ? L"Enable at least one action before running this trigger." : L"";
    }
    if (job.steps.size() > kStepLimit)
    {
        RecordFailureLocked(kTooLarge);
        return lastFailure_;
    }
    // Reached only after all refusals, so a job that is empty or too large costs no rule its
    // cooldown.
    for (Rule* rule : selected)
    {
        rule->lastQueuedAt = now;
        rule->queued = true;
    }
    // Decides between jobs due at the same time. A job that is put back keeps its number and so
    // stays ahead of younger ones.
    job.sequence = ++jobSequence_;
    job.due = now + static_cast<std::int64_t>(job.steps.front().delayMs) * kNsPerMs;
    jobs_.push_back(std::move(job));
    wake_.notify_all();
    return {};
}

void TriggerScheduler::RecordFailureLocked(const std::wstring& text)
{
    // Each failure is counted, including those whose report is held back below.
    ++rejected_;
    const std::int64_t now = Now();
    // Only the same text within the throttle time is held back; a different text is reported at
    // once. lastReportAt_ does not move for a held-back message, so a steady stream is still
    // reported about once a second.
    const bool repeated = reported_ && text == lastFailure_ && now - lastReportAt_ <= kReportThrottleNs;
    lastFailure_ = text;
    if (repeated || !diagnostics_)
    {
        return;
    }
    lastReportAt_ = now;
    reported_ = true;
    try
    {
        // Called with mutex_ held, so a slow callback stalls the observers and the worker. Its
        // exceptions stop here, as Run also calls this method from its catch block, where one more
        // would end the thread.
        diagnostics_(text);
    }
    catch (...)
    {
    }
}

void TriggerScheduler::Run()
{
    // Due at once, so the first pass starts with a poll.
    std::int64_t nextPoll = Now();
    std::unique_lock lock(mutex_);
    while (!stopped_)
    {
        try
        {
            std::int64_t now = Now();
            if (now >= nextPoll)
            {
                // Set before the call in case poll_ throws: the next attempt then still waits 20
                // ms and does not follow immediately.
                nextPoll = now + kPollIntervalNs;
                if (poll_)
                {
                    lock.unlock();
                    poll_();
                    lock.lock();
                }
                // Counted again from the end of the poll, so a slow poll is also followed by a
                // full interval in which jobs can run.
                nextPoll = Now() + kPollIntervalNs;
                // Stop may have run while the lock was free.
                if (stopped_)
                {
                    break;
                }
                now = Now();
            }

            const auto hide = std::find_if(autoHides_.begin(), autoHides_.end(),
                                           [&](const auto& entry) {
                                               return entry.second.autoHideSeconds > 0 && !entry.second.fired &&
                                                      entry.second.deadline <= now;
                                           });
            if (hide != autoHides_.end())
            {
                // Marked before the lock is released, so the item is not hidden twice, even if the
                // action fails. `hide` must not be used after the call, because a domain update
                // may have erased the entry meanwhile.
                hide->second.fired = true;
                Core::TriggerActionRecord action;
                action.action_kind = kHideSourceAction;
                action.is_enabled = true;
                action.target_scene_item_id = hide->first;
                lock.unlock();
                std::wstring result = executor_ ? executor_(action) : std::wstring();
                lock.lock();
                if (!result.empty())
                {
                    RecordFailureLocked(result);
                }
                // One hide is handled per pass, ahead of any job. Starting over reads the time
                // again and looks for the next one.
                continue;
            }

            const auto next = std::min_element(jobs_.begin(), jobs_.end(),
                                               [](const Job& left, const Job& right) {
                                                   return left.due != right.due ? left.due < right.due
                                                                                : left.sequence < right.sequence;
                                               });
            if (next == jobs_.end() || next->due > now)
            {
                const std::int64_t until = next == jobs_.end() ? nextPoll : std::min(next->due, nextPoll);
                // Waits for the next job or poll, whichever is first, and for no more than 20 ms.
                // The clamp also covers a moment that has already passed. Waking early does no
                // harm, since the loop checks everything again.
                const std::int64_t waitNs = std::clamp<std::int64_t>(until - now, 0, kPollIntervalNs);
                wake_.wait_for(lock, std::chrono::nanoseconds(waitNs));
                continue;
            }
            // The job leaves jobs_ before the lock is released, because observers may change that
            // container while the action runs. From here on executing_ stands for it in the limit
            // and in the status.
            Job job = std::move(*next);
            jobs_.erase(next);
            Step step = std::move(job.steps.front());
            job.steps.pop_front();
            if (!StepValidLocked(step))
            {
                // The job is local by now, so `continue` discards its remaining steps too.
                ++canceled_;
                continue;
            }
            executing_ = true;
            lock.unlock();
            std::wstring result;
            {
                TriggerChain chain = job.chain;
                // The running rule joins the chain for the time of the call, so whatever the
                // action sets off is queued with it and cannot lead back to this rule.
                chain.push_back(step.ruleId);
                TriggerChainScope scope(std::move(chain));
                result = executor_ ? executor_(step.action) : std::wstring();
            }
            lock.lock();
            executing_ = false;
            if (!result.empty())
            {
                RecordFailureLocked(result);
                // A failed action ends its job: later steps are not put back and the step does not
                // count as executed.
                continue;
            }
            ++executed_;
            // Stop has already emptied jobs_, so a job put back after it would stay behind as
            // pending.
            if (!job.steps.empty() && !stopped_)
            {
                // The delay runs from the end of the previous step: if an action takes 300 ms and
                // the next delay is 200 ms, the next one starts 500 ms after the first began.
                job.due = Now() + static_cast<std::int64_t>(job.steps.front().delayMs) * kNsPerMs;
                jobs_.push_back(std::move(job));
            }
        }
        catch (...)
        {
            // A throwing poll_ or executor_ leaves the lock released, while the state below and
            // the loop condition need it held. The job in hand is lost, and the worker carries on
            // with the next.
            if (!lock.owns_lock())
            {
                lock.lock();
            }
            executing_ = false;
            RecordFailureLocked(kWorkerFailed);
        }
    }
}

} // namespace Orvex::Native::Runtime::Triggers
