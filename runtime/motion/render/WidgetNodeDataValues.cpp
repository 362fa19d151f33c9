/*
 * Finds the text or image path that a widget node shows for the data it is bound to. A key is
 * resolved first, from the node's name or its data field; the value then comes from the settings'
 * field values, and failing that from the field default, the node's own property or a built-in
 * sample. Only keys with a known prefix and column name count as application data, and samples are
 * used only when the settings ask for the fallback. An empty optional means the node has no key,
 * while an empty string means it has one but nothing to show.
 */
#include "runtime/motion/render/WidgetNodeDataValues.h"

#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/render/ApplicationDataColumns.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"
#include "runtime/motion/render/MotionRenderVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Integrations
{
namespace
{

template <std::size_t N>
const ApplicationDataColumn* FindIn(const std::array<ApplicationDataColumn, N>& columns, std::wstring_view name)
{
    // Exact match; the pointer refers into the array passed in, so that array has to outlive it.
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [name](const ApplicationDataColumn& column) { return column.name == name; });
    return found == columns.end() ? nullptr : &*found;
}

// The dot is part of each prefix, so a key such as "chatter.x" doesn't match the chat one.
constexpr std::pair<std::wstring_view, ApplicationDataDataset> kPrefixes[] = {
    {L"chat.", ApplicationDataDataset::Chat},
    {L"stats.", ApplicationDataDataset::Stats},
    {L"events.", ApplicationDataDataset::Events},
};

} // namespace

const ApplicationDataColumn* FindApplicationDataColumn(ApplicationDataDataset dataset, std::wstring_view name)
{
    // Common columns are searched first and win over one of the same name in a dataset. Chat and
    // Events share the message columns.
    if (const ApplicationDataColumn* common = FindIn(kApplicationDataCommonColumns, name))
    {
        return common;
    }
    return dataset == ApplicationDataDataset::Stats ? FindIn(kApplicationDataStatisticsColumns, name)
                                                    : FindIn(kApplicationDataMessageColumns, name);
}

const ApplicationDataColumn* ApplicationDataKeyColumn(std::wstring_view key)
{
    for (const auto& [prefix, dataset] : kPrefixes)
    {
        if (key.starts_with(prefix))
        {
            // Only the first prefix is cut off, and the rest, which may hold dots itself, is the
            // column name: "stats.statistics.likes" looks up "statistics.likes". An unknown name
            // gives null.
            return FindApplicationDataColumn(dataset, key.substr(prefix.size()));
        }
    }
    return nullptr;
}

bool IsWidgetDataKey(std::wstring_view key)
{
    return ApplicationDataKeyColumn(key) != nullptr;
}

} // namespace Orvex::Native::Integrations

