// Text put into the XML the tools write (the load report's page and charts, the probe's JUnit
// file).
#pragma once

#include <string>
#include <string_view>

namespace invocation {

// Text with &, <, > and " replaced by their entities, fit for an element or a quoted attribute.
std::string EscapeXml(std::string_view text);

} // namespace invocation
