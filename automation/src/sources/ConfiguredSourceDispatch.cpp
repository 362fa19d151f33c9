/*
 * Validates a command that reads, creates or edits a configured source and fills the prepared
 * write with what saving needs. ValidateConfiguredSourceCommand derives the source type, checks
 * the operation, collection and existing source, and passes the settings to one validator for that
 * type. It then resolves capture targets and asset paths, and ends with the scene, layout and
 * placement checks. The small predicates before it hold the rules per type, and the payload
 * readers turn raw fields into text and numbers. The write may be partly filled when validation
 * fails, so its content counts only after true.
 */
#include "automation/src/CommandCatalog.h"
#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/DomainMutationMembers.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"
#include "automation/src/commands/WorkspaceSnapshot.h"
#include "automation/src/sources/CaptureTargets.h"
#include "automation/src/sources/ConfiguredSourceFields.h"
#include "automation/src/sources/ConfiguredSourceValidation.h"
#include "automation/src/sources/MediaAndWebValidation.h"

#include <cstring>

namespace Orvex::Native::Automation
{

namespace
{

// The returned view points into the holder, which must outlive it. An unknown command gives an
// empty name, which matches none of the names compared later.
std::wstring_view CommandName(std::uint32_t commandId, std::wstring& holder)
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptor(commandId);
    if (descriptor == nullptr)
    {
        return {};
    }
    const std::u16string_view name = DescriptorName(*descriptor);
    holder.assign(name.begin(), name.end());
    return holder;
}

// Scans the type values 46 to 74 and returns the first whose provider text matches. A network type
// numbered outside this range would not be found until the bounds are widened. An empty provider
// matches nothing.
std::optional<SourceType> NetworkTypeOfProvider(std::wstring_view provider) noexcept
{
    for (std::uint32_t value = 46; value <= 74; ++value)
    {
        if (!provider.empty() && ConfiguredSourceProvider(static_cast<SourceType>(value)) == provider)
        {
            return static_cast<SourceType>(value);
        }
    }
    return std::nullopt;
}

// Types whose create command the desktop may send with payload operation 37; solid sources are
// added by name where this is used.
bool FileBackedTextOrSlides(SourceType type) noexcept
{
    return type == SourceType::TextGdi || type == SourceType::DynamicText ||
           ConfiguredSourceAssetFor(type) != nullptr || type == SourceType::ImageSlideShow;
}

// Types the desktop may edit through a scene item, sent as payload operation 40 under a command of
// operation 36.
bool ItemEditKind(SourceType type) noexcept
{
    switch (type)
    {
    case SourceType::TextGdi:
    case SourceType::DynamicText:
    case SourceType::MotionTemplate:
    case SourceType::GameCapture:
    case SourceType::ImageSlideShow:
    case SourceType::PlatformChat:
    case SourceType::NdiInput:
    case SourceType::SrtInput:
    case SourceType::InstantReplay:
    case SourceType::Subtitle:
    case SourceType::RemoteCamera:
    case SourceType::RemoteAudio:
    case SourceType::RemoteScreen:
    case SourceType::Ptz:
    case SourceType::OmtInput:
    case SourceType::RistInput:
    case SourceType::DynamicMedia:
    case SourceType::Widget:
        return true;
    default:
        return ConfiguredSourceAssetFor(type) != nullptr || IsNetworkInput(type);
    }
}

// Types that must arrive with a full placement on create. The others may leave it out, unless the
// create is a desktop content create, which always needs one.
bool PlacementRequiredOnCreate(SourceType type) noexcept
{
    switch (type)
    {
    case SourceType::Camera:
    case SourceType::DisplayCapture:
    case SourceType::WindowCapture:
    case SourceType::Browser:
    case SourceType::MotionTemplate:
    case SourceType::GameCapture:
    case SourceType::DynamicCameraGrid:
    case SourceType::PlatformChat:
    case SourceType::NdiInput:
    case SourceType::SrtInput:
    case SourceType::InstantReplay:
    case SourceType::Subtitle:
    case SourceType::RemoteCamera:
    case SourceType::RemoteAudio:
    case SourceType::RemoteScreen:
    case SourceType::Ptz:
    case SourceType::OmtInput:
    case SourceType::RistInput:
    case SourceType::AppleDeviceScreen:
    case SourceType::DynamicMedia:
    case SourceType::OBrowserCapture:
    case SourceType::Widget:
        return true;
    default:
        return IsNetworkInput(type);
    }
}

// Types the desktop may create in any scene of the collection. For the rest, the scene must have
// type 0 and be able to activate.
bool AnySceneFromDesktop(SourceType type) noexcept
{
    switch (type)
    {
    case SourceType::Browser:
    case SourceType::MotionTemplate:
    case SourceType::DynamicCameraGrid:
    case SourceType::InstantReplay:
    case SourceType::Subtitle:
    case SourceType::RemoteCamera:
    case SourceType::RemoteAudio:
    case SourceType::RemoteScreen:
    case SourceType::Widget:
    case SourceType::OBrowserCapture:
    case SourceType::DynamicGuestScreen:
        return true;
    default:
        return IsCaptureSource(type);
    }
}

// Types whose desktop create may carry an address in text6; a create of any other type must leave
// that field empty.
bool AddressFromDesktop(SourceType type) noexcept
{
    return type == SourceType::NdiInput || type == SourceType::SrtInput || type == SourceType::OmtInput ||
           type == SourceType::RistInput || IsNetworkInput(type);
}

// Accepts only a create with a placement of size 48 whose numbers are all zero, no option bits and
// no settings, so every edit of this type is refused.
bool DynamicGuestScreenCreate(const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate)
{
    const Placement placement = PlacementOf(payload);
    return isCreate && placement.size == 48 && placement.x == 0 && placement.y == 0 && placement.width == 0 &&
           placement.height == 0 && placement.rotation == 0 && SettingsOptionsWord(payload) == 0 &&
           payload.settingCount == 0;
}

bool LayoutInCollection(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view layoutId,
                        std::wstring_view collectionId)
{
    for (std::uint64_t index = 0; index < snapshot.layoutCount; ++index)
    {
        if (ViewEquals(snapshot.layouts[index].id, layoutId) &&
            ViewEquals(snapshot.layouts[index].collectionId, collectionId))
        {
            return true;
        }
    }
    return false;
}

const OrvexRuntimeCoreSceneView* SceneInCollection(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                                   std::wstring_view sceneId, std::wstring_view collectionId)
{
    for (std::uint64_t index = 0; index < snapshot.sceneCount; ++index)
    {
        if (ViewEquals(snapshot.scenes[index].id, sceneId) &&
            ViewEquals(snapshot.scenes[index].collectionId, collectionId))
        {
            // Points into the snapshot, so it must not be used after the snapshot is released.
            return &snapshot.scenes[index];
        }
    }
    return nullptr;
}

// Tests only that the key is present; an argument with an empty value counts too.
bool ArgumentCarries(const OrvexAutomationCoreDomainMutationPayload& payload, std::wstring_view key)
{
    for (const OrvexRuntimeCoreSourceSettingArg& argument : ArgumentsOf(payload))
    {
        if (PayloadText(argument.key) == key)
        {
            return true;
        }
    }
    return false;
}

} // namespace

