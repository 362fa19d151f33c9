// The Platform Chat source: its text rules, template overrides, chat bindings, settings
// checks and descriptor, and the running source with a chat service of the test's own
// over a motion library and a real graphics session.
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motionsources/PlatformChatSourceBindings.h"
#include "runtime/motionsources/PlatformChatSourceProvider.h"
#include "tests/motionsources/support/ChatTemplateParts.h"
#include "tests/motionsources/support/MotionSourceGpuFixture.h"

#include <gtest/gtest.h>

#include <mutex>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace M = Native::Motion;
namespace S = Native::Motion::Sources;
namespace P = Native::Runtime::Providers;
using P::SourceProviderPlatformChatSnapshot;

// The last argument takes a data field's id, such as "f-author", and not its key. Left empty, the
// element is bound to no field.
M::MotionTemplateDocumentNodeRecord Element(std::wstring id, std::wstring kind, std::wstring dataFieldId = {})
{
    return ChatElement(std::move(id), std::move(kind), std::move(dataFieldId));
}

// Nodes refer to a field by its id, while chat bindings and setting names go by its key. The order
// decides where the descriptor lists the field.
M::MotionTemplateDocumentDataFieldRecord Field(std::wstring id, std::wstring key, std::uint32_t order = 0)
{
    return ChatField(std::move(id), std::move(key), order);
}

// A layer with a text bound to "Author" and an image bound to the profile image.
M::MotionTemplateDocumentSnapshot ChatDocument()
{
    // The layer document already holds one node, so "author" is at index 1 and "avatar" at index
    // 2. Several tests below rely on these positions.
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.DataFields = {Field(L"f-author", L"Author", 1), Field(L"f-avatar", L"AuthorProfileImageUrl", 2)};
    document.Nodes.push_back(Element(L"author", L"Text", L"f-author"));
    document.Nodes.push_back(Element(L"avatar", L"Image", L"f-avatar"));
    return document;
}

// Starts from a text setting and changes just the kind, to show that ids are accepted from either
// kind.
SourceProviderSetting PathSetting(std::wstring key, std::wstring value)
{
    SourceProviderSetting setting = Text(std::move(key), std::move(value));
    setting.kind = SourceProviderSettingKind::Path;
    return setting;
}

// A plain viewer's message: no role flag, payment label, picture or parts are set here, so each
// test adds what it needs. The revision is what the chat service compares to decide whether a
// message is new.
SourceProviderPlatformChatSnapshot Message(std::uint64_t revision, std::wstring id = L"m1")
{
    SourceProviderPlatformChatSnapshot message;
    message.messageId = std::move(id);
    message.author = L"Ada";
    message.messageText = L"hello";
    message.platformName = L"YouTube";
    message.revision = revision;
    return message;
}

// Returns null when either the node or the key is missing. The pointer leads into the document and
// permits changes; assigning a new document or adding properties can invalidate it.
M::MotionTemplateElementPropertyRecord* Property(M::MotionTemplateDocumentSnapshot& document, std::wstring_view node,
                                                 M::MotionTemplateElementPropertyKey key)
{
    for (auto& candidate : document.Nodes)
        if (candidate.Id == node)
            for (auto& property : candidate.Properties)
                if (property.Key == key)
                    return &property;
    return nullptr;
}

// Throws when the id is missing, since a reference cannot express "not found"; the test then ends
// there and does not compare a wrong field.
const M::MotionTemplateDocumentDataFieldRecord& FieldOf(const M::MotionTemplateDocumentSnapshot& document,
                                                        std::wstring_view id)
{
    for (const auto& field : document.DataFields)
        if (field.Id == id)
            return field;
    throw std::runtime_error("no field");
}

TEST(PlatformChatProviderText, NumbersAndPropertyNamesFollowTheCLocaleRules)
{
    struct Case
    {
        std::wstring text;
        bool parses;
        double value;
    };
    // The whole text must be a number, with blanks of every C kind allowed around it. So "1e3" and
    // "0x10" parse, while a unit, a decimal comma, "inf" and "nan" are refused. This is stricter
    // than the template source's own overrides, where " 12px" counts as 12.
    const std::vector<Case> cases{{L"1e3", true, 1000}, {L"0x10", true, 16},   {L" \v12.5\f", true, 12.5},
                                  {L"12px", false, 12}, {L"inf", false, 0},    {L"nan", false, 0},
                                  {L"", false, 0},      {L"-0.5", true, -0.5}, {L"1,5", false, 1}};
    for (const Case& test : cases)
    {
        // Starts at -1, a value that no row expects, so an output left unwritten cannot pass for a
        // parsed one.
        double number = -1;
        EXPECT_EQ(S::TryParseChatNumber(test.text, number), test.parses) << Narrow(test.text);
        // Of the refused texts, "12px" alone has its output compared: the call returns false but
        // still leaves the leading 12 behind. For the others the value column is not checked.
        if (test.parses || test.text == L"12px")
        {
            EXPECT_EQ(number, test.value) << Narrow(test.text);
        }
    }
    // Blanks, full stops, hyphens and underscores all drop out, so different spellings of a
    // property name meet in one form.
    EXPECT_EQ(S::NormalizeChatProperty(L" Author.Profile-Image_Url \t"), L"authorprofileimageurl");
    EXPECT_EQ(S::NormalizeChatText(L"\vÉCOLE Abc\r"), L"École abc") << "only ASCII letters are lowered";
    // The first entry with the key decides, and its blanks are kept.
    EXPECT_EQ(S::ChatTextSetting({Text(L"k", L" first "), Text(L"k", L"second")}, L"k", L"x"), L" first ");
    // An entry of the wrong kind still counts as the first: the fallback is returned and the later
    // text entry is not tried.
    EXPECT_EQ(S::ChatTextSetting({Int(L"k", 1), Text(L"k", L"second")}, L"k", L"x"), L"x");
}

