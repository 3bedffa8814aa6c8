#pragma once
#include <QIcon>

namespace ostrevy {

// The program's icon (app/desktop/ostrevy.svg, built in), drawn at the
// usual icon sizes.
QIcon ProgramIcon();

}  // namespace ostrevy
