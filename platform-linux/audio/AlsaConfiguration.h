#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What the ALSA configuration says beyond the PCM list: which PCM its "default" is,
// and which files a change of the configuration is made in.
namespace Orvex::Platform::Audio
{

// The first of `candidates` (PCM names, in the caller's order) that the configuration's
// "default" PCM is defined as: a candidate "default" names as an alias, or whose
// definition equals that of "default" (descriptions and empty texts aside), following
// the slaves of wrapping PCMs and mapping a hardware definition to its "hw:" PCM. Empty
// when no candidate is.
std::string AlsaDefaultPcmName(const std::vector<std::string>& candidates);

// Makes the next use read the configuration files again. ALSA itself notices changes
// of its top file only, not of the files that file includes (the user's among them).
// Users holding the current configuration keep it until they let it go.
void AlsaReloadConfiguration();

// A folder to watch for configuration changes and the one file name in it that counts,
// or every file when `name` is empty.
struct AlsaConfigurationWatch
{
    std::filesystem::path folder;
    std::string name;
};

// The user's configuration ($HOME/.asoundrc, $XDG_CONFIG_HOME/alsa/asoundrc, else
// $HOME/.config/alsa/asoundrc), the system's (/etc/asound.conf) and the drop-in folders
// (/etc/alsa/conf.d, /usr/share/alsa/alsa.conf.d); entries without a folder to watch
// are left out.
std::vector<AlsaConfigurationWatch> AlsaConfigurationWatches();

} // namespace Orvex::Platform::Audio
