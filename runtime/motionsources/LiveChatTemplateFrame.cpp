/*
 * Builds one render snapshot out of the template and a list of chat messages. Messages are
 * filtered by kind, aged through the caller's timing map, dropped once their exit has finished and
 * cut to the newest that fit. Each one left gets its own copy of the template, which is bound to
 * the message, rendered at the card's age, given ids of its own and scaled before its elements
 * join the frame. A card region then records which run of elements belongs to the card. The timing
 * map is the only state kept between calls, so the caller must pass the same one each time.
 */
#include "runtime/motionsources/LiveChatTemplateFrame.h"

#include "foundation/text/Ascii.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motionsources/PlatformChatSourceBindings.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace Orvex::Native::Motion::Sources
{
namespace
{

// Points into the caller's message list instead of copying from it, so it is valid only while that
// list stays unchanged, here for the length of one build.
struct Candidate
{
    const Integrations::PlatformChatMessageSnapshot* message = nullptr;
    double age = 0.0;
    double entranceOffset = 0.0;
};

void ScaleStroke(MotionDesignerRenderTextStroke& stroke, double s)
{
    stroke.Thickness *= s;
    stroke.Spacing *= s;
    stroke.Offset *= s;
}

void ScaleShadow(MotionDesignerRenderTextShadow& shadow, double s)
{
    shadow.OffsetX *= s;
    shadow.OffsetY *= s;
    shadow.Blur *= s;
    shadow.Spread *= s;
}

void ScaleBounding(MotionDesignerRenderTextBounding& bounding, double s)
{
    bounding.PaddingLeft *= s;
    bounding.PaddingTop *= s;
    bounding.PaddingRight *= s;
    bounding.PaddingBottom *= s;
    bounding.CornerRadius *= s;
}

template <typename Record, typename Scale> void ScaleAll(std::vector<Record>& records, double s, Scale scale)
{
    for (Record& record : records)
        scale(record, s);
}

// Matches the key without regard to ASCII case, so "InlineText" and "inlinetext" both count as
// card text.
bool IsCardTextKey(const std::wstring& key)
{
    const std::wstring lowered = Core::Text::AsciiLowered(key);
    return lowered == L"text" || lowered == L"inlinetext" || lowered == L"message";
}

// Every card comes from the same template and would otherwise repeat its ids. Message "42" and
// node "title" give "42/title". Elements and the region's text list must both use this form for
// their ids to match.
std::wstring Prefixed(const std::wstring& messageId, const std::wstring& id)
{
    std::wstring result;
    result.reserve(messageId.size() + 1 + id.size());
    result.append(messageId).append(1, L'/').append(id);
    return result;
}

// The frame without cards: the output size and the document's surface settings.
MotionDesignerRenderSnapshot FrameHeader(const MotionTemplateDocumentSnapshot& document,
                                         const LiveChatSourceSettings& settings)
{
    // Only the size and surface settings are copied, without the template's nodes, so the builder
    // supplies the frame's settings and no card content.
    MotionTemplateDocumentSnapshot shell;
    shell.Width = document.Width;
    shell.Height = document.Height;
    shell.AuthoringRenderSettings = document.AuthoringRenderSettings;
    MotionDesignerRenderSnapshot frame = BuildMotionTemplateDocumentRenderSnapshot(shell, 0, 0, {}, false);
    frame.Result = OkMotionResult();
    frame.Elements.clear();
    frame.FrameIndex = 0;
    // Set after the build, because the shell was given the template's size while the frame has the
    // size of the source.
    frame.CanvasWidth = settings.width;
    frame.CanvasHeight = settings.height;
    frame.RenderSettings.OutputWidth = settings.width;
    frame.RenderSettings.OutputHeight = settings.height;
    // The stacked cards are composed at the source's own size.
    frame.RenderSettings.ResizePolicy = 1;
    frame.ChatDirection = settings.direction;
    frame.ChatCardGap = static_cast<double>(settings.cardGap);
    return frame;
}

} // namespace

Runtime::Providers::SourceProviderPlatformChatSnapshot
LiveChatCardMessage(const Integrations::PlatformChatMessageSnapshot& message)
{
    Runtime::Providers::SourceProviderPlatformChatSnapshot out;
    out.channelLogo = message.channelImagePath;
    out.channelName = message.channelName;
    out.isMember = message.isMember;
    out.isModerator = message.isModerator;
    out.isOwner = message.isOwner;
    out.messageId = message.messageId;
    out.author = message.authorName;
    out.messageText = message.text.empty() ? message.mediaAltText : message.text;
    out.platformName = message.platformName;
    out.sourceName = message.sourceName;
    out.sourceLabel = message.sourceLabel;
    out.typeLabel = message.typeLabel;
    out.paymentLabel = message.paymentLabel;
    out.createdLabel = message.createdLabel;
    out.authorProfileImageUrl = message.authorProfileImageUrl;
    out.mediaUrl = message.mediaUrl;
    out.stickerAltText = message.mediaAltText;
    out.parts.reserve(message.parts.size());
    // Filled by position, and several members are texts, so swapping two of them would still
    // compile. The order here has to follow the member order of the target type.
    for (const auto& part : message.parts)
        out.parts.push_back({part.text, part.imageUrl, part.altText, part.isImage, part.imagePath});
    out.messageKind = static_cast<std::uint32_t>(message.kind);
    out.createdUnixSeconds = message.createdAt;
    out.isPaid = message.isPaid;
    return out;
}

// Multiplies in place, so it must run exactly once for each element: a second call would scale by
// `s` squared. A new member that holds template pixels has to be added here, or it would keep its
// template size on a scaled card.
void ScaleLiveChatCardElement(MotionDesignerRenderElement& e, double s)
{
    for (double* length : {&e.X,
                           &e.Y,
                           &e.Width,
                           &e.Height,
                           &e.CropLeft,
                           &e.CropTop,
                           &e.CropRight,
                           &e.CropBottom,
                           &e.ReflectionDistance,
                           &e.FeatherAmount,
                           &e.StrokeThickness,
                           &e.StrokeSpacing,
                           &e.StrokeOffset,
                           &e.CornerRadiusTopLeft,
                           &e.CornerRadiusTopRight,
                           &e.CornerRadiusBottomRight,
                           &e.CornerRadiusBottomLeft,
                           &e.FitPaddingLeft,
                           &e.FitPaddingTop,
                           &e.FitPaddingRight,
                           &e.FitPaddingBottom,
                           &e.FitOffsetX,
                           &e.FitOffsetY,
                           &e.RuntimeOffsetX,
                           &e.RuntimeOffsetY,
                           &e.FontSize,
                           &e.TickerGap,
                           &e.TickerSpeed,
                           &e.TickerDistance,
                           &e.Text3DDepth,
                           &e.Text3DBevelSize})
        *length *= s;
    // The clip edges are scaled only when the element has a clip; otherwise they are left as they
    // were.
    if (e.HasClip)
    {
        e.ClipLeft *= s;
        e.ClipTop *= s;
        e.ClipRight *= s;
        e.ClipBottom *= s;
    }
    ScaleAll(e.TextStrokes, s, ScaleStroke);
    ScaleAll(e.TextShadows, s, ScaleShadow);
    ScaleAll(e.Shadows, s, ScaleShadow);
    ScaleAll(e.TextBoundings, s, ScaleBounding);
    ScaleAll(e.Boundings, s, ScaleBounding);
    for (MotionDesignerRenderGlow& glow : e.Glows)
    {
        glow.Size *= s;
        glow.PaddingAmount *= s;
    }
    // Overlays carry their own strokes, shadows and boundings, which the element's lists above do
    // not include.
    for (MotionDesignerRenderTextRangeOverlay& overlay : e.TextRangeOverlays)
    {
        ScaleAll(overlay.Strokes, s, ScaleStroke);
        ScaleAll(overlay.Shadows, s, ScaleShadow);
        ScaleAll(overlay.Boundings, s, ScaleBounding);
    }
}

std::uint64_t LiveChatCardIdHash(std::wstring_view messageId)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const wchar_t unit : messageId)
    {
        // Mixes in a whole code unit at a time rather than single bytes, so the result depends on
        // the platform's wchar_t encoding for characters outside the basic plane.
        hash ^= static_cast<std::uint32_t>(unit);
        hash *= 0x100000001b3ull;
    }
    // 0 is kept free because a sequence of 0 means that a message has no number of its own.
    return hash == 0 ? 1 : hash;
}