std::uint32_t SettingsOptionsWord(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept
{
    return MutationListAction(payload);
}

std::uint32_t CreateFlag(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept
{
    return MutationFlag(payload);
}

std::uint32_t KindInteger(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept
{
    return MutationInteger(payload, 1);
}

// Reads the raw bytes with memcpy, so the payload needs no particular alignment. The size sits at
// offset 0 and five doubles start at offset 8, which gives 8 + 5 * 8 = 48, the size callers
// compare with. The size is not checked here, so callers must do that before relying on the
// numbers.
Placement PlacementOf(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept
{
    Placement placement{};
    std::memcpy(&placement.size, payload.transform, sizeof(placement.size));
    double numbers[5];
    std::memcpy(numbers, payload.transform + 8, sizeof(numbers));
    placement.x = numbers[0];
    placement.y = numbers[1];
    placement.width = numbers[2];
    placement.height = numbers[3];
    placement.rotation = numbers[4];
    return placement;
}

// Borrows the payload's array without copying it. A null pointer gives an empty range even if the
// count is not zero.
SettingArgs ArgumentsOf(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept
{
    if (payload.settings == nullptr)
    {
        return {};
    }
    return SettingArgs(static_cast<const OrvexRuntimeCoreSourceSettingArg*>(payload.settings), payload.settingCount);
}

// Joins UTF-16 surrogate pairs into one value and gives an empty text for null.
std::wstring PayloadText(const char16_t* text)
{
    std::wstring wide;
    for (; text != nullptr && *text != 0; ++text)
    {
        const char16_t unit = *text;
        // Reading text[1] stays in bounds because the current unit is not the terminator. For
        // 0xD83D 0xDE00 the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its
        // partner is copied unchanged by the other branch.
        if (unit >= 0xD800 && unit <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF)
        {
            wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[1] - 0xDC00)));
            ++text;
        }
        else
        {
            wide.push_back(static_cast<wchar_t>(unit));
        }
    }
    return wide;
}

std::size_t CodePoints(const char16_t* text) noexcept
{
    std::size_t count = 0;
    for (; text != nullptr && *text != 0; ++text)
    {
        // Skips low surrogates so that a pair counts once: a letter followed by one pair is three
        // units but two code points.
        if (!(*text >= 0xDC00 && *text <= 0xDFFF))
        {
            ++count;
        }
    }
    return count;
}

// A null write is allowed only for types that need nothing prepared; several branches below fail
// without one. The flag fromDesktop opens extra payload forms and loosens some scene and address
// rules.
bool ValidateConfiguredSourceCommand(CommandRegistry& registry, std::uint32_t commandId,
                                     const OrvexAutomationCoreDomainMutationPayload& payload, bool fromDesktop,
                                     ConfiguredSourceWrite* write)
{
    // Checked before any other field is read, since a different size means the fields may not lie
    // where this code expects them.
    if (payload.size != sizeof(OrvexAutomationCoreDomainMutationPayload))
    {
        return false;
    }
    // Has to live until the end of the method: the view, the existing source and the scene found
    // later all refer to its data.
    const Snapshot snapshot(registry);
    const OrvexRuntimeCoreDomainSnapshot& view = snapshot.View();
    std::wstring holder;
    const std::wstring_view name = CommandName(commandId, holder);
    std::optional<SourceType> kind;
    // One set of commands serves all network inputs, so the command id cannot tell the type.
    // Settings commands take it from the saved source in text1, and create takes it from the
    // provider in text4.
    if (name == L"source.networkInput.settings.get" || name == L"source.networkInput.settings.set")
    {
        kind = FindNetworkInputSourceType(view, PayloadText(payload.text1));
    }
    else if (name == L"source.networkInput.create")
    {
        kind = NetworkTypeOfProvider(PayloadText(payload.text4));
    }
    else
    {
        kind = ConfiguredSourceType(commandId);
    }
    if (!kind)
    {
        return false;
    }
    const SourceType type = *kind;
    const ConfiguredSourceAsset* asset = ConfiguredSourceAssetFor(type);
    const bool capture = IsCaptureSource(type);
    // For asset types text7 names a source whose file is taken over; for capture types it names a
    // source whose target is taken over.
    const std::wstring reference = PayloadText(payload.text7);
    const bool assetGiven = asset != nullptr && !reference.empty();
    const bool targetGiven = capture && !reference.empty();
    const std::wstring audioInput = type == SourceType::Camera ? PayloadText(payload.text8) : std::wstring();
    if (audioInput.size() > 512)
    {
        return false;
    }

    const std::uint32_t operation = Operation(commandId);
    bool desktopContentCreate = false;
    bool desktopItemEdit = false;
    // The payload normally repeats the command's own operation. The desktop has two exceptions: a
    // create of operation 35 sent as 37, and an edit of operation 36 sent as 40. When the
    // operations match, both flags stay false.
    if (payload.operation != operation)
    {
        desktopContentCreate = fromDesktop && (operation == 35 || operation == 37) && payload.operation == 37 &&
                               (FileBackedTextOrSlides(type) || name == L"source.solid.create");
        desktopItemEdit = fromDesktop && operation == 36 && payload.operation == 40 && ItemEditKind(type);
        if (!desktopContentCreate && !desktopItemEdit)
        {
            return false;
        }
    }
    // Taking over an asset needs a write to receive the path and cannot be combined with either
    // special desktop form.
    if (assetGiven && (write == nullptr || desktopContentCreate || desktopItemEdit || reference.size() > 512))
    {
        return false;
    }
    if (targetGiven && (write == nullptr || desktopItemEdit || reference.size() > 512))
    {
        return false;
    }
    // An item edit lays out the texts differently: the collection moves to text6 because text2
    // carries the scene item id.
    const std::wstring collection = PayloadText(desktopItemEdit ? payload.text6 : payload.text2);
    // Holds the scene id on create and the source id otherwise.
    const std::wstring target = PayloadText(payload.text1);
    if (target.empty())
    {
        return false;
    }
    // Uses the payload's operation, not the command's, so a desktop content create counts as a
    // create and an item edit does not.
    const bool isCreate = payload.operation == 35 || payload.operation == 37;
    if (!SourceCommandCollectionActive(view, collection))
    {
        return false;
    }
    const OrvexRuntimeCoreSourceView* existing = nullptr;
    if (!isCreate)
    {
        existing = FindConfiguredSource(view, target, type);
        if (existing == nullptr)
        {
            return false;
        }
    }

    // Exactly one branch runs. A type with a branch of its own never reaches the capture or
    // general branch, even if IsCaptureSource holds for it.
    bool passed = false;
    if (type == SourceType::OBrowserCapture)
    {
        passed = fromDesktop && ValidateOBrowserCaptureSettings(payload, isCreate);
    }
    else if (type == SourceType::Browser)
    {
        passed = write != nullptr && PrepareBrowserSourceSettings(view, payload, isCreate, fromDesktop, *write);
    }
    else if (type == SourceType::DynamicCameraGrid)
    {
        passed = write != nullptr && PrepareCameraGridSettings(registry, payload, isCreate, fromDesktop, existing, *write);
    }
    else if (type == SourceType::RemoteCamera || type == SourceType::RemoteAudio || type == SourceType::RemoteScreen)
    {
        passed = write != nullptr && PrepareRemoteSourceSettings(type, payload, isCreate, fromDesktop, existing, *write);
    }
    else if (type == SourceType::MotionTemplate)
    {
        passed = write != nullptr &&
                 PrepareMotionTemplateSourceSettings(registry, type, payload, isCreate, fromDesktop, *write);
    }
    else if (type == SourceType::PlatformChat)
    {
        passed = ValidatePlatformChatSourceCommand(payload, fromDesktop, isCreate, desktopItemEdit);
    }
    else if (type == SourceType::InstantReplay || type == SourceType::Subtitle)
    {
        // An item edit of these types must leave the option word at zero.
        passed = write != nullptr && !(desktopItemEdit && SettingsOptionsWord(payload) != 0) &&
                 PrepareSubtitleReplaySourceSettings(registry, type, payload, isCreate, fromDesktop, existing, *write);
    }
    else if (type == SourceType::LiveChatSource)
    {
        passed = write != nullptr &&
                 ValidateLiveChatSettings(view, collection, payload, fromDesktop, isCreate, *write);
    }
    else if (type == SourceType::ImageSlideShow)
    {
        // The validator fills the slide show first, and only then can the item list be tested. An
        // item edit may change the settings but not the list of slides.
        passed = write != nullptr &&
                 ValidateSlideShowSettings(registry, view, collection, payload, isCreate, fromDesktop,
                                           write->slideShow) &&
                 !(desktopItemEdit && write->slideShow.items.has_value());
    }
    else if (type == SourceType::DynamicGuestScreen)
    {
        passed = DynamicGuestScreenCreate(payload, isCreate);
    }
    else if (type == SourceType::Widget)
    {
        passed = write != nullptr && PrepareWidgetSourceSettings(registry, payload, isCreate, fromDesktop, *write);
    }
    else if (capture)
    {
        passed = ValidateCaptureSettings(type, payload, isCreate, fromDesktop, targetGiven, !audioInput.empty());
    }
    else if (type == SourceType::Gradient)
    {
        passed = ValidGradientSettingsMutation(payload, isCreate, fromDesktop);
    }
    else
    {
        // Dynamic media needs a second check against the collection, which also fills the write,
        // so it fails without one.
        passed = ValidSimpleSourceSettingsMutation(type, payload, isCreate, fromDesktop, assetGiven) &&
                 (type != SourceType::DynamicMedia ||
                  (write != nullptr &&
                   ValidateDynamicMediaScope(registry, view, collection, payload, isCreate, fromDesktop, *write)));
    }
    if (!passed)
    {
        return false;
    }

    if (capture && write != nullptr)
    {
        if (!fromDesktop)
        {
            write->failureMessageKey = L"automation.sourceCapture.saveFailed";
        }
        // On an edit the source being changed must be reusable as well, not only the one copied
        // from. Otherwise a new target would be placed beside a secret saved for the old one.
        if (existing != nullptr && targetGiven && !InputTargetCanBeReused(type, SettingsOf(*existing)))
        {
            return false;
        }
        if (targetGiven && !ResolveCaptureTarget(view, type, reference, *write))
        {
            return false;
        }
        // A desktop camera command without an audio input skips this step, and with it the frame
        // rate consistency checks.
        if (type == SourceType::Camera && !(fromDesktop && audioInput.empty()) &&
            !ResolveCameraSettingsRequest(view, existing, payload, audioInput, *write))
        {
            return false;
        }
    }
    if (type == SourceType::ImageSlideShow && write != nullptr &&
        (!fromDesktop || write->slideShow.items.has_value()))
    {
        write->failureMessageKey = L"automation.sourceImageSlideShow.saveFailed";
    }
    if (asset != nullptr && write != nullptr)
    {
        write->assetKey = asset->fileSetting;
        // When the desktop sends the file argument itself, the failure message is left as it was;
        // the asset key is set in either case.
        if (!(fromDesktop && ArgumentCarries(payload, asset->fileSetting)))
        {
            write->failureMessageKey = asset->failureMessageKey.data();
        }
    }
    if (assetGiven)
    {
        // The write cannot be null here, because a given asset without a write was refused
        // earlier. The named source must have the same type, and a source without a file path has
        // nothing to hand over.
        const OrvexRuntimeCoreSourceView* source = FindConfiguredSource(view, reference, type);
        if (source == nullptr)
        {
            return false;
        }
        write->assetPath = ConfiguredSourceAssetPath(SettingsOf(*source), asset->fileSetting);
        if (write->assetPath.empty())
        {
            return false;
        }
    }

    if (isCreate)
    {
        const Placement placement = PlacementOf(payload);
        if ((desktopContentCreate || PlacementRequiredOnCreate(type)) && placement.size != 48)
        {
            return false;
        }
        const std::size_t nameLength = CodePoints(payload.text3);
        // The name is measured in code points, so a character stored as a surrogate pair counts
        // once towards the limit of 512. The layout id in text5 must be present, and the create
        // flag must be 0 or 1.
        if (nameLength < 1 || nameLength > 512 || PayloadText(payload.text5).empty() || CreateFlag(payload) > 1)
        {
            return false;
        }
        // For a network create this holds by itself, since the type was looked up from the same
        // text. For other types it catches a provider that does not belong to the command.
        if (PayloadText(payload.text4) != ConfiguredSourceProvider(type))
        {
            return false;
        }
        const std::size_t address = CodePoints(payload.text6);
        if (address != 0 && !(fromDesktop && AddressFromDesktop(type) && address <= 512))
        {
            return false;
        }
        bool anyScene = false;
        if (desktopContentCreate)
        {
            anyScene = true;
        }
        else if (fromDesktop)
        {
            // A desktop gradient gets the wider scene choice only when both its width and height
            // are zero.
            anyScene = AnySceneFromDesktop(type) ||
                       (type == SourceType::Gradient && placement.width == 0 && placement.height == 0);
        }
        if (!LayoutInCollection(view, PayloadText(payload.text5), collection))
        {
            return false;
        }
        const OrvexRuntimeCoreSceneView* scene = SceneInCollection(view, target, collection);
        // The wider choice lifts only the scene type and activation tests; the scene must still
        // belong to the collection.
        if (scene == nullptr || (!anyScene && (scene->sceneType != 0 || !SceneCanActivate(*scene, collection))))
        {
            return false;
        }
    }
    if (desktopItemEdit)
    {
        // For an item edit, text4 holds the scene and text2 the scene item, while text1 still
        // names the source.
        const std::wstring sceneId = PayloadText(payload.text4);
        const std::wstring item = PayloadText(payload.text2);
        if (PlacementOf(payload).size != 48 || !LayoutInCollection(view, PayloadText(payload.text5), collection) ||
            SceneInCollection(view, sceneId, collection) == nullptr)
        {
            return false;
        }
        bool found = false;
        for (std::uint64_t index = 0; index < view.sceneItemCount && !found; ++index)
        {
            const OrvexRuntimeCoreSceneItemView& row = view.sceneItems[index];
            // One row must match the item, the scene and the source together, so an item that
            // shows another source or sits in another scene is refused.
            found = ViewEquals(row.id, item) && ViewEquals(row.sceneId, sceneId) && ViewEquals(row.sourceId, target);
        }
        if (!found)
        {
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Native::Automation