TEST(PlatformChatProviderOverrides, EntriesChangeTheDocumentOrFailAsOne)
{
    struct Case
    {
        std::string name;
        SourceProviderSettings settings;
        bool ok;
    };
    // Builds the three settings that make up one override. The value comes last, which the Path
    // case further down depends on.
    const auto entry = [](int index, std::wstring node, std::int64_t key, std::wstring value)
    {
        const std::wstring prefix = L"templateOverride.element." + std::to_wstring(index) + L".";
        return SourceProviderSettings{Text(prefix + L"nodeId", std::move(node)), Int(prefix + L"key", key),
                                      Text(prefix + L"value", std::move(value))};
    };
    // The count is passed apart from the entries, so that a count out of range can be stated with
    // no entries behind it.
    const auto with = [&](std::int64_t count, std::initializer_list<SourceProviderSettings> entries)
    {
        SourceProviderSettings settings{Int(L"templateOverride.element.count", count)};
        for (const auto& list : entries)
            settings.insert(settings.end(), list.begin(), list.end());
        return settings;
    };
    // A count of the wrong kind is treated as no overrides: the three entries that "3" would
    // announce are absent, yet the call succeeds. Node ids are trimmed, brand names compare with
    // case, and a width must be above 0, where the template source's overrides would limit it to
    // 0. An unknown node is an error here and is not skipped.
    const std::vector<Case> cases{
        {"nothing", {}, true},
        {"count as text", {Text(L"templateOverride.element.count", L"3")}, true},
        {"count 8193", with(8193, {}), false},
        {"count -1", with(-1, {}), false},
        {"X 1e3", with(1, {entry(0, L" author ", 1, L"1e3")}), true},
        {"X 0x10", with(1, {entry(0, L"author", 1, L"0x10")}), true},
        {"X 12px", with(1, {entry(0, L"author", 1, L"12px")}), false},
        {"Width 0", with(1, {entry(0, L"author", 4, L"0")}), false},
        {"Width -5", with(1, {entry(0, L"author", 4, L"-5")}), false},
        {"brand primary", with(1, {entry(0, L"author", 74, L"primary")}), false},
        {"brand Primary", with(1, {entry(0, L"author", 74, L"Primary")}), true},
        {"missing node", with(1, {entry(0, L"nobody", 1, L"5")}), false},
        {"key 0", with(1, {entry(0, L"author", 0, L"5")}), false},
    };
    // Gives the author element a brand colour record if it has none, so that both brand cases have
    // one to act on. It reaches the element by position, since the layer comes first.
    const auto fresh = []
    {
        M::MotionTemplateDocumentSnapshot chat = ChatDocument();
        if (Property(chat, L"author", M::MotionTemplateElementPropertyKey::FillBrandColor) == nullptr)
        {
            M::MotionTemplateElementPropertyRecord brand;
            brand.Key = M::MotionTemplateElementPropertyKey::FillBrandColor;
            brand.ValueKind = M::kMotionElementValueText;
            brand.Text = L"No";
            chat.Nodes[1].Properties.push_back(brand);
        }
        return chat;
    };
    for (const Case& test : cases)
    {
        // Every case begins with its own document, so changes made by one cannot help or harm the
        // next.
        M::MotionTemplateDocumentSnapshot changed = fresh();
        const P::SourceProviderResult result = S::ApplyPlatformChatTemplateOverrides(test.settings, changed);
        EXPECT_EQ(result.Succeeded(), test.ok) << test.name;
        if (!test.ok)
        {
            // All refusals share one code and one message, whatever the cause, and carry no
            // message key.
            EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << test.name;
            EXPECT_EQ(result.message, L"Platform Chat template settings are invalid.") << test.name;
            EXPECT_TRUE(result.messageKey.empty()) << test.name;
        }
    }
    M::MotionTemplateDocumentSnapshot document = ChatDocument();
    // The last setting in this list is the width's value, because the count comes first and each
    // entry ends with its value. That is the one whose kind is changed next.
    SourceProviderSettings two = with(2, {entry(0, L"author", 1, L"1e3"), entry(1, L"author", 4, L"320")});
    // A Path-kind value reads as its text.
    two.back().kind = SourceProviderSettingKind::Path;
    ASSERT_TRUE(S::ApplyPlatformChatTemplateOverrides(two, document).Succeeded());
    EXPECT_EQ(Property(document, L"author", M::MotionTemplateElementPropertyKey::X)->Number, 1000.0);
    EXPECT_EQ(document.Nodes[1].X, 1000.0);
    EXPECT_EQ(document.Nodes[1].Width, 320.0);
    // Applied to the document that already has X at 1000, so 16 shows that a second call replaces
    // the earlier result.
    SourceProviderSettings hex = with(1, {entry(0, L"author", 1, L"0x10")});
    ASSERT_TRUE(S::ApplyPlatformChatTemplateOverrides(hex, document).Succeeded());
    EXPECT_EQ(document.Nodes[1].X, 16.0);
}

