/*
 * Builds the host's chat record from a copy of the session's chat state. PreparePlatformChatView
 * creates the owner, has the session copy its snapshot into it, and passes the owner with a local
 * record to PopulatePlatformChatSnapshot, which builds the nested arrays first and then points the
 * record at them. Texts go through the text scope opened on the owner. On success the record
 * carries the owner as a raw pointer, and its views stay valid as long as that owner lives
 * unchanged.
 */
#include "runtime/abi/views/PlatformChatView.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <string>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kChatSnapshotSize = sizeof(OrvexRuntimePlatformChatSnapshot);

std::uint32_t Flag(bool value) noexcept
{
    return value ? 1u : 0u;
}

// Gives the host null rather than whatever data() returns for an empty vector, so a count of 0
// pairs with a null pointer. The pointer holds only until the vector grows, so the lists are
// finished before they pass through here.
template <typename Item> const Item* FirstOrNull(const std::vector<Item>& items) noexcept
{
    return items.empty() ? nullptr : items.data();
}

// The views point into the current text owner, not into the input strings, so the result may
// outlive the input but needs an open scope for non-empty texts.
std::vector<OrvexRuntimeTextView> TextViews(const std::vector<std::wstring>& texts)
{
    std::vector<OrvexRuntimeTextView> views;
    views.reserve(texts.size());
    for (const std::wstring& text : texts)
    {
        views.push_back(MakeTextView(text));
    }
    return views;
}

// A key wins over the text: with a key set the text is ignored, and without one it is shown as it
// stands.
std::wstring Localized(const std::wstring& key, const std::wstring& text)
{
    return key.empty() ? text : UiMessage(key);
}

OrvexRuntimePlatformChatMessageView MessageView(OwnedPlatformChatSnapshot& owner,
                                                const Integrations::PlatformChatMessageSnapshot& message)
{
    // One list per message, added even when there are no parts. The reference stays valid through
    // the function, as a deque's emplace_back leaves references to its elements intact.
    std::vector<OrvexRuntimePlatformChatMessagePartView>& parts = owner.parts.emplace_back();
    parts.reserve(message.parts.size());
    for (const Integrations::PlatformChatMessagePartSnapshot& part : message.parts)
    {
        OrvexRuntimePlatformChatMessagePartView view{};
        view.size = sizeof(OrvexRuntimePlatformChatMessagePartView);
        view.text = MakeTextView(part.text);
        // Without a cached path the URL is passed on; with neither, the view is empty, even when
        // is_image is set.
        view.image = MakeTextView(!part.imagePath.empty() ? part.imagePath : part.imageUrl);
        view.alt_text = MakeTextView(part.altText);
        view.is_image = Flag(part.isImage);
        parts.push_back(view);
    }
    const std::vector<OrvexRuntimeTextView>& layoutIds = owner.layoutIds.emplace_back(TextViews(message.relatedLayoutIds));

    OrvexRuntimePlatformChatMessageView view{};
    view.size = sizeof(OrvexRuntimePlatformChatMessageView);
    view.message_id = MakeTextView(message.messageId);
    view.author = MakeTextView(message.authorName);
    view.message_text = MakeTextView(message.text);
    view.platform_name = MakeTextView(message.platformName);
    view.source_name = MakeTextView(message.sourceName);
    view.source_label = MakeTextView(message.sourceLabel);
    view.type_label = MakeTextView(message.typeLabel);
    view.payment_label = MakeTextView(message.paymentLabel);
    view.created_label = MakeTextView(message.createdLabel);
    view.author_profile_image_url = MakeTextView(message.authorProfileImageUrl);
    view.author_image = MakeTextView(message.authorProfileImagePath);
    view.media_url = MakeTextView(message.mediaUrl);
    view.media_alt_text = MakeTextView(message.mediaAltText);
    view.parts = FirstOrNull(parts);
    view.part_count = parts.size();
    const auto kind = static_cast<std::uint32_t>(message.kind);
    view.message_kind = kind >= 1 && kind <= 5 ? kind : 0u;
    view.created_unix_seconds = message.createdAt;
    view.is_paid = Flag(message.isPaid);
    view.is_on_air = Flag(message.isShownOnAir);
    view.author_id = MakeTextView(message.authorId);
    view.layout_id = MakeTextView(message.layoutId);
    view.layout_name = MakeTextView(message.layoutName);
    view.related_layout_ids = FirstOrNull(layoutIds);
    view.related_layout_id_count = layoutIds.size();
    view.channel_image = MakeTextView(message.channelImagePath);
    view.channel_name = MakeTextView(message.channelName);
    view.broadcast_id = MakeTextView(message.broadcastId);
    view.broadcast_title = MakeTextView(message.broadcastTitle);
    view.flags = message.displayFlags;
    return view;
}

// With source entries the detail is theirs alone, each status once: the snapshot's own
// detail already joins them.
std::wstring StatusDetail(const Integrations::PlatformChatSnapshot& snapshot)
{
    if (snapshot.sources.empty())
    {
        return Localized(snapshot.detailKey, snapshot.detailText);
    }
    std::wstring detail;
    for (const Integrations::PlatformChatSourceStatusSnapshot& source : snapshot.sources)
    {
        // The separator goes before each entry but the first: labels A and B with statuses Ready
        // and Off give "A: Ready  B: Off".
        if (!detail.empty())
        {
            detail += L"  ";
        }
        detail += source.label + L": " + Localized(source.statusKey, source.statusText);
    }
    return detail;
}

} // namespace

