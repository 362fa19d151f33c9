// The motion control exports: record checks, then the session's catalog, document
// command and designer canvas methods, the document and descriptor views and their
// disposes.

#include "orvex/runtime/motion.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/MotionDocumentView.h"
#include "runtime/abi/views/MotionSourceDescriptorView.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/session/MotionDesignerCanvas.h"
#include "runtime/motionsources/MotionCustomEventValues.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>
#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

// The limit is inclusive, since the command check refuses only lengths above it: an id of 128
// elements passes and one of 129 is refused.
constexpr std::size_t kExpectedDocumentIdLimit = 128;

// Gives contract faults found in this file one status code, so a host tells them apart only by the
// message.
OrvexRuntimeStatus Refused(const wchar_t* message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, message);
}

// Looks at the first code unit only, so a null pointer and an empty string both count as missing,
// while a single blank counts as text.
bool NonEmpty(const char16_t* text) noexcept
{
    return text != nullptr && text[0] != 0;
}

// Turns away NaN and both infinities. Zero and negative values are finite and pass, so callers
// that need a range have to test it themselves.
bool Finite(double value) noexcept
{
    return std::isfinite(value);
}

// The accepted kinds run from 1 to 82 with a gap at 71, so 0, 71 and 83 are all refused. A new
// kind has to be added here first, and then to the tables below if it acts on an expected
// document.
bool KindAccepted(std::uint32_t kind) noexcept
{
    return (kind >= 1 && kind <= 70) || (kind >= 72 && kind <= 82);
}

// Lists the kinds that may carry an expected document id. Among the accepted kinds, 2, 14, 15, 57,
// 58, 64 to 69 and 74 to 78 are left out, and sending an id with one of those gets the command
// refused.
bool TakesExpectedDocument(std::uint32_t kind) noexcept
{
    return kind == 1 || (kind >= 3 && kind <= 13) || (kind >= 16 && kind <= 56) || (kind >= 59 && kind <= 63) ||
           kind == 70 || kind == 72 || kind == 73 || (kind >= 79 && kind <= 82);
}

// With an expected document the command must name what it acts on.
bool NamesItsTarget(const OrvexRuntimeMotionTemplateDocumentCommandArgs& args) noexcept
{
    // Which field names the target depends on the kind, so the groups below pick the field to
    // test. They do not overlap, and their order does not change the answer.
    const std::uint32_t kind = args.kind;
    // These four kinds carry the name in secondary_id, which later becomes the command's Argument.
    // A filled target_id does not make up for an empty secondary_id.
    if (kind == 39 || kind == 40 || kind == 50 || kind == 51)
    {
        return NonEmpty(args.secondary_id);
    }
    if ((kind >= 8 && kind <= 12) || kind == 16 || kind == 17 || (kind >= 20 && kind <= 28))
    {
        return NonEmpty(args.target_id);
    }
    // Kind 7 is the one kind whose text_value must be filled, so it cannot be folded into the
    // target_id group around it.
    if (kind == 7)
    {
        return NonEmpty(args.text_value);
    }
    // Kinds outside the groups have no required name at this level, so kind 3, for example, passes
    // with all three text fields empty.
    return true;
}

std::size_t CodePoints(const std::wstring& text) noexcept
{
    return text.size(); // wchar_t holds one code point
}

} // namespace

// Folds a null pointer into an empty string, so what is behind this layer cannot tell an omitted
// text from an empty one. It stands outside the unnamed namespace and therefore has external
// linkage.
std::wstring CopyOptionalWide(const char16_t* text)
{
    return text == nullptr ? std::wstring() : Abi::FromAbiText(text);
}