TEST(PlatformChatProviderBindings, FormatsExpandTheValueAndEscapedBraces)
{
    struct Case
    {
        std::wstring format;
        std::wstring value;
        bool valid;
        std::wstring output;
    };
    // In "{{{0}}}" the outer pairs become single braces around the value, giving "{x}". An empty
    // value empties the whole output, so "{0}!" gives nothing and not "!". An empty format passes
    // the value through. A lone brace or an index other than 0 makes the format invalid.
    const std::vector<Case> cases{{L"{{{0}}}", L"x", true, L"{x}"}, {L"{0}!", L"", true, L""},
                                  {L"", L"bare", true, L"bare"},    {L"[{0}] {0}", L"a", true, L"[a] a"},
                                  {L"{1}", L"x", false, L""},       {L"ends {", L"x", false, L""},
                                  {L"a}b", L"x", false, L""}};
    for (const Case& test : cases)
    {
        std::wstring output;
        std::vector<std::uint64_t> positions;
        EXPECT_EQ(S::TryFormatChatValue(test.format, test.value, output, &positions), test.valid)
            << Narrow(test.format);
        // The output is compared for valid formats alone; what a refused one leaves behind is not
        // laid down here.
        if (test.valid)
        {
            EXPECT_EQ(output, test.output) << Narrow(test.format);
        }
    }
    std::wstring output;
    std::vector<std::uint64_t> positions;
    // Positions count in the output, not in the format: "[ab] ab" holds the value at 1 and at 5,
    // whereas the second marker stands at 6 in the format.
    ASSERT_TRUE(S::TryFormatChatValue(L"[{0}] {0}", L"ab", output, &positions));
    EXPECT_EQ(positions, (std::vector<std::uint64_t>{1, 5}));
}

TEST(PlatformChatProviderBindings, PropertyValuesOfAMessage)
{
    SourceProviderPlatformChatSnapshot message = Message(1);
    // Both flags are set to show that the owner's role outranks the moderator's.
    message.isOwner = true;
    message.isModerator = true;
    message.messageKind = 3;
    EXPECT_EQ(*S::ChatPropertyValue(message, L"role", false), L"Owner");
    // The last argument asks for the short form. With the label still empty, the kind of the
    // message is enough to give one.
    EXPECT_EQ(*S::ChatPropertyValue(message, L"Payment Label", true), L"NM");
    message.paymentLabel = L"New member of the club";
    EXPECT_EQ(*S::ChatPropertyValue(message, L"paymentlabel", true), L"NM");
    // The same message kind can shorten to "NM" or "M", and here the label's wording makes the
    // difference. The long form returns the label unchanged.
    message.paymentLabel = L"Member for 3 months";
    EXPECT_EQ(*S::ChatPropertyValue(message, L"amount", true), L"M");
    EXPECT_EQ(*S::ChatPropertyValue(message, L"amount", false), L"Member for 3 months");
    message.messageKind = 4;
    EXPECT_EQ(*S::ChatPropertyValue(message, L"paidbackground", true), L"MG");
    message.messageKind = 0;
    EXPECT_EQ(*S::ChatPropertyValue(message, L"kind", false), L"Normal");
    EXPECT_EQ(*S::ChatPropertyValue(message, L"inline_text", false), L"Ada: hello");
    message.isOwner = message.isModerator = false;
    message.isMember = true;
    EXPECT_EQ(*S::ChatPropertyValue(message, L"role", true), L"M");
    // An unknown name yields no value at all, which is different from an empty text: automatic
    // mode uses that difference to leave the field alone.
    EXPECT_FALSE(S::ChatPropertyValue(message, L"Title", false).has_value());
    // The second part's own text is blank, so its "[wave]" name takes its place. Joined, the parts
    // read " hi [wave]", and the blank at the start is then trimmed.
    message.parts = {{L" hi ", L"", L"", false, L""}, {L" ", L"https://e/w.png", L"[wave]", true, L""}};
    EXPECT_EQ(S::ChatPartsText(message), L"hi [wave]");
}

