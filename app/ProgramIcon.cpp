#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The icon's resource lives in a static library: load it by name, or the
// linker may leave it out.
static void LoadIconResource() { Q_INIT_RESOURCE(ostrevy); }

namespace ostrevy {

QIcon ProgramIcon() {
  LoadIconResource();
  return [] {
    QIcon drawn;
    QSvgRenderer svg(QStringLiteral(":/ostrevy/ostrevy.svg"));
    if (!svg.isValid()) return drawn;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
      QPixmap pixmap(side, side);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      svg.render(&painter);
      painter.end();
      drawn.addPixmap(pixmap);
    }
    return drawn;
  }();
}

}  // namespace ostrevy