// Runs every check on the raw record before it builds the command, so a refused record never
// reaches the session. The first failing check decides the message, which makes the order of the
// checks visible to hosts.
OrvexRuntimeStatus ApplyWorkspaceMotionCommand(ApplicationSession& session,
                                               const OrvexRuntimeMotionTemplateDocumentCommandArgs* args)
{
    // The order matters: the pointer is tested before size is read, and size before any other
    // field, because the layout can only be relied on once the size matches exactly.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeMotionTemplateDocumentCommandArgs) ||
        !KindAccepted(args->kind))
    {
        return Refused(L"Motion template document command arguments did not match the MT1 ABI contract.");
    }
    const std::uint32_t kind = args->kind;
    const bool property = kind == 55 || kind == 56;
    // For ordinary kinds, zero means an omitted dimension, so 1920 by 0 is refused while 0 by 0
    // passes. Kind 3 is left to its own stricter test, and kinds 55 and 56 are exempt because they
    // use width for something other than a dimension.
    if (kind != 3 && !property && ((args->width == 0) != (args->height == 0)))
    {
        return Refused(L"Motion template document command dimensions must be both set or both omitted.");
    }
    // Kind 3 needs both values, so 0 by 0, which the pairing rule would accept for other kinds, is
    // refused here.
    if (kind == 3 && (args->width == 0 || args->height == 0))
    {
        return Refused(L"Motion template canvas-size command requires non-zero dimensions.");
    }
    // For kinds 55 and 56 the width field carries the property key, and zero stands for no key.
    // The height is passed on without a check.
    if (property && args->width == 0)
    {
        return Refused(L"Motion template property command requires a native property key.");
    }
    // Zero flags suit every kind, and the value 1 suits only kinds 52 and 73. Any other value is
    // refused whatever the kind, so flags of 2 with kind 52 still fail.
    const bool flagsAllowed = args->flags == 0 || (args->flags == 1 && (kind == 52 || kind == 73));
    if (!flagsAllowed)
    {
        return Refused(L"Motion template document command flags are not valid for this command.");
    }
    // Only a non-zero duration is tied to kind 42. Kind 42 with a duration of zero passes this
    // test and goes on to the session.
    if (args->duration != 0 && kind != 42)
    {
        return Refused(L"Motion template document command duration is only valid for animation creation.");
    }
    // Copied ahead of the other texts because the next two checks need its length and whether it
    // is empty.
    std::wstring expected = CopyOptionalWide(args->expected_document_id);
    // The target is demanded only when an expected document is given. Kind 8 with an expected id
    // and no target_id is refused here, while the same record without the expected id goes on to
    // the session.
    if (!expected.empty() && !NamesItsTarget(*args))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"motion.document.chooseOpenDocument"));
    }
    // An empty id passes for every kind. A filled one must fit the limit and belong to a kind that
    // takes it, so kind 57 with any id is refused. The message is the same as for a missing
    // target, and a host cannot tell the two cases apart.
    if (CodePoints(expected) > kExpectedDocumentIdLimit || (!expected.empty() && !TakesExpectedDocument(kind)))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"motion.document.chooseOpenDocument"));
    }
    // The names change on the way in: secondary_id becomes Argument and text_value becomes Value.
    // For kinds 55 and 56, Width still holds the property key after this copy.
    Motion::MotionTemplateDocumentCommand command;
    command.Kind = kind;
    command.TargetId = CopyOptionalWide(args->target_id);
    command.Argument = CopyOptionalWide(args->secondary_id);
    command.Value = CopyOptionalWide(args->text_value);
    command.Width = args->width;
    command.Height = args->height;
    command.Flags = args->flags;
    command.DurationMilliseconds = args->duration;
    // Moved rather than copied, so the local string must not be read after this point.
    command.ExpectedDocumentId = std::move(expected);
    return ToStatus(session.ExecuteMotionTemplateDocumentCommand(command));
}