TEST(PlatformChatProviderBindings, ConfiguredBindingsFillFieldsOrFail)
{
    M::MotionTemplateDocumentSnapshot document = ChatDocument();
    // "Title" names no chat property, which makes this field the one to tell configured mode from
    // automatic mode.
    document.DataFields.push_back(Field(L"f-title", L"Title", 3));
    bool changed = false;
    // Without a message every runtime-visible field is emptied.
    ASSERT_TRUE(S::ApplyChatBindings({}, nullptr, document, changed, false, false).Succeeded());
    EXPECT_TRUE(changed);
    for (const auto& field : document.DataFields)
        EXPECT_EQ(field.DefaultValue, L"") << Narrow(field.Key);

    // The previous call wrote its values into the document, so a new one is needed to see what
    // this call does.
    document = ChatDocument();
    document.DataFields.push_back(Field(L"f-title", L"Title", 3));
    const SourceProviderPlatformChatSnapshot message = Message(1);
    ASSERT_TRUE(S::ApplyChatBindings({Text(L"dataBinding.field.Author.format", L"by {0}")}, &message, document, changed,
                                     false, false)
                    .Succeeded());
    EXPECT_EQ(FieldOf(document, L"f-author").DefaultValue, L"by Ada");
    EXPECT_EQ(FieldOf(document, L"f-title").DefaultValue, L"") << "no such chat property: emptied";

    // Automatic mode keeps a field that names no chat property.
    document = ChatDocument();
    document.DataFields.push_back(Field(L"f-title", L"Title", 3));
    // The first of the two flags at the end turns on automatic mode; the configured calls pass
    // false there.
    ASSERT_TRUE(S::ApplyChatBindings({}, &message, document, changed, true, false).Succeeded());
    EXPECT_EQ(FieldOf(document, L"f-title").DefaultValue, L"template text");

    document = ChatDocument();
    // "None" is a valid choice that empties the field, unlike "Nickname" below, which is not a
    // known property and is refused.
    ASSERT_TRUE(S::ApplyChatBindings({Text(L"dataBinding.field.Author.property", L"None")}, &message, document, changed,
                                     false, false)
                    .Succeeded());
    EXPECT_EQ(FieldOf(document, L"f-author").DefaultValue, L"");
    const P::SourceProviderResult unknown = S::ApplyChatBindings(
        {Text(L"dataBinding.field.Author.property", L"Nickname")}, &message, document, changed, false, false);
    EXPECT_EQ(unknown.message, L"A Platform Chat data binding is invalid.");
    // The property is fine here and the format is broken, and the separate message tells the user
    // which of the two to correct.
    const P::SourceProviderResult badFormat = S::ApplyChatBindings({Text(L"dataBinding.field.Author.format", L"{0")},
                                                                   &message, document, changed, false, false);
    EXPECT_EQ(badFormat.message, L"A Platform Chat data binding format is invalid.");
}

TEST(PlatformChatProviderBindings, EmoteImagesBecomeInlinePlaceholders)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.DataFields = {Field(L"f-line", L"inlinetext")};
    SourceProviderPlatformChatSnapshot message = Message(1);
    message.messageText = L"hi :w: and :w:";
    // Both emotes have the same text but different addresses, so a mix-up in their order would
    // show in the result.
    message.parts = {{L"hi ", L"", L"", false, L""},
                     {L":w:", L"https://e/1.png", L"", true, L""},
                     {L" and ", L"", L"", false, L""},
                     {L":w:", L"https://e/2.png", L"", true, L""}};
    bool changed = false;
    ASSERT_TRUE(S::ApplyChatBindings({Text(L"dataBinding.field.inlinetext.format", L"[{0}]")}, &message, document,
                                     changed, false, false)
                    .Succeeded());
    const auto& field = document.DataFields.front();
    EXPECT_EQ(field.DefaultValue, L"[Ada: hi \xFFFC and \xFFFC]");
    using Image = std::pair<std::uint32_t, std::wstring>;
    // Each emote shrinks to one placeholder character, and positions count in the formatted text.
    // The opening bracket, "Ada: " and "hi " take 9 characters, so the first image is at 9. The
    // placeholder and " and " take 6 more, which puts the second at 15.
    EXPECT_EQ(field.InlineImages, (std::vector<Image>{{9, L"https://e/1.png"}, {15, L"https://e/2.png"}}));
}

TEST(PlatformChatProviderBindings, AutomaticBindingsShowOnlyNodesWithSomethingToShow)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    // Short names such as "avatar" work as field keys in automatic mode, although the settings
    // check further down refuses the same name as a configured property.
    document.DataFields = {Field(L"f-avatar", L"avatar"), Field(L"f-mod", L"ismoderator"), Field(L"f-role", L"role")};
    document.Nodes.push_back(Element(L"text-avatar", L"Text", L"f-avatar"));
    document.Nodes.push_back(Element(L"image-avatar", L"Image", L"f-avatar"));
    document.Nodes.push_back(Element(L"moderator", L"Text", L"f-mod"));
    document.Nodes.push_back(Element(L"role", L"Text", L"f-role"));
    SourceProviderPlatformChatSnapshot message = Message(1);
    message.authorProfileImageUrl = L"https://e/a.png";
    // The nodes are checked from index 1, after the layer. One picture field feeds both a text and
    // an image element, so the kind of the element decides which of the two is shown.
    ASSERT_TRUE(S::ApplyAutomaticPlatformChatBindings(document, &message, true).Succeeded());
    EXPECT_FALSE(document.Nodes[1].Visible) << "a text bound to a picture";
    EXPECT_TRUE(document.Nodes[2].Visible);
    EXPECT_FALSE(document.Nodes[3].Visible) << "not a moderator";
    EXPECT_FALSE(document.Nodes[4].Visible) << "a plain viewer has no role";
    message.isModerator = true;
    // The first call hid these nodes in the document itself. They are made visible again by hand,
    // so the second call starts from the template's state; whether binding would bring a hidden
    // node back is left open.
    document.Nodes[3].Visible = true;
    document.Nodes[4].Visible = true;
    ASSERT_TRUE(S::ApplyAutomaticPlatformChatBindings(document, &message, true).Succeeded());
    EXPECT_TRUE(document.Nodes[3].Visible);
    EXPECT_TRUE(document.Nodes[4].Visible);
}