MotionDesignerRenderSnapshot
BuildLiveChatTemplateFrame(const MotionTemplateDocumentSnapshot& document, const LiveChatSourceSettings& settings,
                           const std::vector<Integrations::PlatformChatMessageSnapshot>& messages, double now,
                           LiveChatCardTimings& cardTimings, bool presentationRestarted)
{
    MotionDesignerRenderSnapshot frame = FrameHeader(document, settings);

    // Selection: which messages are cards, and how old each card is.
    const std::uint32_t cardWidthLimit = std::min(settings.width, settings.cardWidth);
    const double documentWidth = std::max<std::uint32_t>(document.Width, 1);
    const double documentHeight = std::max<std::uint32_t>(document.Height, 1);
    double entrance = MotionTemplateStoryboardDurationSeconds(document, L"Transition In");
    // The offset survives only on a restart. With a 0.5 s entrance, cards first seen then start at
    // 0.5 s of animation and look settled, while a message arriving later starts at 0 and plays
    // its entrance.
    if (!messages.empty() && !presentationRestarted)
        entrance = 0.0;
    const double exit = MotionTemplateStoryboardDurationSeconds(document, L"Transition Out");
    const double lifetime = settings.lifetimeSeconds;

    // The feed may be much longer than the cards it shows: the entries seen are marked by
    // address, so a long feed costs lookups and no copies of its ids.
    std::vector<Candidate> candidates;
    candidates.reserve(messages.size());
    std::vector<const LiveChatCardTimings::value_type*> seen;
    seen.reserve(messages.size());
    for (const auto& message : messages)
    {
        // A hidden kind is skipped before it is marked as seen, so its timing is erased below and
        // its age starts again from 0 if that kind is shown later.
        if (!(message.isPaid ? settings.filter.showPaidMessages : settings.filter.showFreeMessages))
            continue;
        // try_emplace leaves an existing entry alone, so a card keeps the time and offset of its
        // first appearance. Map entries do not move when others are inserted, which lets their
        // addresses be collected in the same loop.
        const auto entry = cardTimings.try_emplace(message.messageId, LiveChatCardTiming{now, entrance}).first;
        seen.push_back(&*entry);
        const LiveChatCardTiming& timing = entry->second;
        const double age = std::max(0.0, now - timing.firstSeenSeconds);
        // An expired message has already been marked as seen, so its timing stays for as long as
        // the feed lists it. Without that it would return as a new card on the next call. With a
        // lifetime of 30 s and an exit of 0.5 s, the card starts to leave at age 30 and is dropped
        // at 30.5.
        if (settings.lifetimeSeconds != 0 && age >= exit + lifetime)
            continue;
        candidates.push_back({&message, age, timing.entranceOffsetSeconds});
    }
    std::sort(seen.begin(), seen.end());
    // Two messages with the same id share one entry. Removing the repeats makes the size
    // comparison below exact: equal sizes mean that every entry was seen and nothing has to be
    // erased.
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    if (seen.size() != cardTimings.size())
        std::erase_if(cardTimings,
                      [&](const auto& entry) { return !std::binary_search(seen.begin(), seen.end(), &entry); });

    const std::uint32_t limit = LiveChatCandidateLimit(document, settings);
    // The list is oldest first, so the surplus comes off the front: 25 candidates with a limit of
    // 20 lose the first 5. Expired cards are already gone and take up no places.
    if (candidates.size() > limit)
        candidates.erase(candidates.begin(), candidates.end() - limit);
    // Not a failure: the frame goes back with its OK result and no card regions.
    if (candidates.empty())
        return frame;

    // Card size: the template's aspect ratio at the smaller of the two fits.
    const double s = std::min(static_cast<double>(settings.height) / documentHeight,
                              static_cast<double>(cardWidthLimit) / documentWidth);
    // The width is rounded down so that it stays within the limit, the height up so that no part
    // of a pixel row is lost, and neither falls below 1. An 1160 x 201 document at scale 0.5 gives
    // 580 x 101.
    const auto cardWidth =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::floor(static_cast<double>(document.Width) * s)));
    const auto cardHeight =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::ceil(static_cast<double>(document.Height) * s)));

    std::set<std::uint64_t> givenIds;
    frame.CardRegions.reserve(candidates.size());
    for (const Candidate& candidate : candidates)
    {
        const Integrations::PlatformChatMessageSnapshot& message = *candidate.message;
        // Binding writes into the document, so each card starts from a fresh copy and no text
        // carries over from the card before.
        MotionTemplateDocumentSnapshot card = document;
        const Runtime::Providers::SourceProviderPlatformChatSnapshot chat = LiveChatCardMessage(message);
        // A failed binding or render ends the whole build. Cards finished before it remain in the
        // frame, so the caller has to check Result before using the elements.
        if (ApplyAutomaticPlatformChatBindings(card, &chat, true).Failed())
        {
            frame.Result = MotionFailure(MotionErrorCode::InvalidArgument, L"Chat template binding failed.");
            frame.Result.MessageKey.clear();
            return frame;
        }

        MotionTemplateAnimationRenderState animation;
        animation.Trigger = 1;
        animation.ElapsedSeconds = candidate.age + candidate.entranceOffset;
        animation.PhaseElapsedSeconds = animation.ElapsedSeconds;
        // Past its lifetime the card switches to trigger 2, whose phase time counts from the end
        // of the lifetime and leaves out the entrance offset. At age 30.2 with a lifetime of 30
        // and an offset of 0.5, the total is 30.7 s and the phase time 0.2 s.
        if (settings.lifetimeSeconds != 0 && candidate.age >= lifetime)
        {
            animation.Trigger = 2;
            animation.PhaseElapsedSeconds = candidate.age - lifetime;
        }
        animation.AnimationsEnabled = true;
        MotionDesignerRenderSnapshot rendered =
            BuildMotionTemplateDocumentRenderSnapshot(card, cardWidth, cardHeight, animation, false);
        if (rendered.Result.Failed())
        {
            frame.Result = std::move(rendered.Result);
            return frame;
        }

        MotionDesignerRenderCardRegion& region = frame.CardRegions.emplace_back();
        for (const auto& node : card.Nodes)
        {
            if (node.DataFieldId.empty())
                continue;
            const auto field = std::find_if(card.DataFields.begin(), card.DataFields.end(),
                                            [&](const auto& f) { return f.Id == node.DataFieldId; });
            if (field != card.DataFields.end() && IsCardTextKey(field->Key))
                region.CardTexts.push_back(Prefixed(message.messageId, node.Id));
        }

        // Taken before the card's elements are appended, while the end index is taken after, so
        // the range excludes its end. Two cards of 12 elements cover 0 to 12 and 12 to 24.
        const std::uint64_t first = frame.Elements.size();
        for (MotionDesignerRenderElement& element : rendered.Elements)
        {
            element.Id = Prefixed(message.messageId, element.Id);
            // An empty id means that there is no layer or fit target. Prefixing it would turn it
            // into a reference to something that does not exist.
            if (!element.LayerId.empty())
                element.LayerId = Prefixed(message.messageId, element.LayerId);
            if (!element.FitTargetId.empty())
                element.FitTargetId = Prefixed(message.messageId, element.FitTargetId);
            ScaleLiveChatCardElement(element, s);
        }
        frame.Elements.insert(frame.Elements.end(), std::make_move_iterator(rendered.Elements.begin()),
                              std::make_move_iterator(rendered.Elements.end()));

        std::uint64_t id = message.sequence != 0 ? message.sequence : LiveChatCardIdHash(message.messageId);
        // Keys must be unique within a frame, so a taken one is counted up until it is free. Two
        // messages with sequence 7 get 7 and 8, and a later one with sequence 8 then gets 9.
        while (givenIds.contains(id))
            ++id;
        givenIds.insert(id);
        region.CardKey = id;
        region.CardWidth = cardWidth;
        region.CardHeight = cardHeight;
        region.FirstElementIndex = first;
        region.EndElementIndex = frame.Elements.size();
    }
    return frame;
}

} // namespace Orvex::Native::Motion::Sources
