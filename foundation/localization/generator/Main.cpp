// Build-time tool of the localization catalogs:
//   orvex_catalog_tool generate <catalog folder> <output .cpp>
//   orvex_catalog_tool check <catalog folder> <stamp file> <source folder>...

#include "foundation/localization/generator/CatalogTool.h"

#include <exception>
#include <iostream>
#include <string_view>

int main(int argc, char** argv)
{
    try
    {
        const std::string_view mode = argc > 1 ? argv[1] : "";
        // A missing mode leaves `mode` empty, and a wrong argument count matches neither branch,
        // so both end at the usage text with exit code 2.
        if (mode == "generate" && argc == 4)
        {
            return Orvex::Build::Localization::GenerateCatalogTables(argv[2], argv[3]);
        }
        if (mode == "check" && argc >= 4)
        {
            // With exactly four arguments the range is empty: no source file is scanned, and the
            // run checks just the catalog sources.
            std::vector<std::filesystem::path> roots(argv + 4, argv + argc);
            return Orvex::Build::Localization::CheckKeyLiterals(argv[2], argv[3], roots);
        }
        std::cerr << "usage: orvex_catalog_tool generate <catalog folder> <output>\n"
                     "       orvex_catalog_tool check <catalog folder> <stamp> <source folder>...\n";
        return 2;
    }
    catch (const std::exception& error)
    {
        // Filesystem errors arrive here as exceptions; exit code 1 makes the build step fail.
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