// A chat service of the test: one message on air (or none), by revision.
class TestChatService final : public P::ISourceProviderPlatformChatSource
{
public:
    // Returns false when no message is on air. Otherwise the message is filled in only if its
    // revision differs from the known one, so a caller that hears "unchanged" must go on using the
    // copy it has.
    bool TryGetPlatformChatMessage(const std::wstring&, std::uint64_t knownRevision,
                                   SourceProviderPlatformChatSnapshot& message, bool& changed,
                                   bool& routed) const override
    {
        std::lock_guard lock(mutex_);
        ++pulls_;
        // Written before the early return, so that a caller without a message can still tell a
        // targeted source from an untargeted one.
        routed = routed_;
        if (!onAir_)
            return false;
        // Any different revision counts as new, be it higher or lower.
        changed = onAir_->revision != knownRevision;
        if (changed)
            message = *onAir_;
        return true;
    }
    // Replaces the message and the routing together under the lock, so a pull on another thread
    // cannot see one without the other. Routing goes back to true unless the caller says
    // otherwise. A new message needs a new revision, or sources that know the old one will not
    // receive it.
    void Put(std::optional<SourceProviderPlatformChatSnapshot> message, bool routed = true)
    {
        std::lock_guard lock(mutex_);
        onAir_ = std::move(message);
        routed_ = routed;
    }

private:
    mutable std::mutex mutex_;
    mutable int pulls_ = 0;
    std::optional<SourceProviderPlatformChatSnapshot> onAir_;
    bool routed_ = true;
};

// Puts two templates in the library before each test. The descriptor test counts them, so a
// package added here changes its expected number.
class PlatformChatProviderSource : public MotionSourceGpuFixture
{
protected:
    void SetUp() override
    {
        MotionSourceGpuFixture::SetUp();
        WritePackage("Motion Graphic", L"chat-card", ChatDocument());
        M::MotionTemplateDocumentSnapshot ordered = LayerDocument();
        // Stored as b, a, c with orders 2, 1, 1, so a list sorted by order differs from the stored
        // one. The tie between a and c comes out the same by key or by stored position.
        ordered.DataFields = {Field(L"x", L"b", 2), Field(L"y", L"a", 1), Field(L"z", L"c", 1)};
        WritePackage("Motion Graphic", L"ordered-fields", ordered);
    }

    // Builds the instance directly, without the factory's settings check. The chat service is
    // passed as a bare pointer and stays with the test, which declares it before the source so
    // that it is destroyed after it. No sink is given here; a test that wants pictures attaches
    // one itself.
    std::unique_ptr<S::PlatformChatSourceProviderInstance>
    MakeChat(SourceProviderSettings settings, const P::ISourceProviderPlatformChatSource* chat,
             S::MotionGraphicsClock clock = S::DefaultMotionGraphicsClock())
    {
        P::SourceProviderCreateContext context;
        context.source.id = L"chat-source";
        context.source.provider_key = L"PlatformChat";
        context.settings = std::move(settings);
        context.platformChatSource = chat;
        context.renderContext = SixtyFramesLayout();
        return std::make_unique<S::PlatformChatSourceProviderInstance>(Session(), *renderer_, context,
                                                                       std::move(clock));
    }

    // Runs the factory's check without creating a source. The sink is optional because its
    // presence changes the rules: with one, a missing chat service becomes an error.
    P::SourceProviderResult Validate(SourceProviderSettings settings, bool withSink = false,
                                     const P::ISourceProviderPlatformChatSource* chat = nullptr)
    {
        S::PlatformChatSourceProviderFactory factory(Session(), *renderer_);
        P::SourceProviderCreateContext context;
        context.settings = std::move(settings);
        context.platformChatSource = chat;
        // Kept in a local so that it outlives the check, as the context holds just a bare pointer
        // to it.
        const auto sink = SinkFor(L"validation");
        if (withSink)
            context.videoSink = sink.get();
        return factory.ValidateSettings(context);
    }
};

