/*
 * Builds the field records of a command form and reads the text views of a runtime snapshot. The
 * field builders are layered: each one appends through AddRequiredField and then adjusts the
 * record it gets back, so a change there reaches every kind of field. The view helpers treat a
 * null view as empty and join surrogate pairs when they meet wide text. The snapshot searches are
 * built on them and return pointers into the snapshot, which must therefore outlive the results.
 */
#include "automation/src/commands/CommandFields.h"

#include "automation/src/AutomationUiMessages.h"

#include <utility>

namespace Orvex::Native::Automation
{

// The label is resolved now, so the record keeps the text and not the key. Members not set here
// keep their defaults, for example 0 for minimum and maximum, until the caller changes them
// through the returned reference.
LocalControlCommandField& AddRequiredField(CommandFieldList& fields, std::string key, std::wstring_view labelKey,
                                           std::string type)
{
    LocalControlCommandField field;
    field.key = std::move(key);
    field.label = AutomationUiMessage(labelKey);
    field.type = std::move(type);
    field.required = true;
    fields.push_back(std::move(field));
    return fields.back();
}

// The values are the texts "true" and "false", and the default has to equal one of them to name a
// choice.
LocalControlCommandField& AddOnOffField(CommandFieldList& fields, std::string key, std::wstring_view labelKey)
{
    LocalControlCommandField& field = AddRequiredField(fields, std::move(key), labelKey, "boolean");
    field.defaultValue = L"true";
    field.options.push_back(
        {L"true", AutomationUiMessage(L"assistant.effects.on.WorkspaceCommandModel.WorkspaceControlFields2"), {}});
    field.options.push_back(
        {L"false", AutomationUiMessage(L"assistant.effects.off.WorkspaceCommandModel.WorkspaceControlFields2"), {}});
    return field;
}

LocalControlCommandField& AddOptionalField(CommandFieldList& fields, std::string key, std::wstring_view labelKey,
                                           std::string type)
{
    LocalControlCommandField& field = AddRequiredField(fields, std::move(key), labelKey, std::move(type));
    field.required = false;
    return field;
}

LocalControlCommandField& AddOptionalOnOffField(CommandFieldList& fields, std::string key,
                                                std::wstring_view labelKey)
{
    LocalControlCommandField& field = AddOnOffField(fields, std::move(key), labelKey);
    field.required = false;
    // AddOnOffField has already set "true"; left in place, an optional field would still carry a
    // default.
    field.defaultValue.clear();
    return field;
}

std::vector<LocalControlCommandOption> BooleanOptions()
{
    return {{L"true", AutomationUiMessage(L"assistant.effects.on.WorkspaceCommandModel.BooleanOptions"), {}},
            {L"false", AutomationUiMessage(L"assistant.effects.off.WorkspaceCommandModel.BooleanOptions"), {}}};
}

std::wstring ViewText(const OrvexRuntimeTextView& view)
{
    std::wstring text;
    if (view.data == nullptr)
    {
        return text;
    }
    // An upper bound: a surrogate pair takes two units but adds one character.
    text.reserve(view.length);
    for (std::uint64_t index = 0; index < view.length; ++index)
    {
        const char16_t unit = view.data[index];
        // A high surrogate is joined only when a low one follows within the length. A lone
        // surrogate goes through the plain copy below, so malformed text is kept and not dropped.
        if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < view.length && view.data[index + 1] >= 0xDC00 &&
            view.data[index + 1] <= 0xDFFF)
        {
            text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (view.data[index + 1] - 0xDC00)));
            ++index;
            continue;
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

bool ViewEquals(const OrvexRuntimeTextView& view, std::wstring_view text) noexcept
{
    // Ids are compared unit by unit; an id with characters outside the basic plane
    // compares through its wide form.
    std::size_t at = 0;
    // A null view runs no rounds whatever its length says, so it equals only the empty text.
    for (std::uint64_t index = 0; index < (view.data == nullptr ? 0 : view.length); ++index)
    {
        std::uint32_t point = view.data[index];
        if (point >= 0xD800 && point <= 0xDBFF && index + 1 < view.length && view.data[index + 1] >= 0xDC00 &&
            view.data[index + 1] <= 0xDFFF)
        {
            // The units D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra index
            // step skips the low half, while the position in the wide text moves by one, which is
            // why the two are counted apart.
            point = 0x10000 + ((point - 0xD800) << 10) + (view.data[index + 1] - 0xDC00);
            ++index;
        }
        if (at >= text.size() || static_cast<std::uint32_t>(text[at]) != point)
        {
            return false;
        }
        ++at;
    }
    // Text left over means the view was only a prefix: "ab" does not equal "abc".
    return at == text.size();
}

bool ViewEmpty(const OrvexRuntimeTextView& view) noexcept
{
    return view.data == nullptr || view.length == 0;
}

namespace
{

// Both sides hold the same kind of units, so no pairs need joining. Null and zero-length views are
// equal to each other, whichever side they are on.
bool SameView(const OrvexRuntimeTextView& left, const OrvexRuntimeTextView& right) noexcept
{
    const std::uint64_t leftLength = left.data == nullptr ? 0 : left.length;
    const std::uint64_t rightLength = right.data == nullptr ? 0 : right.length;
    if (leftLength != rightLength)
    {
        return false;
    }
    for (std::uint64_t index = 0; index < leftLength; ++index)
    {
        if (left.data[index] != right.data[index])
        {
            return false;
        }
    }
    return true;
}

} // namespace

// Matches are added after the options the field already has, with the layout id as the value and
// its name as the label.
void AppendCollectionLayouts(LocalControlCommandField& field, const OrvexRuntimeCoreDomainSnapshot& snapshot,
                             std::wstring_view collectionId)
{
    for (std::uint64_t index = 0; index < snapshot.layoutCount; ++index)
    {
        const OrvexRuntimeCoreLayoutView& layout = snapshot.layouts[index];
        if (ViewEquals(layout.collectionId, collectionId))
        {
            field.options.push_back({ViewText(layout.id), ViewText(layout.name), {}});
        }
    }
}

// The first source with the id wins. The pointer refers to the snapshot's own row and must not be
// used after the snapshot is gone; null means no row matched.
const OrvexRuntimeCoreSourceView* FindSource(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                             const OrvexRuntimeTextView& id) noexcept
{
    for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
    {
        if (SameView(snapshot.sources[index].id, id))
        {
            return &snapshot.sources[index];
        }
    }
    return nullptr;
}

const OrvexRuntimeCoreSceneView* FindScene(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                           const OrvexRuntimeTextView& id) noexcept
{
    for (std::uint64_t index = 0; index < snapshot.sceneCount; ++index)
    {
        if (SameView(snapshot.scenes[index].id, id))
        {
            return &snapshot.scenes[index];
        }
    }
    return nullptr;
}

std::wstring InstanceLabel(const OrvexRuntimeCoreDomainSnapshot& snapshot, const OrvexRuntimeCoreSceneView& scene,
                           const OrvexRuntimeCoreSceneItemView& item)
{
    const OrvexRuntimeCoreSourceView* source = FindSource(snapshot, item.sourceId);
    // Order counts from 0 and the label from 1, so order 0 of source "Camera" in scene "Main"
    // reads "Main / Camera (#1)". With no source row it reads "Main /  (#1)", so the item can
    // still be told apart by its number.
    return ViewText(scene.name) + L" / " + (source == nullptr ? std::wstring() : ViewText(source->name)) + L" (#" +
           std::to_wstring(item.order + 1) + L")";
}

} // namespace Orvex::Native::Automation
