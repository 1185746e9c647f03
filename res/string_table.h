// The string table.
#pragma once

#include <string_view>

namespace res {

// The string with this id, or an empty text when there is none.
std::u16string_view LoadString(int id);

} // namespace res
