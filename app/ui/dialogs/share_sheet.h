// The share sheet: a text offered for sharing, selectable, with a button that copies it; and the
// picture sheet for a shared picture.
#pragma once

#include <QImage>
#include <QString>

namespace ShareSheet {
void open(const QString& text);
// A shared picture: the picture, what was done with it ("Image copied") and a way to its folder.
void openImage(const QString& path, const QImage& image);
}  // namespace ShareSheet