TEST_F(PlatformChatProviderSource, SettingsAreCheckedRuleByRule)
{
    const SourceProviderSetting id = Text(L"templateId", L"chat-card");
    struct Case
    {
        std::string name;
        SourceProviderSettings settings;
        std::wstring message; // empty: accepted
    };
    // Apart from "blank id", each refused row breaks a single rule. That row also has a width of
    // 0, and its message shows that the missing template is reported before the bad dimensions.
    // The limits are tested from both sides: 8192 and 1 pass, 8193 and 0 fail.
    const std::vector<Case> cases{
        {"only the id", {id}, L""},
        {"id in other case with blanks", {Text(L"templateId", L"  CHAT-Card ")}, L""},
        {"id as path", {PathSetting(L"templateId", L"chat-card")}, L""},
        {"blank id", {Text(L"templateId", L"   "), Int(L"templateWidth", 0)}, L"Select a Platform Chat template."},
        {"width 8192, height 1", {id, Int(L"templateWidth", 8192), Int(L"templateHeight", 1)}, L""},
        {"width 8193", {id, Int(L"templateWidth", 8193)}, L"Platform Chat template dimensions are invalid."},
        {"height 0", {id, Int(L"templateHeight", 0)}, L"Platform Chat template dimensions are invalid."},
        {"width as text", {id, Text(L"templateWidth", L"100")}, L"Platform Chat template dimensions are invalid."},
        {"unknown template", {Text(L"templateId", L"nothing")}, L"Selected Platform Chat template is unavailable."},
        {"revision -1", {id, Int(L"activeEventTriggerRevision", -1)}, L"Platform Chat animation settings are invalid."},
        {"mode as integer", {id, Int(L"animationPlaybackMode", 1)}, L"Platform Chat animation settings are invalid."},
        {"unknown key",
         {id, Int(L"templateWidth", 100), Flag(L"surprise", true)},
         L"Platform Chat source settings are invalid."},
        {"property binding", {id, Text(L"dataBinding.field.Author.property", L"author profile IMAGE url")}, L""},
        {"alias refused",
         {id, Text(L"dataBinding.field.Author.property", L"avatar")},
         L"A Platform Chat data binding is invalid."},
        {"no such field",
         {id, Text(L"dataBinding.field.Nobody.property", L"Author")},
         L"A Platform Chat data binding is invalid."},
        {"empty name",
         {id, Text(L"dataBinding.field..property", L"Author")},
         L"A Platform Chat data binding is invalid."},
        // The prefix's last full stop is not also the ending's first: these keys name no
        // field, even though a field is called "property".
        {"overlapping property key",
         {id, Text(L"dataBinding.field.property", L"Author")},
         L"A Platform Chat data binding is invalid."},
        {"overlapping format key",
         {id, Text(L"dataBinding.field.format", L"{0}")},
         L"A Platform Chat data binding is invalid."},
        {"wrong ending",
         {id, Text(L"dataBinding.field.Author.value", L"x")},
         L"A Platform Chat data binding is invalid."},
        {"bad format",
         {id, Text(L"dataBinding.field.Author.format", L"{0")},
         L"A Platform Chat data binding format is invalid."},
        {"bad override",
         {id, Int(L"templateOverride.element.count", 8193)},
         L"Platform Chat template settings are invalid."},
    };
    // Replaces the package with one whose fields really are called "property" and "format".
    // Without them the overlapping keys would be refused merely for naming no field, and the rows
    // would prove nothing.
    M::MotionTemplateDocumentSnapshot withProperty = ChatDocument();
    withProperty.DataFields.push_back(Field(L"f-property", L"property", 3));
    withProperty.DataFields.push_back(Field(L"f-format", L"format", 4));
    WritePackage("Motion Graphic", L"chat-card", withProperty);
    for (const Case& test : cases)
    {
        const P::SourceProviderResult result = Validate(test.settings);
        EXPECT_EQ(result.message, test.message) << test.name;
        // An accepted row is fully checked by its empty message; the code matters for refusals.
        if (!test.message.empty())
        {
            EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << test.name;
        }
    }
    // The same settings passed above without a sink. The code is "failed" and not "invalid
    // argument", because the settings are right and it is the service that is absent.
    const P::SourceProviderResult noService = Validate({id}, true);
    EXPECT_EQ(noService.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(noService.message, L"Platform Chat is unavailable.");
    TestChatService chat;
    EXPECT_TRUE(Validate({id}, true, &chat).Succeeded());
}

TEST_F(PlatformChatProviderSource, ExposedFieldsHideTheOthersFromBindings)
{
    M::MotionTemplateDocumentSnapshot document = ChatDocument();
    // As soon as one field is exposed, the fields that are not can no longer be bound. When none
    // is exposed, as in the other tests, all of them can.
    document.DataFields[1].Exposed = true;
    WritePackage("Motion Graphic", L"chat-card", document);
    const SourceProviderSetting id = Text(L"templateId", L"chat-card");
    // Both calls use "Auto", so the difference in outcome comes from the field named in the key
    // and not from the chosen property.
    EXPECT_TRUE(Validate({id, Text(L"dataBinding.field.AuthorProfileImageUrl.property", L"Auto")}).Succeeded());
    EXPECT_EQ(Validate({id, Text(L"dataBinding.field.Author.property", L"Auto")}).message,
              L"A Platform Chat data binding is invalid.");
}

TEST_F(PlatformChatProviderSource, TheDescriptorOffersTemplatesFieldsAndBindingChoices)
{
    // A blank id is not an error: the binding choices, the template list and a default size are
    // still offered, so that the user has something to pick from.
    const M::MotionSourceDescriptorSnapshot blank = S::BuildPlatformChatSourceDescriptor(Session(), L"  ");
    EXPECT_FALSE(blank.Status.Failed());
    EXPECT_EQ(blank.DataBindings.size(), 19U);
    EXPECT_EQ(blank.DataBindings.front().Value, L"Auto");
    EXPECT_EQ(blank.DataBindings.back().Label, L"Is paid");
    EXPECT_TRUE(blank.Fields.empty());
    EXPECT_EQ(blank.TemplateWidth, 1920U);
    EXPECT_EQ(blank.Templates.size(), 2U);

    // The id is written in another case than the package, which must not prevent the match.
    const M::MotionSourceDescriptorSnapshot ordered =
        S::BuildPlatformChatSourceDescriptor(Session(), L"Ordered-Fields");
    ASSERT_FALSE(ordered.Status.Failed()) << Narrow(ordered.Status.Message);
    std::vector<std::wstring> keys;
    for (const auto& field : ordered.Fields)
        keys.push_back(field.Key);
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"a", L"c", L"b"}));
    EXPECT_TRUE(ordered.HasDocument);

    // Two templates whose ids differ only in case: neither can be chosen.
    WritePackage("Motion Graphic", L"CHAT-CARD", ChatDocument());
    const M::MotionSourceDescriptorSnapshot ambiguous = S::BuildPlatformChatSourceDescriptor(Session(), L"chat-card");
    EXPECT_EQ(ambiguous.Status.MessageKey, L"native.d85eed1f59f63977");
    EXPECT_EQ(ambiguous.Status.Message, L"Selected Platform Chat template is unavailable.");
    // The settings check has to agree with the descriptor, otherwise a template that cannot be
    // chosen would still pass as valid.
    EXPECT_EQ(Validate({Text(L"templateId", L"chat-card")}).message,
              L"Selected Platform Chat template is unavailable.");
}

