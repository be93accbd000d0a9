// What the window manager says before a top-level window is shown: the frame it will draw around
// the window and the area of the screen that no panel reserves.
#pragma once

#include <optional>

#include <QMargins>
#include <QRect>

class QScreen;
class QWindow;

// The frame around `window` (created, not yet shown) in native pixels, left, top, right and
// bottom. On X11 the window manager is asked for it (_NET_REQUEST_FRAME_EXTENTS), where it says
// it answers such requests; elsewhere it is what the platform reports. Null where no frame is
// known, as without a window manager: then the client area is the whole window.
QMargins FrameExtents(QWindow& window);

// The part of `screen` that no panel reserves, in native pixels, as an X11 window manager
// reports it (_NET_WORKAREA of the current desktop); empty elsewhere, and where none reports it.
std::optional<QRect> WorkArea(const QScreen& screen);