namespace Orvex::Native::Motion::Sources
{

using namespace std::string_view_literals;
namespace
{

using Integrations::ApplicationDataColumn;
using Integrations::ApplicationDataValueKind;

// A column named in the table gets its own sample; the others get one by value kind, so a number
// column without an entry shows 42. The views refer to string literals and outlive the call.
std::wstring_view Sample(const ApplicationDataColumn& column)
{
    static constexpr std::pair<std::wstring_view, std::wstring_view> kNamed[] = {
        {L"broadcast.liveIndicator", L"\u25CF LIVE"},
        {L"broadcast.isLive", L"true"},
        {L"broadcast.title", L"Live show"},
        {L"statistics.concurrentViewers", L"1248"},
        {L"statistics.totalViews", L"12480"},
        {L"statistics.likes", L"386"},
        {L"platform.name", L"YouTube"},
        {L"author.name", L"Alex Rivera"},
        {L"message.text", L"Hello, everyone!"},
        {L"payment.currency", L"USD"},
        {L"payment.formatted", L"$5.00"},
        {L"payment.amountMicros", L"5000000"},
        {L"membership.level", L"Member"},
        {L"gift.name", L"Rose"},
        {L"gift.count", L"1"},
        {L"gift.comboCount", L"1"},
    };
    for (const auto& [name, value] : kNamed)
    {
        if (name == column.name)
        {
            return value;
        }
    }
    switch (column.kind)
    {
    case ApplicationDataValueKind::Number:
        return L"42";
    case ApplicationDataValueKind::Boolean:
        return L"false";
    case ApplicationDataValueKind::Timestamp:
        return L"1735689600";
    case ApplicationDataValueKind::Image:
        return L"";
    case ApplicationDataValueKind::Parts:
        return L"Hello, everyone!";
    default:
        return L"\u2014";
    }
}

// Each stock text counts only for its own kind, which must already be normalized: "TextBlock" in a
// ticker is ordinary text.
bool IsPlaceholder(std::wstring_view kind, std::wstring_view value)
{
    return (kind == L"Text"sv && value == L"TextBlock"sv) || (kind == L"Text 3D"sv && value == L"Text 3D"sv) ||
           (kind == L"Ticker"sv && value == L"Ticker text"sv);
}

} // namespace

const MotionTemplateDocumentDataFieldRecord* WidgetNodeDataField(const MotionTemplateDocumentSnapshot& document,
                                                                 const MotionTemplateDocumentNodeRecord& node)
{
    // The id has priority, but one that matches no field doesn't end the search; the node's
    // DataField property is then tried as a key.
    if (!node.DataFieldId.empty())
    {
        for (const MotionTemplateDocumentDataFieldRecord& field : document.DataFields)
        {
            if (field.Id == node.DataFieldId)
            {
                return &field;
            }
        }
    }
    const std::wstring key = ElementRawTextProperty(node.Properties, MotionTemplateElementPropertyKey::DataField, L"");
    if (key.empty())
    {
        return nullptr;
    }
    for (const MotionTemplateDocumentDataFieldRecord& field : document.DataFields)
    {
        if (field.Key == key)
        {
            return &field;
        }
    }
    return nullptr;
}

std::wstring_view WidgetNodeDataKey(const MotionTemplateDocumentNodeRecord& node,
                                    const MotionTemplateDocumentDataFieldRecord* field)
{
    // A name that is itself a data key beats the linked field, but only for kinds that may carry a
    // data field. The returned view points into the node or the field, so it must not outlive
    // either.
    if (Integrations::IsWidgetDataKey(node.Name) && MotionTemplateElementPropertyIsAllowedForElementKind(
                                                        node.ElementKind, MotionTemplateElementPropertyKey::DataField))
    {
        return node.Name;
    }
    return field == nullptr ? std::wstring_view() : std::wstring_view(field->Key);
}

std::optional<std::wstring> WidgetNodeDataValue(const MotionTemplateDocumentSnapshot& document,
                                                const MotionTemplateDocumentNodeRecord& node,
                                                const MotionTemplateSettings& settings,
                                                MotionTemplateElementPropertyKey property)
{
    const MotionTemplateDocumentDataFieldRecord* field = WidgetNodeDataField(document, node);
    const std::wstring_view key = WidgetNodeDataKey(node, field);
    if (key.empty())
    {
        return std::nullopt;
    }
    // Only nodes with data events disabled read the applied values, and only when there are some;
    // the rest read the current template values.
    const bool applied =
        settings.appliedFieldValues.has_value() &&
        ElementBoolProperty(node.Properties, MotionTemplateElementPropertyKey::DataEventsDisabled, false);
    const MotionTemplateTextPairs& values = applied ? *settings.appliedFieldValues : settings.templateFieldValues;
    for (const auto& [name, value] : values)
    {
        if (name == key)
        {
            // An empty value is a valid answer in normal use. With the fallback on it counts as
            // missing, and the break goes on to the samples without looking at later pairs of the
            // same name.
            if (!settings.applicationDataFallback || !value.empty())
            {
                return value;
            }
            break;
        }
    }
    const ApplicationDataColumn* column = Integrations::ApplicationDataKeyColumn(key);
    // Such a key can only come from the field, since a node name is taken only when it names a
    // column. The field's default is then the answer, fallback or not.
    if (column == nullptr)
    {
        return field == nullptr ? std::wstring() : field->DefaultValue;
    }
    if (!settings.applicationDataFallback)
    {
        return std::wstring();
    }
    const std::wstring kind = NormalizeMotionTemplateElementKind(node.ElementKind);
    // Turns down texts that say nothing about the data: empty ones, the key itself, and the stock
    // text of the element's kind.
    const auto usable = [&](std::wstring_view candidate)
    { return !candidate.empty() && candidate != key && !IsPlaceholder(kind, candidate); };
    // When the node's name supplied the key, the field may stand for another one, and its default
    // would be the wrong data; hence the key comparison.
    if (field != nullptr && field->Key == key && usable(field->DefaultValue))
    {
        return field->DefaultValue;
    }
    // Reads the very property being resolved, so a text or path set on the node comes before the
    // built-in sample.
    const std::wstring own = ElementRawTextProperty(node.Properties, property, L"");
    if (usable(own))
    {
        return own;
    }
    if (property != MotionTemplateElementPropertyKey::ImagePath)
    {
        return std::wstring(Sample(*column));
    }
    // A text or number column has no picture to offer, and its sample must not be returned as an
    // image path.
    if (column->kind != ApplicationDataValueKind::Image)
    {
        return std::wstring();
    }
    // The platform icon column gets the YouTube icon, in line with the sample platform name; other
    // image columns get the avatar placeholder.
    return column->name == L"platform.icon"sv ? PlatformChatIconPath(L"YouTube") : PlatformChatAvatarPlaceholderPath();
}

} // namespace Orvex::Native::Motion::Sources
