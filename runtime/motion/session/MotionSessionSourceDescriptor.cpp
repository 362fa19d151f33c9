/*
 * Answers what a source of a given kind offers: its display name and size, the templates to choose
 * from and, once a template is chosen, the fields and events found in its document. The single
 * public entry point holds the session lock, picks labels by source type, then resolves the
 * requested template id against the catalog. Subtitles take a shorter path that returns before any
 * package is read. For the other kinds the helpers filter the catalog and turn the document's data
 * fields and animations into sorted lists. Failures travel in the descriptor's Status, next to
 * whatever was filled in before they occurred.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

// The descriptor of a motion source kind: built from the catalog and, for a chosen
// template, from its package.
namespace Orvex::Native::Motion
{
namespace
{

constexpr auto kMotionTemplateType = static_cast<std::uint32_t>(Core::SourceType::MotionTemplate);
constexpr auto kCameraGridType = static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid);
constexpr auto kSubtitleType = static_cast<std::uint32_t>(Core::SourceType::Subtitle);
constexpr auto kWidgetType = static_cast<std::uint32_t>(Core::SourceType::Widget);

// The columns of a chat record; the widget binds them under "chat." and "events.".
constexpr std::array<std::wstring_view, 52> kChatColumns{
    L"record.id",
    L"platform.id",
    L"platform.name",
    L"account.id",
    L"account.name",
    L"broadcast.id",
    L"broadcast.title",
    L"collection.id",
    L"data.status",
    L"data.updatedAt",
    L"platform.icon",
    L"record.sequence",
    L"record.createdAt",
    L"record.receivedAt",
    L"record.type",
    L"record.isHistorical",
    L"author.id",
    L"author.name",
    L"author.avatar",
    L"author.isMember",
    L"author.isModerator",
    L"author.isOwner",
    L"author.isAnonymous",
    L"message.id",
    L"message.text",
    L"message.isPaid",
    L"message.hasMention",
    L"message.isReply",
    L"message.isSelectedForBroadcast",
    L"payment.amountMicros",
    L"payment.currency",
    L"payment.formatted",
    L"payment.unit",
    L"payment.units",
    L"membership.level",
    L"membership.months",
    L"membership.isUpgrade",
    L"gift.name",
    L"gift.count",
    L"gift.asset",
    L"gift.altText",
    L"gift.groupId",
    L"gift.relatedEventId",
    L"gift.comboCount",
    L"sticker.id",
    L"sticker.altText",
    L"channel.name",
    L"channel.image",
    L"message.parts",
    L"gift.durationNanoseconds",
    L"author.avatarUrl",
    L"gift.assetUrl",
};

// The columns of a live statistics record, bound under "stats.".
constexpr std::array<std::wstring_view, 25> kStatisticsColumns{
    L"record.id",
    L"platform.id",
    L"platform.name",
    L"account.id",
    L"account.name",
    L"broadcast.id",
    L"broadcast.title",
    L"collection.id",
    L"data.status",
    L"data.updatedAt",
    L"platform.icon",
    L"statistics.concurrentViewers",
    L"statistics.totalViews",
    L"statistics.likes",
    L"statistics.dislikes",
    L"broadcast.isLive",
    L"channel.name",
    L"channel.image",
    L"statistics.subscribers",
    L"statistics.concurrentViewers.status",
    L"statistics.totalViews.status",
    L"statistics.likes.status",
    L"statistics.dislikes.status",
    L"statistics.subscribers.status",
    L"broadcast.liveIndicator",
};

// Each column becomes one binding whose two members hold the same full key, so prefix "chat." and
// column "author.name" give "chat.author.name" twice. The prefix must bring its own dot, as none
// is inserted.
template <std::size_t N>
void AppendBindings(std::vector<MotionSourceOptionDescriptorRecord>& bindings, std::wstring_view prefix,
                    const std::array<std::wstring_view, N>& columns)
{
    for (const std::wstring_view column : columns)
    {
        std::wstring key = std::wstring(prefix) + std::wstring(column);
        bindings.push_back({key, key});
    }
}

// The match is case-sensitive and ends at a slash: "Subtitle" and "Subtitle/Bold" pass, while
// "Subtitles" and "subtitle" do not.
bool IsSubtitlePackage(const MotionTemplatePackageRecord& package)
{
    return package.Category == L"Subtitle" || package.Category.starts_with(L"Subtitle/");
}

// Spelling variants are folded to one name, so "ImagePath" gives "Image" and "colour" gives
// "Color". Anything not listed, an empty kind included, is treated as text rather than rejected.
std::wstring DescriptorFieldKind(std::wstring_view kind)
{
    const std::wstring folded = TrimLower(kind);
    if (folded == L"image" || folded == L"imagepath")
        return L"Image";
    if (folded == L"color" || folded == L"colour")
        return L"Color";
    if (folded == L"number" || folded == L"numeric" || folded == L"double" || folded == L"int")
        return L"Number";
    if (folded == L"boolean" || folded == L"bool")
        return L"Boolean";
    if (folded == L"ticker")
        return L"Ticker";
    return L"Text";
}

// Packages of one kind that are the catalog's first record carrying their id, in
// catalog order; records without an id are never offered.
template <typename Accepts>
std::vector<const MotionTemplatePackageRecord*>
FirstPackagesPerId(const std::vector<MotionTemplatePackageRecord>& packages, Accepts accepts)
{
    // The result points into packages, so it is good only while that vector stays unchanged;
    // SourceDescriptor uses it under the session lock.
    std::vector<const MotionTemplatePackageRecord*> offered;
    std::set<std::wstring> seen;
    for (const MotionTemplatePackageRecord& package : packages)
    {
        const std::wstring id = TrimLower(package.TemplateId);
        // The id is recorded before accepts is asked. A first record of another kind therefore
        // blocks a later record with the same id, even one that accepts would take.
        if (id.empty() || !seen.insert(id).second)
            continue;
        if (accepts(package))
            offered.push_back(&package);
    }
    return offered;
}

void FillFields(const MotionTemplateDocumentSnapshot& document, std::vector<MotionSourceFieldDescriptorRecord>& fields)
{
    // Exposed works as a filter only when at least one visible field uses it. With field A exposed
    // and B not, just A is listed; with neither exposed, both are.
    const bool anyExposed = std::any_of(document.DataFields.begin(), document.DataFields.end(),
                                        [](const auto& field) { return field.RuntimeVisible && field.Exposed; });
    std::vector<const MotionTemplateDocumentDataFieldRecord*> chosen;
    for (const auto& field : document.DataFields)
    {
        if (field.RuntimeVisible && (field.Exposed || !anyExposed))
            chosen.push_back(&field);
    }
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const auto* left, const auto* right)
                     {
                         if (left->Order != right->Order)
                             return left->Order < right->Order;
                         return left->Key < right->Key;
                     });
    for (const auto* field : chosen)
    {
        // Id stands in for an empty Key. Key is tested before trimming, so one made only of blanks
        // does not fall back and its field is skipped below.
        const std::wstring key = TrimWhitespace(field->Key.empty() ? field->Id : field->Key);
        if (key.empty())
            continue;
        fields.push_back({key, TrimWhitespace(field->Name.empty() ? key : field->Name),
                          DescriptorFieldKind(field->Kind), field->DefaultValue, 0});
    }
}

// Lists each node that an enabled custom-event animation targets, once, with the target node's id
// as the event's key. Several animations on one node are thus offered as a single event.
void FillEvents(const MotionTemplateDocumentSnapshot& document, std::vector<MotionSourceEventDescriptorRecord>& events)
{
    std::vector<const MotionTemplateDocumentAnimationRecord*> custom;
    for (const auto& animation : document.Animations)
    {
        if (animation.Enabled && animation.Storyboard == L"Custom Event" &&
            !TrimWhitespace(animation.TargetNodeId).empty())
            custom.push_back(&animation);
    }
    // Sorting comes before duplicates are dropped, so the animation with the lowest Order decides
    // a node's place in the list and its fallback label.
    std::stable_sort(custom.begin(), custom.end(),
                     [](const auto* left, const auto* right)
                     {
                         if (left->Order != right->Order)
                             return left->Order < right->Order;
                         return left->TargetNodeId < right->TargetNodeId;
                     });
    std::set<std::wstring> seen;
    for (const auto* animation : custom)
    {
        if (!seen.insert(animation->TargetNodeId).second)
            continue;
        std::wstring label;
        const auto node = std::find_if(document.Nodes.begin(), document.Nodes.end(),
                                       [&](const auto& candidate) { return candidate.Id == animation->TargetNodeId; });
        if (node != document.Nodes.end())
            label = TrimWhitespace(node->Name);
        // Without a usable node name, DisplayName, PresetId and the target id are tried in that
        // order, and the first that is not empty is taken, then trimmed.
        if (label.empty())
        {
            const std::wstring& fallback = !animation->DisplayName.empty() ? animation->DisplayName
                                           : !animation->PresetId.empty()  ? animation->PresetId
                                                                           : animation->TargetNodeId;
            label = TrimWhitespace(fallback);
        }
        if (label.empty())
            label = animation->TargetNodeId;
        events.push_back({animation->TargetNodeId, std::move(label)});
    }
}

// The lists are fixed and do not depend on the chosen template. The loop adds "Bus A" to "Bus H"
// after "Master", nine buses in all.
void FillSubtitleLists(MotionSourceDescriptorSnapshot& descriptor)
{
    descriptor.Models = {{L"Default", L"Default"}, {L"Whisper", L"Whisper"}};
    descriptor.AudioBuses = {{L"Master", L"Master"}};
    for (wchar_t bus = L'A'; bus <= L'H'; ++bus)
    {
        const std::wstring name = std::wstring(L"Bus ") + bus;
        descriptor.AudioBuses.push_back({name, name});
    }
    descriptor.Languages = {{L"en", L"English"}, {L"hi", L"Hindi"}, {L"es", L"Spanish"}, {L"custom", L"Custom"}};
}

// An unknown or empty template id is no failure here: no package is chosen and the defaults set by
// the caller, name "Default" at 1920 by 240, stay in place. The template list is filled either
// way.
void DescribeSubtitle(const std::vector<MotionTemplatePackageRecord>& packages, std::wstring_view templateId,
                      MotionSourceDescriptorSnapshot& descriptor)
{
    const std::wstring wanted = TrimLower(templateId);
    const auto offered = FirstPackagesPerId(packages, IsSubtitlePackage);
    const MotionTemplatePackageRecord* chosen = nullptr;
    for (const auto* package : offered)
    {
        descriptor.Templates.push_back({package->TemplateId, package->Name});
        if (chosen == nullptr && !wanted.empty() && TrimLower(package->TemplateId) == wanted)
            chosen = package;
    }
    if (chosen != nullptr)
    {
        descriptor.TemplateName = chosen->Name;
        // A zero width or height counts as not given and keeps the default for that side alone, so
        // 1280 by 0 becomes 1280 by 240.
        if (chosen->Width != 0)
            descriptor.TemplateWidth = chosen->Width;
        if (chosen->Height != 0)
            descriptor.TemplateHeight = chosen->Height;
    }
    FillSubtitleLists(descriptor);
}

} // namespace

MotionSourceDescriptorSnapshot MotionSession::SourceDescriptor(std::uint32_t sourceType, const std::wstring& templateId,
                                                               const std::wstring&) const
{
    // Held to the end because chosen and the offered lists point into catalog_.Packages. The
    // document of a chosen template is also read under this lock.
    std::lock_guard lock(sessionMutex_);
    MotionSourceDescriptorSnapshot descriptor;
    descriptor.SourceType = sourceType;
    switch (sourceType)
    {
    case kMotionTemplateType:
        descriptor.SourceKind = L"MotionTemplate";
        descriptor.DisplayName = L"Motion Template";
        break;
    case kCameraGridType:
        descriptor.SourceKind = L"DynamicCameraGrid";
        descriptor.DisplayName = L"Dynamic Camera Grid";
        descriptor.ItemLimit = 12;
        break;
    case kSubtitleType:
        descriptor.SourceKind = L"Subtitle";
        descriptor.DisplayName = L"Subtitle";
        descriptor.TemplateWidth = 1920;
        descriptor.TemplateHeight = 240;
        descriptor.TemplateName = L"Default";
        // The defaults above must be set first, since DescribeSubtitle overwrites only what a
        // chosen package provides. Returning here leaves out document, fields and events.
        DescribeSubtitle(catalog_.Packages, templateId, descriptor);
        return descriptor;
    case kWidgetType:
        descriptor.SourceKind = L"Widget";
        descriptor.DisplayName = L"Widget";
        break;
    default:
        descriptor.Status = MotionFailure(MotionErrorCode::InvalidArgument,
                                          L"Native Motion source descriptor requested an unsupported source type.");
        return descriptor;
    }

    const auto isWanted = [sourceType](const MotionTemplatePackageRecord& package)
    {
        if (sourceType == kWidgetType)
            return Sources::MotionTemplatePackageIsWidget(package);
        return Sources::MotionTemplatePackageIsMotionGraphic(package);
    };

    const std::wstring wanted = TrimLower(templateId);
    const MotionTemplatePackageRecord* chosen = nullptr;
    if (!wanted.empty())
    {
        // All records are counted instead of stopping at the first hit, because an id shared by
        // two packages is refused as ambiguous. FirstPackagesPerId is more lenient and offers the
        // first record of such an id.
        std::size_t matches = 0;
        for (const MotionTemplatePackageRecord& package : catalog_.Packages)
        {
            if (TrimLower(package.TemplateId) == wanted)
            {
                chosen = &package;
                ++matches;
            }
        }
        if (matches != 1)
            chosen = nullptr;
        // The motion template source takes a template of any library.
        if (chosen == nullptr || (sourceType != kMotionTemplateType && !isWanted(*chosen)))
        {
            descriptor.Status = MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.ef6f3d868cafea6f");
            return descriptor;
        }
    }

    if (chosen != nullptr)
    {
        descriptor.TemplateName = chosen->Name;
        if (sourceType != kCameraGridType)
        {
            descriptor.TemplateWidth = chosen->Width != 0 ? chosen->Width : 1920;
            descriptor.TemplateHeight = chosen->Height != 0 ? chosen->Height : 1080;
        }
    }

    // The grid's list keeps records that share an id, while the other kinds go through
    // FirstPackagesPerId and offer one per id.
    if (sourceType == kCameraGridType)
    {
        for (const MotionTemplatePackageRecord& package : catalog_.Packages)
        {
            if (!package.TemplateId.empty() && Sources::MotionTemplatePackageIsMotionGraphic(package))
                descriptor.Templates.push_back({package.TemplateId, package.Name});
        }
    }
    else
    {
        for (const auto* package : FirstPackagesPerId(catalog_.Packages, isWanted))
            descriptor.Templates.push_back({package->TemplateId, package->Name});
    }

    // The templates are listed before the package is read, so a failed read still returns the list
    // along with the error.
    if (chosen != nullptr)
    {
        MotionTemplateDocumentSnapshot document;
        MotionTemplateDocumentPackageOrdinals ordinals;
        const MotionResult read = ReadDocumentPackageSnapshotInternal(chosen->PackagePath, 1, document, &ordinals);
        if (read.Failed())
        {
            descriptor.Status = read;
            return descriptor;
        }
        descriptor.HasDocument = true;
        descriptor.Document = std::move(document);
        FillFields(descriptor.Document, descriptor.Fields);
    }

    if (sourceType == kWidgetType)
    {
        // Chat columns are added twice, under "chat." and "events.", with the statistics between
        // them: 52 + 25 + 52 gives 129 bindings.
        AppendBindings(descriptor.DataBindings, L"chat.", kChatColumns);
        AppendBindings(descriptor.DataBindings, L"stats.", kStatisticsColumns);
        AppendBindings(descriptor.DataBindings, L"events.", kChatColumns);
    }

    if (sourceType != kCameraGridType)
    {
        // The entry with an empty id comes first and is present even without a document;
        // FillEvents adds only targets that are not blank, so no event collides with it.
        descriptor.Events.push_back({L"", L"None"});
        if (descriptor.HasDocument)
            FillEvents(descriptor.Document, descriptor.Events);
    }
    return descriptor;
}

} // namespace Orvex::Native::Motion
