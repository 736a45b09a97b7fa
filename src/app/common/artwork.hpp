#pragma once
// The program's pictures, drawn here: the logo of the top band and the About window, the
// window icon and the six background pictures of the main window.
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace zav::app::artwork {

// Square logo of the given side.
QPixmap logo(int side);
QIcon appIcon();
// Background picture BGZAVD_n (n from 0 to 5) at the given size.
QImage background(int n, const QSize& size);

} // namespace zav::app::artwork
