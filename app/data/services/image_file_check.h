// Whether a picked file is a picture: its content decodes as an image, whatever its name says.
#pragma once

#include <QCoroTask>
#include <QString>

// Reads and decodes the file at `path` on a worker thread; false when it cannot be read or its
// bytes are no image the client can decode.
QCoro::Task<bool> decodesAsImage(QString path);
