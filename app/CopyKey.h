#pragma once
#include <QEvent>
#include <QKeyEvent>

namespace ostrevy {

// For an event filter on a table: claims Ctrl+C before any window shortcut
// (the fit view's Copy image) and calls `copy` when the key is pressed.
// True when the event was the copy key.
template <class Copy>
bool ClaimCopyKey(QEvent* event, Copy&& copy) {
  if ((event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) ||
      !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    return false;
  }
  if (event->type() == QEvent::KeyPress) copy();
  event->accept();
  return true;
}

}  // namespace ostrevy
