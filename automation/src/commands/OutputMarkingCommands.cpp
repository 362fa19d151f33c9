// Output marking: the manual mark state of a layout's outputs and the saved mark
// sessions of recording and broadcast profiles.

#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <cstdint>

namespace Orvex::Native::Automation
{

namespace
{

// Ids resolved from command names. Behind operation 154 the form and the payload tell the commands
// apart by these ids, so both need the same names.
struct MarkingIds
{
    std::uint32_t history = CommandIdOf(L"output.marking.history.get");
    std::uint32_t rangeUpdate = CommandIdOf(L"output.marking.range.update");
    std::uint32_t rangesDelete = CommandIdOf(L"output.marking.ranges.delete");
    std::uint32_t rangesExport = CommandIdOf(L"output.marking.ranges.export");
};

const MarkingIds& Ids()
{
    // Built on first use instead of at program load, so the name lookups run once and not before
    // they are needed.
    static const MarkingIds ids;
    return ids;
}

constexpr std::size_t kMarkingTextLimit = 512;
// Shared by the form and the payload check, which keeps the advertised limit and the enforced one
// equal.
constexpr std::size_t kMostRangeIds = 10000;

// Live streams (1) and recordings (2) keep mark sessions; no other kind does.
void AppendMarkingProfiles(LocalControlCommandField& field, const OrvexRuntimeCoreDomainSnapshot& view,
                           std::wstring_view collectionId)
{
    for (std::uint64_t index = 0; index < view.outputProfileCount; ++index)
    {
        const OrvexRuntimeCoreOutputProfileView& profile = view.outputProfiles[index];
        if (ViewEquals(profile.collectionId, collectionId) && (profile.kind == 1 || profile.kind == 2))
        {
            field.options.push_back({ViewText(profile.id), ViewText(profile.name), {}});
        }
    }
}

LocalControlCommandField& AddIntegerField(CommandFieldList& fields, std::string key, std::wstring_view labelKey,
                                          bool required, const wchar_t* defaultValue, double minimum, double maximum)
{
    // Starts as a required field and then takes the caller's choice. Bounds are doubles, which
    // hold 4294967295 exactly.
    LocalControlCommandField& field = AddRequiredField(fields, std::move(key), labelKey, "integer");
    field.required = required;
    field.defaultValue = defaultValue;
    field.minimum = minimum;
    field.maximum = maximum;
    return field;
}

// A present JSON integer, 64 bits wide; none for an absent or non-integer value.
std::optional<std::int64_t> JsonInteger(const PayloadBuilder& builder, std::string_view key)
{
    const auto found = builder.parameters.find(key);
    if (found == builder.parameters.end())
    {
        return std::nullopt;
    }
    if (const std::int64_t* integer = found->second.Integer())
    {
        return *integer;
    }
    return std::nullopt;
}

bool HasNul(std::wstring_view text) noexcept
{
    // JSON text can contain U+0000, and a reader that stops at the first NUL would see a shorter
    // identifier than the one given.
    return text.find(L'\0') != std::wstring_view::npos;
}

// Absent keys leave integer 1 and the flag unset. Integer 1 is also the start time of a range
// update, so this must not run for that command.
void OptionalOffsetAndInclusion(PayloadBuilder& builder)
{
    if (builder.Has("offset"))
    {
        builder.SetInteger(1, builder.ReadInteger("offset"));
    }
    if (builder.Has("includeActive"))
    {
        builder.SetFlag(builder.ReadRequiredBoolean("includeActive") ? 1 : 0);
    }
}

} // namespace

// Returns false, with no field added, when the command belongs to neither of the two marking
// operations. True means the form is complete.
bool OutputMarkingFields(FieldContext& context)
{
    const std::uint32_t operation = Operation(context.commandId);
    if (operation != 153 && operation != 154)
    {
        return false;
    }
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    CommandFieldList& fields = context.fields;
    // The first operation asks for the layout alone; the profile, artifact and range fields below
    // belong to the saved sessions of the second.
    if (operation == 153)
    {
        AppendCollectionLayouts(AddRequiredField(fields, "layoutId",
                                                 L"assistant.workspace.layout.WorkspaceCommandModel.WorkspaceControlFields4",
                                                 "choice"),
                                view, context.collectionId);
        return true;
    }
    const MarkingIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    AppendCollectionLayouts(AddRequiredField(fields, "layoutId",
                                             L"assistant.workspace.layout.WorkspaceCommandModel.WorkspaceControlFields3",
                                             "choice"),
                            view, context.collectionId);
    AppendMarkingProfiles(AddRequiredField(fields, "outputProfileId", L"automation.output.marking.history.profile", "choice"),
                          view, context.collectionId);
    LocalControlCommandField& artifact =
        AddRequiredField(fields, "artifactId", L"automation.output.marking.history.artifact", "text");
    // History can be read without naming an artifact, while the other commands work on one
    // particular artifact.
    artifact.required = id != ids.history;
    artifact.maxLength = kMarkingTextLimit;
    if (id == ids.rangeUpdate)
    {
        AddRequiredField(fields, "rangeId", L"automation.output.marking.rangeId", "text").maxLength = kMarkingTextLimit;
        // The lower bounds 0 and 1 form the smallest legal pair, since the payload demands an end
        // later than the start.
        AddIntegerField(fields, "inMilliseconds", L"automation.output.marking.inMilliseconds", true, L"0", 0, 4294967295.0);
        AddIntegerField(fields, "outMilliseconds", L"automation.output.marking.outMilliseconds", true, L"1", 1,
                        4294967295.0);
    }
    if (id == ids.rangesDelete || id == ids.rangesExport)
    {
        LocalControlCommandField& ranges =
            AddRequiredField(fields, "rangeIds", L"automation.output.marking.history.rangeIds", "array");
        // The list is bounded by count and by the length of each id, and the form asks for
        // distinct ids.
        ranges.maxItems = kMostRangeIds;
        ranges.maxLength = kMarkingTextLimit;
        ranges.uniqueItems = true;
    }
    if (id == ids.history)
    {
        LocalControlCommandField& include =
            AddRequiredField(fields, "includeActive", L"automation.output.marking.includeActive", "boolean");
        include.required = false;
        include.defaultValue = L"false";
        include.options = BooleanOptions();
        AddIntegerField(fields, "offset", L"automation.output.marking.history.offset", false, L"0", 0, 1000000);
    }
    return true;
}

// An empty optional means the command is not a marking one and the builder is untouched. Otherwise
// the result is that of Finish or Refuse. Texts 1 and 2 hold layout and collection, 4 the profile,
// 5 the artifact and 6 the range.
std::optional<bool> OutputMarkingPayload(PayloadBuilder& builder)
{
    const std::uint32_t operation = Operation(builder.commandId);
    if (operation != 153 && operation != 154)
    {
        return std::nullopt;
    }
    builder.SetText(1, builder.ReadText("layoutId"));
    builder.SetText(2, builder.collectionId);
    if (operation == 153)
    {
        if (builder.Has("offset"))
        {
            builder.SetInteger(1, builder.ReadInteger("offset"));
        }
        return builder.Finish();
    }
    const std::wstring artifact = builder.ReadText("artifactId");
    builder.SetText(4, builder.ReadText("outputProfileId"));
    builder.SetText(5, artifact);
    if (HasNul(artifact))
    {
        return builder.Refuse(L"automation.output.marking.history.invalid");
    }
    const MarkingIds& ids = Ids();
    if (builder.commandId == ids.rangeUpdate)
    {
        const std::wstring range = builder.ReadText("rangeId");
        // Both times stay 64 bits wide until they are compared, so the order test sees the values
        // as given. A start of 1000 with an end of 1000 is refused, and an end of 1001 passes.
        const std::optional<std::int64_t> in = JsonInteger(builder, "inMilliseconds");
        const std::optional<std::int64_t> out = JsonInteger(builder, "outMilliseconds");
        // Times that are absent or not integers are refused, never read as 0.
        if (range.empty() || HasNul(range) || !in || !out || *out <= *in)
        {
            return builder.Refuse(L"automation.output.marking.rangeUpdateInvalid");
        }
        builder.SetText(6, range);
        // Narrowing keeps the low 32 bits, which leaves each value within the form's bound of
        // 4294967295 unchanged.
        builder.SetInteger(1, static_cast<std::uint32_t>(static_cast<std::uint64_t>(*in)));
        builder.SetInteger(2, static_cast<std::uint32_t>(static_cast<std::uint64_t>(*out)));
        return builder.Finish();
    }
    if (builder.commandId == ids.rangesDelete || builder.commandId == ids.rangesExport)
    {
        const auto found = builder.parameters.find("rangeIds");
        // A value that is not an array gives null, so it shares the refusal for an absent or empty
        // list.
        const Core::Security::JsonValue::Array* ranges = found == builder.parameters.end() ? nullptr : found->second.ArrayValue();
        if (ranges == nullptr || ranges->empty() || ranges->size() > kMostRangeIds)
        {
            return builder.Refuse(
                L"automation.parameters.identifierList.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload3");
        }
        // Every item is checked before the first one is added, so a list with one bad entry adds
        // no identifiers. The check also makes the dereference in the second loop valid.
        for (const Core::Security::JsonValue& item : *ranges)
        {
            if (item.String() == nullptr)
            {
                return builder.Refuse(
                    L"automation.parameters.identifierList.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload4");
            }
        }
        for (const Core::Security::JsonValue& item : *ranges)
        {
            builder.AddIdentifier(Wide(*item.String()));
        }
    }
    // A range update has already returned, so the offset cannot overwrite its start time in
    // integer 1.
    OptionalOffsetAndInclusion(builder);
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
