/*
 * Writes one chat message into the data fields of a template document. For each runtime-visible
 * field a property is chosen from the settings or the field's own name, looked up in the message,
 * wrapped in the field's pattern and stored as the field's value. The pattern step records where
 * the value landed, and the emote step uses those positions to put placeholder characters and
 * image entries into the text. The automatic variant runs the same pass with empty settings, then
 * sets node visibility from the message itself, not from the rewritten fields.
 */
#include "runtime/motionsources/PlatformChatSourceBindings.h"

#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motionsources/PlatformChatSourceText.h"

#include <algorithm>

namespace Orvex::Native::Motion::Sources
{
namespace
{

using Runtime::Providers::SourceProviderPlatformChatSnapshot;
using Runtime::Providers::SourceProviderResult;

// One wchar_t long, so a placed emote takes exactly one position in the text.
constexpr wchar_t kObjectReplacement = L'\xFFFC';

std::wstring Flag(bool value)
{
    return value ? L"true" : L"false";
}

// Kind 3 is a membership and kind 4 a gift, as in ChatKindText. A membership with no label, or one
// starting with "New member", becomes NM and any other becomes M; the remaining kinds keep their
// label at full length.
std::wstring CompactPayment(const SourceProviderPlatformChatSnapshot& message)
{
    if (message.messageKind == 3)
        return message.paymentLabel.empty() || message.paymentLabel.starts_with(L"New member") ? L"NM" : L"M";
    if (message.messageKind == 4)
        return L"MG";
    return message.paymentLabel;
}

// The highest role wins, so an owner who is also a member reads as Owner. Compact labels shorten
// Member alone.
std::wstring Role(const SourceProviderPlatformChatSnapshot& message, bool compactLabels)
{
    if (message.isOwner)
        return L"Owner";
    if (message.isModerator)
        return L"Moderator";
    if (message.isMember)
        return compactLabels ? L"M" : L"Member";
    return {};
}

// A field's binding name: its Key, or its Id when the Key is empty, trimmed.
std::wstring FieldName(const MotionTemplateDocumentDataFieldRecord& field)
{
    return TrimChatText(field.Key.empty() ? field.Id : field.Key);
}

bool IsTextProperty(const std::wstring& normal)
{
    return normal == L"text" || normal == L"message" || normal == L"inlinetext";
}

// Each emote of the message text that has an image becomes one U+FFFC at the places
// the value was inserted, with the image listed at its position.
void PlaceInlineImages(const SourceProviderPlatformChatSnapshot& message, const std::wstring& normalProperty,
                       const std::vector<std::uint64_t>& insertions, std::wstring& output,
                       MotionTemplateDocumentDataFieldRecord& field)
{
    // The replacements go into a copy, because the original length is still needed below to cut
    // the message out of the output.
    std::wstring working = message.messageText;
    std::vector<std::pair<std::size_t, std::wstring>> emotes;
    std::size_t from = 0;
    for (const auto& part : message.parts)
    {
        // An image part's text is the emote it stands for inside the message text.
        const std::wstring& token = part.text;
        if (token.empty())
            continue;
        // Searching from the end of the last match keeps parts and text in step, so a repeated
        // emote finds its next occurrence. A part that is not found is skipped without moving the
        // search.
        const std::size_t at = working.find(token, from);
        if (at == std::wstring::npos)
            continue;
        if (part.isImage && !part.imageUrl.empty())
        {
            // For "hi :a: x" and the emote ":a:", the match at 3 turns the 8 characters into 6,
            // records position 3 and continues the search at 4.
            working.replace(at, token.size(), 1, kObjectReplacement);
            emotes.emplace_back(at, part.imageUrl);
            from = at + 1;
        }
        else
            from = at + token.size();
    }
    if (emotes.empty())
        return;
    // Inline text is the author, a colon and a space before the message, so with the author "Ann"
    // the message starts 5 characters into the inserted value.
    const std::size_t offset = normalProperty == L"inlinetext" ? message.author.size() + 2 : 0;
    std::size_t shift = 0;
    for (const std::uint64_t inserted : insertions)
    {
        // The insertions were recorded before any replacement, so each earlier one has moved the
        // later ones left. With "{0} {0}" and a message shrinking from 8 to 6, the insertions are
        // 0 and 9, and the second start becomes 9 - 2 = 7.
        const std::size_t start = offset + static_cast<std::size_t>(inserted) - shift;
        // Replacing from beyond the end of a std::wstring throws, so the loop ends first.
        if (start > output.size())
            break;
        output.replace(start, message.messageText.size(), working);
        for (const auto& [position, url] : emotes)
            field.InlineImages.emplace_back(static_cast<std::uint32_t>(start + position), url);
        shift += message.messageText.size() - working.size();
    }
}

} // namespace

std::wstring ChatKindText(std::uint32_t kind)
{
    switch (kind)
    {
    case 1:
        return L"Super Chat";
    case 2:
        return L"Super Sticker";
    case 3:
        return L"Membership";
    case 4:
        return L"Gift";
    case 5:
        return L"Paid";
    default:
        return L"Normal";
    }
}

// Pieces are trimmed and blank ones dropped, so the result has no doubled separators: "hi "
// followed by an image with no text and the fallback "wave" gives "hi wave".
std::wstring ChatPartsText(const SourceProviderPlatformChatSnapshot& message)
{
    std::wstring joined;
    for (const auto& part : message.parts)
    {
        std::wstring piece = TrimChatText(part.text);
        if (part.isImage && piece.empty())
            piece = TrimChatText(part.altText);
        if (piece.empty())
            continue;
        if (!joined.empty())
            joined += L' ';
        joined += piece;
    }
    return joined;
}

// An empty string means a known property with nothing in it, while no value means the name is
// unknown. The callers treat the two differently, so a new property must return its text even when
// that is empty.
std::optional<std::wstring> ChatPropertyValue(const SourceProviderPlatformChatSnapshot& message, std::wstring_view name,
                                              bool compactLabels)
{
    const std::wstring normal = NormalizeChatProperty(name);
    const auto payment = [&] { return compactLabels ? CompactPayment(message) : message.paymentLabel; };
    if (normal == L"messageid")
        return message.messageId;
    if (normal == L"author" || normal == L"username")
        return message.author;
    if (normal == L"text" || normal == L"message")
        return message.messageText;
    if (normal == L"platformname")
        return message.platformName;
    if (normal == L"platformicon")
        return PlatformChatIconPath(message.platformName);
    if (normal == L"sourcename")
        return message.sourceName;
    if (normal == L"sourcelabel")
        return message.sourceLabel;
    if (normal == L"typelabel")
        return message.typeLabel;
    if (normal == L"paymentlabel" || normal == L"amount" || normal == L"paidbackground")
        return payment();
    if (normal == L"createdlabel")
        return message.createdLabel;
    if (normal == L"authorprofileimageurl" || normal == L"avatar")
        return message.authorProfileImageUrl;
    if (normal == L"mediaurl")
        return message.mediaUrl;
    if (normal == L"stickeralttext")
        return message.stickerAltText;
    if (normal == L"parts")
        return ChatPartsText(message);
    if (normal == L"kind")
        return ChatKindText(message.messageKind);
    if (normal == L"createdunixseconds")
        return std::to_wstring(message.createdUnixSeconds);
    if (normal == L"ispaid")
        return Flag(message.isPaid);
    // PlaceInlineImages counts on exactly two characters between author and message; change both
    // places together.
    if (normal == L"inlinetext")
        return message.author + L": " + message.messageText;
    if (normal == L"channellogo")
        return message.channelLogo;
    if (normal == L"channelname")
        return message.channelName;
    if (normal == L"ismember")
        return Flag(message.isMember);
    if (normal == L"ismoderator")
        return Flag(message.isModerator);
    if (normal == L"isowner")
        return Flag(message.isOwner);
    if (normal == L"role")
        return Role(message, compactLabels);
    return std::nullopt;
}

// On failure the output and positions may hold what was gathered before the bad brace, so use them
// only after a true result.
bool TryFormatChatValue(std::wstring_view format, std::wstring_view value, std::wstring& output,
                        std::vector<std::uint64_t>* positions)
{
    if (format.empty())
    {
        if (positions != nullptr)
            positions->push_back(0);
        output.assign(value);
        return true;
    }
    output.clear();
    for (std::size_t at = 0; at < format.size();)
    {
        // Doubled braces are tested before "{0}", so "{{0}}" gives the literal text {0}, and
        // "{{{0}}}" with the value 5 gives {5}.
        const std::wstring_view rest = format.substr(at);
        if (rest.starts_with(L"{{"))
        {
            output += L'{';
            at += 2;
        }
        else if (rest.starts_with(L"}}"))
        {
            output += L'}';
            at += 2;
        }
        else if (rest.starts_with(L"{0}"))
        {
            // Taken before the value is appended, so the position is where the value starts.
            if (positions != nullptr)
                positions->push_back(output.size());
            output += value;
            at += 3;
        }
        else if (rest.front() == L'{' || rest.front() == L'}')
            return false;
        else
            output += format[at++];
    }
    // Literal text goes too: "Paid: {0}" around an empty value gives nothing. The check comes
    // after the loop so that a bad pattern still fails when the value is empty.
    if (value.empty())
        output.clear();
    return true;
}

// Fields are rewritten in place one after another, so after a failure the earlier ones already
// hold new values and the document should be discarded.
SourceProviderResult ApplyChatBindings(const Runtime::Providers::SourceProviderSettings& settings,
                                       const SourceProviderPlatformChatSnapshot* message,
                                       MotionTemplateDocumentSnapshot& document, bool& changed, bool automatic,
                                       bool compactLabels)
{
    changed = false;
    for (auto& field : document.DataFields)
    {
        // Cleared before the visibility test, so hidden fields lose old images too, and images do
        // not pile up when a document is bound again.
        field.InlineImages.clear();
        if (!field.RuntimeVisible)
            continue;
        const std::wstring name = FieldName(field);
        if (name.empty())
            continue;
        const std::wstring prefix = std::wstring(kChatBindingPrefix) + name;
        std::wstring property = ChatTextSetting(settings, prefix + L".property", L"Auto");
        property = TrimChatText(property);
        const std::wstring chosen = NormalizeChatProperty(property);
        if (chosen == L"none")
        {
            field.DefaultValue.clear();
            changed = true;
            continue;
        }
        const bool automaticProperty = chosen.empty() || chosen == L"auto";
        if (automaticProperty)
            property = name;
        // Without a message the property name is not looked up, so an unknown name yields an empty
        // value here instead of an error.
        const std::optional<std::wstring> value = message != nullptr
                                                      ? ChatPropertyValue(*message, property, compactLabels)
                                                      : std::optional<std::wstring>(L"");
        if (!value)
        {
            // In the automatic pass a field whose name is no chat property keeps the template's
            // own text. In the configured pass the same field is emptied instead, and only a
            // property chosen by name leads to the failure below.
            if (automatic && automaticProperty)
                continue;
            if (automaticProperty)
            {
                field.DefaultValue.clear();
                changed = true;
                continue;
            }
            return ChatFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"A Platform Chat data binding is invalid.");
        }
        const std::wstring format = ChatTextSetting(settings, prefix + L".format", L"{0}");
        std::wstring output;
        std::vector<std::uint64_t> insertions;
        if (!TryFormatChatValue(format, *value, output, &insertions))
            return ChatFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                               L"A Platform Chat data binding format is invalid.");
        // Normalized after Auto has been resolved, so a field named "Text" left on Auto gets its
        // emote images as well.
        const std::wstring normalProperty = NormalizeChatProperty(property);
        if (message != nullptr && !message->messageText.empty() && IsTextProperty(normalProperty))
            PlaceInlineImages(*message, normalProperty, insertions, output, field);
        field.DefaultValue = std::move(output);
        changed = true;
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult ApplyAutomaticPlatformChatBindings(MotionTemplateDocumentSnapshot& document,
                                                        const SourceProviderPlatformChatSnapshot* message,
                                                        bool compactLabels)
{
    bool changed = false;
    SourceProviderResult result = ApplyChatBindings({}, message, document, changed, true, compactLabels);
    if (result.Failed())
        return result;
    // An empty message lets the lookup below tell chat names from other names even when no message
    // is given.
    static const SourceProviderPlatformChatSnapshot kNoMessage;
    const SourceProviderPlatformChatSnapshot& shown = message != nullptr ? *message : kNoMessage;
    for (auto& node : document.Nodes)
    {
        // A node with no matching visible field, or with a field that is no chat property, keeps
        // the visibility the template gave it.
        const auto field = std::find_if(document.DataFields.begin(), document.DataFields.end(),
                                        [&](const auto& candidate) { return candidate.Id == node.DataFieldId; });
        if (field == document.DataFields.end() || !field->RuntimeVisible)
            continue;
        const std::wstring name = NormalizeChatProperty(field->Key.empty() ? field->Id : field->Key);
        const std::optional<std::wstring> value = ChatPropertyValue(shown, name, compactLabels);
        if (!value)
            continue;
        const bool imageProperty = name == L"avatar" || name == L"authorprofileimageurl" || name == L"platformicon" ||
                                   name == L"channellogo" || name == L"mediaurl";
        if (node.Kind == MotionTemplateDocumentNodeKind::Element)
        {
            const bool imageElement = NormalizeMotionTemplateElementKind(node.ElementKind) == L"Image";
            // An element is hidden when its kind does not suit the value, so a text element bound
            // to "avatar" does not print the picture's address.
            if (imageProperty != imageElement)
            {
                node.Visible = false;
                continue;
            }
        }
        // This step can only hide: a node the template has hidden stays hidden even when its value
        // is present.
        if (!node.Visible)
            continue;
        // A flag that is off reads "false", which is not empty, so flags are compared with "true"
        // instead of tested for text.
        if (name == L"ispaid" || name == L"ismember" || name == L"ismoderator" || name == L"isowner")
            node.Visible = *value == L"true";
        else
            node.Visible = !value->empty();
    }
    return result;
}

} // namespace Orvex::Native::Motion::Sources
