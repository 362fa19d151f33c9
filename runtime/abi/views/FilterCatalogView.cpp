/*
 * Builds the filter catalogue for the host: filters, their parameters, and each parameter's
 * options, range rules and conditions. PrepareFilterCatalogView copies the catalogue from the
 * session, has PopulateFilterCatalogSnapshot localise and flatten it, then marks favourites and
 * recent filters from the settings. The views point into nested vectors of the owner, so these are
 * sized in advance or finished before an address is taken. Condition lists from all levels share
 * one storage in the owner, whose capacity is counted beforehand.
 */
#include "runtime/abi/views/FilterCatalogView.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/filters/FilterCatalogPreferences.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <memory>

namespace Orvex::Native::Runtime
{

namespace
{

// Kinds 1 to 7 pass and others, such as 0 or 8, become 3. The cast to unsigned makes a negative
// kind large, so it fails the upper bound.
std::int32_t ParameterKindView(Core::FilterParameterKind kind) noexcept
{
    const auto value = static_cast<std::uint32_t>(kind);
    return value >= 1 && value <= 7 ? static_cast<std::int32_t>(value) : 3;
}

// The owner's condition storage grows by one parent list per call; a parent's list is
// complete before its address is handed out, and the outer vectors were reserved to
// their final length, so no list moves afterwards.
const std::vector<OrvexRuntimeFilterParameterConditionView>&
AddConditionList(OwnedFilterCatalogSnapshot& owner, const std::vector<Core::FilterParameterConditionRecord>& conditions)
{
    // Both outer vectors grow together, so the views and the value texts of one parent sit at the
    // same index.
    std::vector<OrvexRuntimeFilterParameterConditionView>& views = owner.conditions.emplace_back();
    std::vector<std::vector<OrvexRuntimeTextView>>& values = owner.conditionValues.emplace_back();
    PopulateFilterParameterConditionViews(conditions, views, values);
    return views;
}

// Must match the number of AddConditionList calls made by PopulateFilterCatalogSnapshot, because
// the reserved capacity is what keeps earlier lists in place. Another kind of parent with
// conditions has to be counted here too.
std::size_t ConditionListCount(const std::vector<Core::FilterCatalogRecord>& catalog) noexcept
{
    std::size_t count = 0;
    for (const Core::FilterCatalogRecord& record : catalog)
    {
        for (const Core::FilterParameterDefinitionRecord& definition : record.parameters)
        {
            // One list for the parameter itself, plus one for each option and range rule: 3
            // options and 2 rules give 1 + 3 + 2 = 6. Parents without conditions count as well, as
            // they still get an empty list.
            count += 1 + definition.options.size() + definition.rangeRules.size();
        }
    }
    return count;
}

} // namespace

// Replaces the contents of both output vectors. Each view points into the value list at its own
// index, so the caller has to keep valueLists alive and unchanged for as long as the views are
// used.
void PopulateFilterParameterConditionViews(const std::vector<Core::FilterParameterConditionRecord>& conditions,
                                           std::vector<OrvexRuntimeFilterParameterConditionView>& views,
                                           std::vector<std::vector<OrvexRuntimeTextView>>& valueLists)
{
    // Both vectors get their full length before the loop, so the references taken inside it and
    // the addresses stored in the views aren't disturbed by growth.
    views.assign(conditions.size(), OrvexRuntimeFilterParameterConditionView{});
    valueLists.assign(conditions.size(), {});
    for (std::size_t index = 0; index < conditions.size(); ++index)
    {
        const Core::FilterParameterConditionRecord& condition = conditions[index];
        std::vector<OrvexRuntimeTextView>& values = valueLists[index];
        values.reserve(condition.values.size());
        for (const std::wstring& value : condition.values)
        {
            values.push_back(MakeTextView(value));
        }
        OrvexRuntimeFilterParameterConditionView& view = views[index];
        view.size = sizeof(OrvexRuntimeFilterParameterConditionView);
        view.parameterKey = MakeTextView(condition.parameterId);
        // Read after the values are all in place; taken earlier, the pointer would miss an
        // allocation made later.
        view.values = DataOrNull(values);
        view.valueCount = values.size();
    }
}

// Writes the record's array and count but not its size or owner, which PrepareFilterCatalogView
// sets. The outer vectors are replaced, so views handed out from an earlier fill of the same owner
// would no longer be valid.
void PopulateFilterCatalogSnapshot(OwnedFilterCatalogSnapshot& owner, OrvexRuntimeFilterCatalogSnapshot& record)
{
    // Has to come first: the names and labels below are read from this catalogue, and texts made
    // before the localisation would not reflect it.
    LocalizeFilterCatalogForUi(owner.catalog);
    RuntimeAbiTextScope scope(owner.texts);
    const std::vector<Core::FilterCatalogRecord>& catalog = owner.catalog;
    // The vectors that mirror the catalogue are given their length at once and filled by index, so
    // their elements keep their places during the loops.
    owner.records.assign(catalog.size(), OrvexRuntimeFilterCatalogRecordView{});
    owner.definitions.assign(catalog.size(), {});
    owner.options.assign(catalog.size(), {});
    owner.rangeRules.assign(catalog.size(), {});
    owner.conditions.clear();
    owner.conditionValues.clear();
    // Condition lists are appended instead, so they rely on reserved capacity. If the count were
    // too low, growth would move the lists and break the references that AddConditionList
    // returned.
    owner.conditions.reserve(ConditionListCount(catalog));
    owner.conditionValues.reserve(ConditionListCount(catalog));

    for (std::size_t recordIndex = 0; recordIndex < catalog.size(); ++recordIndex)
    {
        const Core::FilterCatalogRecord& filter = catalog[recordIndex];
        // These three share the filter's index, and within them the parameter's index:
        // options[4][1] holds the options of the fifth filter's second parameter.
        std::vector<OrvexRuntimeFilterParameterDefinitionView>& definitions = owner.definitions[recordIndex];
        std::vector<std::vector<OrvexRuntimeFilterParameterOptionView>>& options = owner.options[recordIndex];
        std::vector<std::vector<OrvexRuntimeFilterParameterRangeRuleView>>& rules = owner.rangeRules[recordIndex];
        definitions.assign(filter.parameters.size(), OrvexRuntimeFilterParameterDefinitionView{});
        options.assign(filter.parameters.size(), {});
        rules.assign(filter.parameters.size(), {});
        for (std::size_t parameterIndex = 0; parameterIndex < filter.parameters.size(); ++parameterIndex)
        {
            const Core::FilterParameterDefinitionRecord& parameter = filter.parameters[parameterIndex];
            std::vector<OrvexRuntimeFilterParameterOptionView>& optionViews = options[parameterIndex];
            optionViews.assign(parameter.options.size(), OrvexRuntimeFilterParameterOptionView{});
            for (std::size_t optionIndex = 0; optionIndex < parameter.options.size(); ++optionIndex)
            {
                const Core::FilterParameterOptionRecord& option = parameter.options[optionIndex];
                const auto& conditions = AddConditionList(owner, option.conditions);
                OrvexRuntimeFilterParameterOptionView& view = optionViews[optionIndex];
                view.size = sizeof(OrvexRuntimeFilterParameterOptionView);
                view.value = MakeTextView(option.value);
                view.label = MakeTextView(option.label);
                view.conditions = DataOrNull(conditions);
                view.conditionCount = conditions.size();
            }
            // This reference stays in use until the definition is written below, while the range
            // rules add further lists to the same storage. It survives because the storage was
            // reserved for all of them.
            const auto& visibility = AddConditionList(owner, parameter.conditions);
            std::vector<OrvexRuntimeFilterParameterRangeRuleView>& ruleViews = rules[parameterIndex];
            ruleViews.assign(parameter.rangeRules.size(), OrvexRuntimeFilterParameterRangeRuleView{});
            for (std::size_t ruleIndex = 0; ruleIndex < parameter.rangeRules.size(); ++ruleIndex)
            {
                const Core::FilterParameterRangeRuleRecord& rule = parameter.rangeRules[ruleIndex];
                const auto& conditions = AddConditionList(owner, rule.conditions);
                OrvexRuntimeFilterParameterRangeRuleView& view = ruleViews[ruleIndex];
                view.size = sizeof(OrvexRuntimeFilterParameterRangeRuleView);
                view.label = MakeTextView(rule.label);
                view.minimum = rule.minimum;
                view.maximum = rule.maximum;
                view.step = rule.step;
                view.conditions = DataOrNull(conditions);
                view.conditionCount = conditions.size();
            }
            // Written after the options, conditions and rules, so each pointer it stores leads to
            // a finished list.
            OrvexRuntimeFilterParameterDefinitionView& view = definitions[parameterIndex];
            view.size = sizeof(OrvexRuntimeFilterParameterDefinitionView);
            view.key = MakeTextView(parameter.id);
            view.displayName = MakeTextView(parameter.label);
            view.kind = ParameterKindView(parameter.kind);
            view.defaultValue = MakeTextView(parameter.defaultValue);
            // The limits are copied even when hasRange is off, so the flag has to be read along
            // with them.
            view.minimum = parameter.minimum;
            view.maximum = parameter.maximum;
            view.step = parameter.step;
            view.hasRange = Flag(parameter.hasRange);
            view.editorFlags = parameter.editorFlags;
            view.options = DataOrNull(optionViews);
            view.optionCount = optionViews.size();
            view.conditions = DataOrNull(visibility);
            view.conditionCount = visibility.size();
            view.rangeRules = DataOrNull(ruleViews);
            view.rangeRuleCount = ruleViews.size();
        }
        OrvexRuntimeFilterCatalogRecordView& view = owner.records[recordIndex];
        view.size = sizeof(OrvexRuntimeFilterCatalogRecordView);
        // The id shown to the host is the filter's kind text; the favourites and recents are
        // matched against the same field.
        view.id = MakeTextView(filter.kind);
        view.displayName = MakeTextView(filter.name);
        view.category = MakeTextView(filter.category);
        view.description = MakeTextView(filter.description);
        // Audio gives 2 and every other processing domain gives 1.
        view.kind = filter.domain == Core::FilterProcessingDomain::Audio ? 2u : 1u;
        view.supportsSourceOwners = Flag(filter.appliesToSources);
        view.supportsSceneItemOwners = Flag(filter.appliesToSceneItems);
        view.supportsSceneOwners = Flag(filter.appliesToScenes);
        view.dependencyUnavailable = Flag(filter.dependencyUnavailable);
        view.providerId = MakeTextView(filter.providerId);
        view.providerName = MakeTextView(filter.providerName);
        view.providerVersion = MakeTextView(filter.providerVersion);
        view.providerFlags = filter.providerFlags;
        view.parameters = DataOrNull(definitions);
        view.parameterCount = definitions.size();
    }
    record.records = DataOrNull(owner.records);
    record.recordCount = owner.records.size();
}

// If the catalogue can't be copied, the record is left as it was. Favourites and recents are
// extras: without them the view is still returned as a success.
OrvexRuntimeStatus PrepareFilterCatalogView(const ApplicationSession& session,
                                            OrvexRuntimeFilterCatalogSnapshot& record)
{
    auto owner = std::make_unique<OwnedFilterCatalogSnapshot>();
    if (RuntimeResult copied = session.CopyCoreFilterCatalog(owner->catalog); copied.Failed())
    {
        return ToStatus(copied);
    }
    record = OrvexRuntimeFilterCatalogSnapshot{};
    record.size = sizeof(OrvexRuntimeFilterCatalogSnapshot);
    // Must run before the preferences are applied, since it creates the record views that the loop
    // below changes in place.
    PopulateFilterCatalogSnapshot(*owner, record);

    // Without a core session or a settings state the block below is skipped, and each filter keeps
    // isFavorite and recentRank at 0 from its zeroed view.
    const Core::CoreSession* core = session.CoreSession();
    const std::shared_ptr<const Core::SettingSnapshotList> settings =
        core == nullptr ? nullptr : core->AcquireSettingsState();
    if (settings != nullptr)
    {
        const std::vector<std::wstring> favourites =
            Core::ReadFilterCatalogPreferences(*settings, L"filters.catalog.favorites");
        const std::vector<std::wstring> recents =
            Core::ReadFilterCatalogPreferences(*settings, L"filters.catalog.recents");
        // Views and catalogue entries have the same order and length, so one index serves both.
        // The comparison uses the catalogue's own string, which avoids reading the id back from
        // its text view.
        for (std::size_t index = 0; index < owner->records.size(); ++index)
        {
            const std::wstring& id = owner->catalog[index].kind;
            OrvexRuntimeFilterCatalogRecordView& view = owner->records[index];
            view.isFavorite = Flag(std::find(favourites.begin(), favourites.end(), id) != favourites.end());
            const auto recent = std::find(recents.begin(), recents.end(), id);
            if (recent != recents.end())
            {
                // Ranks start at 1, leaving 0 to mean that the filter isn't in the list: the first
                // entry gives 0 + 1 = 1, the third gives 3. If an id is listed twice, the search
                // stops at the first, so the lower rank counts.
                view.recentRank = static_cast<std::uint32_t>(recent - recents.begin()) + 1;
            }
        }
    }
    // Given up as the last step, so an exception in the preference code still frees the owner. The
    // record's array pointer stays correct, as the loop above changed the views without moving
    // them.
    record.owner = owner.release();
    return OkStatus();
}

} // namespace Orvex::Native::Runtime
