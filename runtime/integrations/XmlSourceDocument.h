#pragma once

#include "runtime/integrations/DataSourceFetch.h"

#include <pugixml.hpp>

#include <string_view>

namespace Orvex::Native::Integrations
{

// Reads the source's text and parses it into `document`. A read fault is returned as
// it is; text that does not parse, or a document past the structural limit, is
// invalid data with the caller's `invalidKey`.
IntegrationStatus LoadXmlSourceDocument(const DataSourceDefinition& definition, pugi::xml_document& document,
                                        std::wstring_view invalidKey);

} // namespace Orvex::Native::Integrations