TEST_F(PlatformChatProviderSource, WithoutAChatServiceEveryFrameWaitsEmpty)
{
    auto source = MakeChat({Text(L"templateId", L"chat-card")}, nullptr);
    EXPECT_EQ(source->Health().messageKey, L"status.f7c71864337fccd4");
    // Activation needs the source to be shown and to have a sink. This call lacks both; the one
    // after Show lacks the sink alone and gets the same message.
    const P::SourceProviderResult early = source->Activate();
    EXPECT_EQ(early.message, L"Platform Chat source is not ready to display.");
    ASSERT_TRUE(source->Show().Succeeded());
    EXPECT_EQ(source->Activate().message, L"Platform Chat source is not ready to display.") << "no sink";
    // Waiting still produces a frame, one with no elements, so callers need not treat the wait as
    // a missing frame.
    ASSERT_NE(source->CurrentFrame(), nullptr);
    EXPECT_TRUE(source->CurrentFrame()->Elements.empty());
    EXPECT_EQ(source->Health().detail, L"Waiting for a chat message to be added to broadcast.");
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Visible);
    ASSERT_TRUE(source->Destroy().Succeeded());
    // A second Destroy succeeds as well. Afterwards showing and activating are refused as closing,
    // while Health can still be asked.
    ASSERT_TRUE(source->Destroy().Succeeded());
    EXPECT_EQ(source->Show().code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(source->Activate().code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Closed);
}

TEST_F(PlatformChatProviderSource, AMessageOnAirIsBoundIntoTheTemplate)
{
    TestChatService chat;
    auto source = MakeChat({Text(L"templateId", L"chat-card")}, &chat);
    ASSERT_TRUE(source->Show().Succeeded());
    // The service counts this source as targeted but has no message for it, so the picture stays
    // empty and the bare template is not shown.
    EXPECT_TRUE(source->CurrentFrame()->Elements.empty());

    chat.Put(Message(1));
    // The settings are unchanged; the call is made because it pulls the new message and rebuilds
    // the frame at once, with no need to activate the source or wait.
    ASSERT_TRUE(source->UpdateSettings({Text(L"templateId", L"chat-card")}, SixtyFramesLayout()).Succeeded())
        << Narrow(source->Health().statusText);
    const auto frame = source->CurrentFrame();
    ASSERT_NE(frame, nullptr);
    bool author = false;
    // Looks through all elements for the bound text, so the check does not depend on their order
    // in the frame.
    for (const auto& element : frame->Elements)
        author = author || element.Text == L"Ada";
    EXPECT_TRUE(author);
    EXPECT_EQ(source->Health().detail, L"Chat data is applied to the selected template.");

    // An untargeted source without a message keeps the template with empty values.
    chat.Put(std::nullopt, false);
    ASSERT_TRUE(source->UpdateSettings({Text(L"templateId", L"chat-card")}, SixtyFramesLayout()).Succeeded());
    EXPECT_FALSE(source->CurrentFrame()->Elements.empty());
}

