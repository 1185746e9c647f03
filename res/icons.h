// The program's icons by id.
#pragma once

#include <QIcon>

namespace res {

// The icon with this id in all its sizes, or a null icon when there is none.
QIcon LoadIcon(int id);

} // namespace res
