/*
 * Works out which entry of a candidate list the ALSA "default" PCM really plays through, and which
 * folders to watch for configuration changes. AlsaDefaultPcmName takes a counted reference to the
 * configuration tree and passes it to Resolve, which starts at the "default" definition and
 * follows aliases and slaves until a node matches a candidate. A match is made by name, by equal
 * definition, or by card index and device number. Definitions are expanded copies with their own
 * owner, while the nodes walked inside them are borrowed. AlsaReloadConfiguration discards the
 * cached tree, so a caller reacting to a watched change calls it before asking for the default
 * again.
 */
#include "platform-linux/audio/AlsaConfiguration.h"

#include "platform-linux/audio/AlsaPlayback.h"

#include <alsa/asoundlib.h>

#include <memory>
#include <utility>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace Orvex::Platform::Audio
{
namespace
{

// Owns an expanded definition or the configuration reference.
struct ConfigDeleter
{
    void operator()(snd_config_t* node) const noexcept { snd_config_delete(node); }
};
using ConfigCopy = std::unique_ptr<snd_config_t, ConfigDeleter>;

// Holds the tree from snd_config_update_ref for one lookup. It gives back a reference instead of
// deleting, so the tree outlives a concurrent AlsaReloadConfiguration until the lookup is done.
struct TopReference
{
    snd_config_t* top = nullptr;
    ~TopReference()
    {
        if (top != nullptr)
        {
            snd_config_unref(top);
        }
    }
};

std::string IdOf(snd_config_t* node)
{
    const char* id = nullptr;
    return snd_config_get_id(node, &id) >= 0 && id != nullptr ? std::string(id) : std::string();
}

// Nothing for a node of another type, so Resolve can use it to tell an alias (a string) from a
// full definition (a compound).
std::optional<std::string> StringOf(snd_config_t* node)
{
    const char* text = nullptr;
    if (snd_config_get_type(node) != SND_CONFIG_TYPE_STRING || snd_config_get_string(node, &text) < 0 ||
        text == nullptr)
    {
        return std::nullopt;
    }
    return std::string(text);
}

// Children that say nothing about where the audio goes.
bool Ignored(snd_config_t* child)
{
    const std::string id = IdOf(child);
    if (id == "hint" || id == "comment")
    {
        return true;
    }
    const std::optional<std::string> text = StringOf(child);
    // An empty string counts as not set; an empty compound or a number is kept, because StringOf
    // gives nothing for it.
    return text.has_value() && text->empty();
}

// Declared early because Covers and Equal call each other, one level of the tree per round.
bool Equal(snd_config_t* a, snd_config_t* b);

// Every kept child of `a` has an equal child of the same id in `b`.
bool Covers(snd_config_t* a, snd_config_t* b)
{
    snd_config_iterator_t i = nullptr;
    snd_config_iterator_t next = nullptr;
    snd_config_for_each(i, next, a)
    {
        snd_config_t* child = snd_config_iterator_entry(i);
        if (Ignored(child))
        {
            continue;
        }
        snd_config_t* other = nullptr;
        const std::string id = IdOf(child);
        bool found = false;
        snd_config_iterator_t j = nullptr;
        snd_config_iterator_t after = nullptr;
        snd_config_for_each(j, after, b)
        {
            snd_config_t* candidate = snd_config_iterator_entry(j);
            if (IdOf(candidate) == id)
            {
                other = candidate;
                found = true;
                break;
            }
        }
        // A counterpart that is itself ignored, such as an empty string, counts as missing, so
        // both sides follow the same rule.
        if (!found || Ignored(other) || !Equal(child, other))
        {
            return false;
        }
    }
    return true;
}

// Compares type and content but not the ids of the two nodes themselves, so "default" can equal a
// PCM defined under another name. Types are not converted: the integer 0 and the string "0"
// differ.
bool Equal(snd_config_t* a, snd_config_t* b)
{
    const snd_config_type_t type = snd_config_get_type(a);
    if (type != snd_config_get_type(b))
    {
        return false;
    }
    switch (type)
    {
    case SND_CONFIG_TYPE_COMPOUND:
        // Both directions are needed. With a = {type hw, card 0} and b = {type hw, card 0, device
        // 0}, a is covered by b, but b is not covered by a because of "device". The order of
        // children plays no part.
        return Covers(a, b) && Covers(b, a);
    case SND_CONFIG_TYPE_INTEGER:
    {
        long x = 0;
        long y = 0;
        return snd_config_get_integer(a, &x) >= 0 && snd_config_get_integer(b, &y) >= 0 && x == y;
    }
    case SND_CONFIG_TYPE_INTEGER64:
    {
        long long x = 0;
        long long y = 0;
        return snd_config_get_integer64(a, &x) >= 0 && snd_config_get_integer64(b, &y) >= 0 && x == y;
    }
    case SND_CONFIG_TYPE_REAL:
    {
        double x = 0;
        double y = 0;
        return snd_config_get_real(a, &x) >= 0 && snd_config_get_real(b, &y) >= 0 && x == y;
    }
    case SND_CONFIG_TYPE_STRING:
        return StringOf(a) == StringOf(b);
    default:
        return false;
    }
}

// Looks the name up among the PCMs and gives an expanded copy that the caller owns, or null when
// the lookup fails. A null result ends the walk in Resolve.
ConfigCopy Definition(snd_config_t* top, const std::string& name)
{
    snd_config_t* expanded = nullptr;
    if (snd_config_search_definition(top, "pcm", name.c_str(), &expanded) < 0)
    {
        return nullptr;
    }
    return ConfigCopy(expanded);
}

// The card index a card field or "hw:" argument names (a number or a card id).
std::optional<int> CardIndex(const std::string& card)
{
    if (card.empty())
    {
        return std::nullopt;
    }
    const int index = snd_card_get_index(card.c_str());
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

// The card and device of a "hw:CARD=<id>,DEV=<n>", "hw:<card>" or "hw:<card>,<dev>"
// name (also with "plughw:").
std::optional<std::pair<int, long>> HardwareOf(std::string name)
{
    for (const char* prefix : {"plughw:", "hw:"})
    {
        if (name.rfind(prefix, 0) == 0)
        {
            // For "hw:CARD=PCH,DEV=3" the rest is "CARD=PCH,DEV=3", which splits at the comma into
            // card "PCH" and device "3". For "hw:1" there is no comma, so the card is "1" and the
            // device stays "0".
            name.erase(0, std::strlen(prefix));
            std::string card = name;
            std::string device = "0";
            if (const std::size_t comma = name.find(','); comma != std::string::npos)
            {
                card = name.substr(0, comma);
                device = name.substr(comma + 1);
            }
            if (card.rfind("CARD=", 0) == 0)
            {
                card.erase(0, 5);
            }
            if (device.rfind("DEV=", 0) == 0)
            {
                device.erase(0, 4);
            }
            char* end = nullptr;
            const long dev = std::strtol(device.c_str(), &end, 10);
            const std::optional<int> index = CardIndex(card);
            // The device must be a number to its last character. "hw:0,0,1" leaves "0,1" as the
            // device, parsing stops at the second comma, and the name is turned down instead of
            // being taken for device 0.
            if (!index || end == device.c_str() || *end != '\0')
            {
                return std::nullopt;
            }
            return std::pair<int, long>{*index, dev};
        }
    }
    return std::nullopt;
}

// Compares card index and device number instead of text, so "hw:0,0" matches "hw:CARD=PCH,DEV=0"
// when PCH is card 0. The first match in the caller's order wins, and "plughw:" names count too.
std::string HardwareCandidate(const std::vector<std::string>& candidates, const std::pair<int, long>& wanted)
{
    for (const std::string& candidate : candidates)
    {
        if (HardwareOf(candidate) == wanted)
        {
            return candidate;
        }
    }
    return {};
}

// A "type hw" definition's card and device.
std::optional<std::pair<int, long>> HardwareDefinition(snd_config_t* node)
{
    snd_config_t* type = nullptr;
    if (snd_config_search(node, "type", &type) < 0 || StringOf(type) != std::string("hw"))
    {
        return std::nullopt;
    }
    snd_config_t* card = nullptr;
    if (snd_config_search(node, "card", &card) < 0)
    {
        return std::nullopt;
    }
    std::optional<int> index;
    long number = 0;
    // The card may be written as an integer or as text; text goes through CardIndex, which takes
    // an id or a number.
    if (snd_config_get_integer(card, &number) >= 0)
    {
        index = static_cast<int>(number);
    }
    else if (const std::optional<std::string> text = StringOf(card))
    {
        index = CardIndex(*text);
    }
    long device = 0;
    snd_config_t* dev = nullptr;
    // A definition without "device" means device 0; one whose "device" is not an integer is turned
    // down.
    if (snd_config_search(node, "device", &dev) >= 0 && snd_config_get_integer(dev, &device) < 0)
    {
        return std::nullopt;
    }
    if (!index)
    {
        return std::nullopt;
    }
    return std::pair<int, long>{*index, device};
}

// Each round tries the cheapest evidence first: an alias by name, then an equal definition, then
// the hardware address, and last a step down to the slave. `node` points into the tree that
// `owned` holds, so `owned` may be replaced only together with `node`.
std::string Resolve(snd_config_t* top, const std::vector<std::string>& candidates)
{
    ConfigCopy owned = Definition(top, "default");
    snd_config_t* node = owned.get();
    // Aliases and slaves nest only a few levels deep; the bound ends a loop the
    // configuration may contain.
    for (int depth = 0; node != nullptr && depth < 8; ++depth)
    {
        if (const std::optional<std::string> alias = StringOf(node))
        {
            if (std::find(candidates.begin(), candidates.end(), *alias) != candidates.end())
            {
                return *alias;
            }
            if (const std::optional<std::pair<int, long>> hardware = HardwareOf(*alias))
            {
                // A hardware name ends the search even when no candidate matches, since nothing
                // lies below it to follow.
                return HardwareCandidate(candidates, *hardware);
            }
            // `alias` is a copy of the text, so it stays valid while the assignment frees the tree
            // it came from. An alias that has no definition makes `node` null, and the result is
            // empty.
            owned = Definition(top, *alias);
            node = owned.get();
            continue;
        }
        for (const std::string& candidate : candidates)
        {
            const ConfigCopy definition = Definition(top, candidate);
            if (definition && Equal(node, definition.get()))
            {
                return candidate;
            }
        }
        if (const std::optional<std::pair<int, long>> hardware = HardwareDefinition(node))
        {
            return HardwareCandidate(candidates, *hardware);
        }
        // A wrapping PCM (plug, softvol, dmix, ...) plays through its slave.
        snd_config_t* slave = nullptr;
        // The slave may be a string such as "hw:0,0", which the next round handles as an alias, or
        // an inline definition, which is compared like any other.
        if (snd_config_search(node, "slave.pcm", &slave) < 0 && snd_config_search(node, "slave", &slave) < 0)
        {
            return {};
        }
        node = slave;
    }
    return {};
}

} // namespace

std::string AlsaDefaultPcmName(const std::vector<std::string>& candidates)
{
    // Has to come before the first configuration call, so that parse messages are already
    // silenced.
    QuietAlsaMessages();
    TopReference reference;
    if (snd_config_update_ref(&reference.top) < 0 || reference.top == nullptr)
    {
        return {};
    }
    return Resolve(reference.top, candidates);
}

void AlsaReloadConfiguration()
{
    // With the library's global tree gone, the next snd_config_update_ref has to parse the files
    // anew.
    snd_config_update_free_global();
}

std::vector<AlsaConfigurationWatch> AlsaConfigurationWatches()
{
    std::vector<AlsaConfigurationWatch> watches;
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (home != nullptr && *home != '\0')
    {
        watches.push_back({home, ".asoundrc"});
    }
    if (config != nullptr && *config != '\0')
    {
        // A set XDG_CONFIG_HOME replaces $HOME/.config instead of adding to it: with "/cfg" the
        // file is /cfg/alsa/asoundrc and the folder under HOME is not listed.
        watches.push_back({std::filesystem::path(config) / "alsa", "asoundrc"});
    }
    else if (home != nullptr && *home != '\0')
    {
        watches.push_back({std::filesystem::path(home) / ".config" / "alsa", "asoundrc"});
    }
    watches.push_back({"/etc", "asound.conf"});
    watches.push_back({"/etc/alsa/conf.d", {}});
    watches.push_back({"/usr/share/alsa/alsa.conf.d", {}});
    std::error_code error;
    // Only the folder has to exist, not the file, so that creating /etc/asound.conf later is still
    // noticed. The error_code overload makes a folder that cannot be examined count as absent
    // instead of throwing. The list reflects the folders present at this call.
    std::erase_if(watches, [&](const AlsaConfigurationWatch& watch)
                  { return !std::filesystem::is_directory(watch.folder, error); });
    return watches;
}

} // namespace Orvex::Platform::Audio