void PopulatePlatformChatSnapshot(OwnedPlatformChatSnapshot& owner, OrvexRuntimePlatformChatSnapshot& record)
{
    RuntimeAbiTextScope scope(owner.texts);
    const Integrations::PlatformChatSnapshot& snapshot = owner.snapshot;
    // Layouts, messages and targets are appended without clearing, so the owner must arrive with
    // only its snapshot filled; a second run on it would list each of them twice.
    for (const Integrations::PlatformChatLayoutSnapshot& layout : snapshot.layouts)
    {
        owner.layouts.push_back({MakeTextView(layout.layoutId), MakeTextView(layout.layoutName)});
    }
    // The order fixes the indexes used below: 0 is free, 1 paid, 2 member.
    const std::vector<Integrations::PlatformChatMessageSnapshot>* lists[3] = {
        &snapshot.messages, &snapshot.paidMessages, &snapshot.memberMessages};
    for (int list = 0; list < 3; ++list)
    {
        owner.messages[list].reserve(lists[list]->size());
        for (const Integrations::PlatformChatMessageSnapshot& message : *lists[list])
        {
            owner.messages[list].push_back(MessageView(owner, message));
        }
    }
    for (const Integrations::PlatformChatBroadcastTargetSnapshot& target : snapshot.broadcastTargets)
    {
        OrvexRuntimePlatformChatBroadcastTargetView view{};
        view.size = sizeof(OrvexRuntimePlatformChatBroadcastTargetView);
        view.source_id = MakeTextView(target.id);
        view.label = MakeTextView(target.label);
        owner.targets.push_back(view);
    }
    owner.filterChoices = TextViews(snapshot.platformFilterChoices);
    owner.onAirIds = TextViews(snapshot.onAirMessageIds);
    owner.platformFilters = TextViews(snapshot.automatic.platformFilters);

    // Pointers are taken only now, with the lists complete: layouts and targets grow without a
    // reserve, so an address taken during their loops could go stale at the next push_back.
    record.free_messages = FirstOrNull(owner.messages[0]);
    record.free_message_count = owner.messages[0].size();
    record.paid_messages = FirstOrNull(owner.messages[1]);
    record.paid_message_count = owner.messages[1].size();
    record.member_messages = FirstOrNull(owner.messages[2]);
    record.member_message_count = owner.messages[2].size();
    record.filter_choices = FirstOrNull(owner.filterChoices);
    record.filter_choice_count = owner.filterChoices.size();
    record.broadcast_targets = FirstOrNull(owner.targets);
    record.broadcast_target_count = owner.targets.size();
    record.on_air_message_ids = FirstOrNull(owner.onAirIds);
    record.on_air_message_id_count = owner.onAirIds.size();
    record.base_target_id = MakeTextView(snapshot.baseTargetId);
    record.paid_target_id = MakeTextView(snapshot.paidTargetId);
    record.member_target_id = MakeTextView(snapshot.memberTargetId);
    // Localized returns a temporary; that works because the view points at the copy stored in the
    // owner.
    record.status_message = MakeTextView(Localized(snapshot.statusKey, snapshot.statusText));
    record.state_label = MakeTextView(Localized(snapshot.connectionKey, snapshot.connectionText));
    record.status_detail = MakeTextView(StatusDetail(snapshot));
    record.use_base_for_paid = Flag(snapshot.useBaseForPaid);
    record.use_base_for_member = Flag(snapshot.useBaseForMember);
    record.show_member_messages_separately = Flag(snapshot.showMemberMessagesSeparately);
    record.automatic = Flag(snapshot.automatic.automatic);
    record.show_seconds = snapshot.automatic.showSeconds;
    record.message_type = snapshot.automatic.messageType;
    record.platform_filters = FirstOrNull(owner.platformFilters);
    record.platform_filter_count = owner.platformFilters.size();
    record.base_target_set = Flag(!snapshot.baseTargetId.empty());
    record.paid_target_set = Flag(!snapshot.paidTargetId.empty());
    record.member_target_set = Flag(!snapshot.memberTargetId.empty());
    record.messages_on_air = Flag(!snapshot.onAirMessageIds.empty());
    record.connected = Flag(snapshot.connected);
    record.revision = snapshot.revision;
    record.layout_count = owner.layouts.size();
    record.layouts = FirstOrNull(owner.layouts);
}

RuntimeResult PreparePlatformChatView(ApplicationSession& session, OrvexRuntimePlatformChatSnapshot& record,
                                      std::uint64_t sinceRevision, std::wstring_view chatFilter)
{
    // Held by unique_ptr so that a failed copy or a throw while filling frees the owner with all
    // its texts.
    auto owner = std::make_unique<OwnedPlatformChatSnapshot>();
    if (RuntimeResult copied = session.CopyPlatformChatSnapshot(owner->snapshot, sinceRevision, chatFilter);
        copied.Failed())
    {
        return copied;
    }
    // Reset before filling, while the filling itself works on a local copy: if it throws, the
    // caller is left with null pointers and zero counts instead of pointers into an owner that has
    // just been freed.
    record = OrvexRuntimePlatformChatSnapshot{};
    record.size = kChatSnapshotSize;
    OrvexRuntimePlatformChatSnapshot filled = record;
    PopulatePlatformChatSnapshot(*owner, filled);
    // Released only once filling has succeeded; from here the record is the sole holder of the
    // owner, so losing the record loses the memory.
    filled.owner = owner.release();
    record = filled;
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
