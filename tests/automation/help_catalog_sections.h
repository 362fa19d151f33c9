#pragma once

// The catalog's sections in their order, with each one's article count and the
// workflow area its workflow page ids name (none for the FAQ).

#include <cstddef>
#include <iterator>

namespace OrvexHelpCatalogTest
{

struct SectionRow
{
    const char* name;
    std::size_t count;
    const char* area;
};

inline constexpr SectionRow kSectionTable[] = {
    {"Frequently Asked Questions", 1, ""},
    {"Getting started & account", 16, "start"},
    {"Settings & preferences", 22, "settings"},
    {"Workspace & scenes", 83, "workspace"},
    {"Cameras & capture", 32, "sources"},
    {"Media, text & generated visuals", 41, "media"},
    {"Dynamic content & live data", 26, "dynamic"},
    {"Network inputs", 39, "network"},
    {"Audio & monitoring", 44, "audio"},
    {"Recording, broadcasting & outputs", 68, "delivery"},
    {"Replay", 14, "replay"},
    {"Guests & chat", 43, "guests"},
    {"Graphics & design", 47, "graphics"},
    {"Automation & remote control", 36, "automation"},
    {"Media tools", 11, "tools"},
    {"Built-in filters", 46, "filters"},
    {"Visual effects", 160, "effects"},
};

} // namespace OrvexHelpCatalogTest