OrvexRuntimeStatus ApplyWorkspaceMotionHit(ApplicationSession& session,
                                           const OrvexRuntimeMotionTemplateDesignerHitTestArgs* args,
                                           OrvexRuntimeMotionTemplateDesignerHitTestResult* result)
{
    // The caller has to set size in the result record as well as in the arguments before calling.
    // Both pointers are tested before either size is read.
    if (args == nullptr || result == nullptr || args->size != sizeof(*args) || result->size != sizeof(*result) ||
        !Finite(args->x) || !Finite(args->y) || !Finite(args->handle_tolerance))
    {
        return Refused(L"Motion Template designer hit-test arguments did not match the MT1 ABI contract.");
    }
    Motion::MotionTemplateDesignerHitTestArgs hit;
    hit.X = args->x;
    hit.Y = args->y;
    hit.Tolerance = args->handle_tolerance;
    // The record's request_value travels as Flags and is passed through without any check of its
    // bits.
    hit.Flags = args->request_value;
    Motion::MotionTemplateDesignerHitTestResult answer;
    const RuntimeResult status = session.HitTestMotionDesignerCanvas(hit, answer);
    // Returning here leaves the caller's result record untouched, including a node_id it may still
    // own from an earlier call.
    if (status.Failed())
    {
        return ToStatus(status);
    }
    // The new string is made before the old one is freed, so if making it throws, the record still
    // holds its earlier id. Because the old id is freed here, a reused record does not leak, but
    // node_id must be an empty or properly owned string on entry.
    OrvexRuntimeOwnedString nodeId = MakeOwnedString(answer.NodeId);
    DisposeOwnedString(result->node_id);
    result->size = sizeof(*result);
    result->hit = answer.Hit ? 1 : 0;
    result->editable = answer.Editable ? 1 : 0;
    result->visible = answer.Visible ? 1 : 0;
    result->locked = answer.Locked ? 1 : 0;
    result->node_id = nodeId;
    const auto role = static_cast<std::uint32_t>(answer.Role);
    // Roles outside 1 to 10 are reported as 0, so 11 becomes 0. The range is the one drag-begin
    // accepts, so a non-zero hit_role can be handed back there, while 0 would be refused.
    result->hit_role = role >= 1 && role <= 10 ? role : 0;
    return OkStatus();
}

OrvexRuntimeStatus ApplyWorkspaceMotionDragBegin(ApplicationSession& session,
                                                 const OrvexRuntimeMotionTemplateDesignerDragBeginArgs* args)
{
    // A drag needs a named node and a role from 1 to 10. The range test has to come before the
    // cast to the role enumeration further down, which does no checking of its own.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->node_id) || args->drag_role < 1 ||
        args->drag_role > 10 || !Finite(args->x) || !Finite(args->y))
    {
        return Refused(L"Motion Template designer drag-begin arguments did not match the MT1 ABI contract.");
    }
    Motion::MotionTemplateDesignerDragBeginArgs begin;
    begin.NodeId = CopyOptionalWide(args->node_id);
    begin.Role = static_cast<Motion::MotionTemplateDesignerDragRole>(args->drag_role);
    begin.X = args->x;
    begin.Y = args->y;
    // The record calls this field value, but the session receives it as Flags, unchecked.
    begin.Flags = args->value;
    return ToStatus(session.BeginMotionDesignerCanvasDrag(begin));
}

OrvexRuntimeStatus ApplyWorkspaceMotionDragUpdate(ApplicationSession& session,
                                                  const OrvexRuntimeMotionTemplateDesignerDragUpdateArgs* args)
{
    // An update names neither node nor role. It brings only a position and the modifier flags, so
    // it depends on an earlier drag-begin for what is being dragged.
    if (args == nullptr || args->size != sizeof(*args) || !Finite(args->x) || !Finite(args->y))
    {
        return Refused(L"Motion Template designer drag-update arguments did not match the MT1 ABI contract.");
    }
    return ToStatus(session.UpdateMotionDesignerCanvasDrag({args->x, args->y, args->modifier_flags}));
}