TEST_F(PlatformChatProviderSource, AChangedTriggerRevisionStartsTheEventEitherWay)
{
    TestChatService chat;
    // Everything but the revision stays the same, so any change of phase must come from that
    // number.
    const auto settings = [](std::int64_t revision)
    {
        return SourceProviderSettings{Text(L"templateId", L"chat-card"), Text(L"activeEventElementId", L"author"),
                                      Int(L"activeEventTriggerRevision", revision)};
    };
    auto source = MakeChat(settings(5), &chat);
    ASSERT_TRUE(source->Show().Succeeded());
    EXPECT_EQ(source->PresentationPhase(), 1) << "the revision it was created with plays nothing";
    ASSERT_TRUE(source->UpdateSettings(settings(5), SixtyFramesLayout()).Succeeded());
    EXPECT_EQ(source->PresentationPhase(), 1);
    // Going from 5 down to 4 starts the event too: the revisions are compared for being different,
    // not for having grown.
    ASSERT_TRUE(source->UpdateSettings(settings(4), SixtyFramesLayout()).Succeeded());
    EXPECT_EQ(source->PresentationPhase(), 3);
    EXPECT_EQ(source->EventElementId(), L"author");
}

TEST_F(PlatformChatProviderSource, AFailedAvatarIsTriedAgainOnlyAfterThirtySeconds)
{
    TestChatService chat;
    // Time moves just when the test says so, which lets it cross the thirty seconds without
    // waiting. The clock is declared before the source because the source is given a function made
    // from it.
    SteppedClock clock;
    SourceProviderPlatformChatSnapshot message = Message(1);
    // Refused before any network: the cache takes HTTPS addresses only.
    message.authorProfileImageUrl = L"http://127.0.0.1/avatar.png";
    chat.Put(message);
    auto source = MakeChat({Text(L"templateId", L"chat-card")}, &chat, clock.Function());
    auto* cache = Session().RemoteImageCache();
    ASSERT_NE(cache, nullptr);
    const auto resolves = [&] { return cache->DiagnosticsSnapshot().resolveCount; };
    // The count belongs to the session's cache, so the test compares against this starting value
    // and does not expect absolute numbers.
    const std::uint64_t before = resolves();
    // A refused avatar does not make Show fail; the one attempt it costs is seen in the count.
    ASSERT_TRUE(source->Show().Succeeded());
    EXPECT_EQ(resolves(), before + 1);
    // The clock has not moved since the failure, so this update must not try again, and neither
    // must the one at 29.9 seconds.
    ASSERT_TRUE(source->UpdateSettings({Text(L"templateId", L"chat-card")}, SixtyFramesLayout()).Succeeded());
    clock.AdvanceSeconds(29.9);
    ASSERT_TRUE(source->UpdateSettings({Text(L"templateId", L"chat-card")}, SixtyFramesLayout()).Succeeded());
    EXPECT_EQ(resolves(), before + 1);
    // The total is now 30.1 seconds, just past the limit, and exactly one more attempt is
    // expected.
    clock.AdvanceSeconds(0.2);
    ASSERT_TRUE(source->UpdateSettings({Text(L"templateId", L"chat-card")}, SixtyFramesLayout()).Succeeded());
    EXPECT_EQ(resolves(), before + 2);
}

TEST_F(PlatformChatProviderSource, AnActiveSourceProducesFramesAndClearsWhenDeactivated)
{
    TestChatService chat;
    chat.Put(Message(1));
    auto source = MakeChat({Text(L"templateId", L"chat-card")}, &chat);
    const auto sink = SinkFor(L"chat-source");
    // The sink has to be there before Activate, which refuses a source without one.
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded()) << Narrow(source->Health().statusText);
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Live);
    // Frames arrive at the source's own pace, so the test waits for three of them and does not
    // count on a fixed delay.
    EXPECT_TRUE(Eventually([&] { return sink->Frames().size() >= 3; }));
    ASSERT_TRUE(source->Deactivate().Succeeded());
    // Read after Deactivate, so that the list includes the clearing frame and its last entry is
    // the final one.
    const auto frames = sink->Frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_FALSE(frames.front().clear);
    EXPECT_TRUE(frames.back().clear) << "the leaving source clears its picture";
    // Begins at the second frame, as each is compared with the one before it. The clearing frame
    // takes part in the numbering too, with no gap before it.
    for (std::size_t index = 1; index < frames.size(); ++index)
        EXPECT_EQ(frames[index].index, frames[index - 1].index + 1) << "numbers are consecutive";
    EXPECT_EQ(source->Health().messageKey, L"status.cc8fd6bbb8a065bf");
    // Hiding gives a status of its own, different from the one left by deactivation, so the two
    // steps stay distinguishable to the user.
    ASSERT_TRUE(source->Hide().Succeeded());
    EXPECT_EQ(source->Health().messageKey, L"status.bad0618e2dbcdcd1");
}

} // namespace
} // namespace Orvex::Tests::MotionSources