OrvexRuntimeStatus ApplyWorkspaceMotionNudge(ApplicationSession& session,
                                             const OrvexRuntimeMotionTemplateDesignerNudgeArgs* args)
{
    // There is no node id in this record, since the nudge applies to the session's selection. Zero
    // and negative amounts pass, because only non-finite values are refused.
    if (args == nullptr || args->size != sizeof(*args) || !Finite(args->x) || !Finite(args->y))
    {
        return Refused(L"Motion Template designer nudge arguments did not match the MT1 ABI contract.");
    }
    return ToStatus(session.NudgeMotionDesignerSelection(args->x, args->y, args->flags));
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

namespace
{

// Shared frame for exports that need a session. The guard is outermost, so anything thrown by the
// lookup or by the call unwinds into it before reaching the C boundary. The handle is resolved
// before the callback checks its record, and the shared pointer keeps the session alive while the
// callback uses the plain reference.
template <typename Call> OrvexRuntimeStatus WithSession(OrvexRuntimeHandle runtime, Call&& call)
{
    return GuardStatusExport(
        [&]
        {
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return call(*session); });
        });
}

} // namespace

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_refresh_template_catalog(OrvexRuntimeHandle runtime)
{
    return WithSession(runtime, [](ApplicationSession& session) { return ToStatus(session.RefreshMotionTemplateCatalog()); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_execute_document_command(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateDocumentCommandArgs* args)
{
    return WithSession(runtime, [&](ApplicationSession& session) { return ApplyWorkspaceMotionCommand(session, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_designer_hit_test(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateDesignerHitTestArgs* args,
    OrvexRuntimeMotionTemplateDesignerHitTestResult* result)
{
    return WithSession(runtime,
                       [&](ApplicationSession& session) { return ApplyWorkspaceMotionHit(session, args, result); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_designer_drag_begin(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateDesignerDragBeginArgs* args)
{
    return WithSession(runtime, [&](ApplicationSession& session) { return ApplyWorkspaceMotionDragBegin(session, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_designer_drag_update(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateDesignerDragUpdateArgs* args)
{
    return WithSession(runtime,
                       [&](ApplicationSession& session) { return ApplyWorkspaceMotionDragUpdate(session, args); });
}

// Takes no position of its own, so the last one the session has heard came from drag-begin or
// drag-update. A host should send the final position as an update first.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_designer_drag_end(OrvexRuntimeHandle runtime)
{
    return WithSession(runtime, [](ApplicationSession& session) { return ToStatus(session.EndMotionDesignerCanvasDrag()); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_designer_nudge_selection(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateDesignerNudgeArgs* args)
{
    return WithSession(runtime, [&](ApplicationSession& session) { return ApplyWorkspaceMotionNudge(session, args); });
}

// Needs no runtime handle and answers with 1 or 0 instead of a status, so a host can test a value
// without a session.
extern "C" ORVEX_EXPORT uint32_t orvex_runtime_motion_custom_event_value_valid(uint32_t data_type,
                                                                              const OrvexRuntimeChar16* value)
{
    return GuardValueExport(
        [&]() -> uint32_t
        {
            // The types 0, 1 and 2 are let through, which is what makes the cast below acceptable.
            // A null value is answered with 0, while an empty string is left for the validator to
            // judge.
            if (data_type > 2 || value == nullptr)
            {
                return 0;
            }
            return Orvex::Native::Motion::Sources::IsMotionCustomEventValueValid(
                       static_cast<Orvex::Native::Motion::Sources::MotionCustomEventDataType>(data_type),
                       Orvex::Native::Abi::FromAbiText(value))
                       ? 1u
                       : 0u;
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_custom_event_get_input_warning(
    OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* source_id, const OrvexRuntimeChar16* collection_id,
    uint32_t* warning)
{
    return GuardStatusExport(
        [&]
        {
            // One refusal serves both a missing output pointer and missing ids, so the host sees
            // the same message for either.
            const auto unavailable = [] {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  UiMessage(L"motion.customEvents.sourceUnavailable"));
            };
            // This test has to come first, because the output is cleared straight afterwards and
            // that write needs a valid pointer.
            if (warning == nullptr)
            {
                return unavailable();
            }
            *warning = 0;
            // The output is already zero at this point, so a call refused for a missing id, or one
            // whose handle does not resolve, does not leave an old warning behind.
            if (source_id == nullptr || source_id[0] == 0 || collection_id == nullptr || collection_id[0] == 0)
            {
                return unavailable();
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           return ToStatus(session->ReadMotionCustomEventInputWarning(
                                               CopyOptionalWide(source_id), CopyOptionalWide(collection_id), *warning));
                                       });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_execute_source_custom_event(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMotionTemplateCustomEventArgs* args,
    OrvexRuntimeMotionTemplateCustomEventResult* result)
{
    return GuardStatusExport(
        [&]
        {
            // These checks run before the handle is resolved, so a malformed record is reported
            // even when the handle is stale too. Here too, the size is tested before the id
            // pointers are read.
            if (args == nullptr || args->size != sizeof(*args) || args->source_id == nullptr ||
                args->source_id[0] == 0 || args->event_id == nullptr || args->event_id[0] == 0 ||
                result == nullptr || result->size != sizeof(*result))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Motion template custom-event execution arguments did not match the MT1 ABI "
                                  L"contract.");
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           // The defaults are written only once the handle has
                                           // resolved. With a refused record or an unresolved
                                           // handle, the result keeps what the caller had in it.
                                           result->outcome = 1;
                                           result->revision = 0;
                                           // The session writes into locals, so if it throws, the
                                           // record still holds the defaults of 1 and 0 rather
                                           // than half an answer.
                                           std::uint32_t outcome = 1;
                                           std::int64_t revision = 0;
                                           const RuntimeResult status = session->ExecuteMotionTemplateSourceCustomEvent(
                                               CopyOptionalWide(args->source_id), CopyOptionalWide(args->event_id),
                                               outcome, revision);
                                           // Copied back before the status is looked at, so
                                           // outcome and revision reach the caller for a failed
                                           // execution as well.
                                           result->outcome = outcome;
                                           result->revision = revision;
                                           return ToStatus(status);
                                       });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_get_source_descriptor(
    OrvexRuntimeHandle runtime, uint32_t source_type, const OrvexRuntimeChar16* template_id,
    OrvexRuntimeMotionSourceDescriptor* descriptor)
{
    return GuardStatusExport(
        [&]
        {
            // Checked before the handle: a host holding a filled record learns that first.
            if (!IsEmptyRecordOfSize(descriptor))
            {
                return Refused(L"Motion source descriptor output did not match the MT2 ABI contract.");
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           // The source type is not range-checked here and a null
                                           // template id becomes an empty string, so both are left
                                           // for the view function to judge.
                                           return PrepareMotionSourceDescriptorView(
                                               *session, source_type, CopyOptionalWide(template_id), *descriptor,
                                               false, nullptr);
                                       });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_get_document_snapshot(
    OrvexRuntimeHandle runtime, OrvexRuntimeMotionTemplateDocumentSnapshot* snapshot)
{
    // The record pointer is handed on as it came, with no check at this level. It is looked at
    // only after the handle has resolved.
    return WithSession(runtime, [&](ApplicationSession& session) { return ApplyWorkspaceMotionDocument(session, snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_motion_get_document_delta(
    OrvexRuntimeHandle runtime, OrvexRuntimeMotionTemplateDocumentDelta* delta)
{
    return WithSession(runtime, [&](ApplicationSession& session) { return ApplyWorkspaceMotionDelta(session, delta); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_motion_document_snapshot_dispose(OrvexRuntimeMotionTemplateDocumentSnapshot* snapshot)
{
    // The template argument names the owning type behind the record. It has to stay the type that
    // the matching fill function uses, since the record itself does not tell.
    DisposeOwnedRecord<OwnedMotionDocumentSnapshot>(snapshot);
}

extern "C" ORVEX_EXPORT void orvex_runtime_motion_document_delta_dispose(OrvexRuntimeMotionTemplateDocumentDelta* delta)
{
    DisposeOwnedRecord<OwnedMotionDocumentDelta>(delta);
}

extern "C" ORVEX_EXPORT void
orvex_runtime_motion_source_descriptor_dispose(OrvexRuntimeMotionSourceDescriptor* descriptor)
{
    DisposeOwnedRecord<OwnedMotionSourceDescriptor>(descriptor);
}

extern "C" ORVEX_EXPORT void
orvex_runtime_motion_template_descriptor_dispose(OrvexRuntimeMotionTemplateDescriptor* descriptor)
{
    // This record is released member by member instead of through one owning object. A new owned
    // member has to be added to this list, or its memory will not be freed.
    DisposeRecordWithOwnedMembers(descriptor, sizeof(OrvexRuntimeMotionTemplateDescriptor),
                                  &OrvexRuntimeMotionTemplateDescriptor::templateId,
                                  &OrvexRuntimeMotionTemplateDescriptor::name,
                                  &OrvexRuntimeMotionTemplateDescriptor::categoryPath,
                                  &OrvexRuntimeMotionTemplateDescriptor::packagePath,
                                  &OrvexRuntimeMotionTemplateDescriptor::format,
                                  &OrvexRuntimeMotionTemplateDescriptor::resolutionPreset,
                                  &OrvexRuntimeMotionTemplateDescriptor::previewName,
                                  &OrvexRuntimeMotionTemplateDescriptor::preview);
}
