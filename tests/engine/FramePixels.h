#pragma once
// A video picture of a file as the file stores it (DecodedPicture.h), for tests that name their
// files with Qt's strings.
#include <QString>

#include "DecodedPicture.h"

inline Picture ReadPicture(const QString& path, WhichPicture which, AVPixelFormat format = AV_PIX_FMT_RGB24,
                           int width = 0, int height = 0) {
  return ReadPicture(path.toStdString(), which, format, width, height);
}

inline Picture FirstPicture(const QString& path, AVPixelFormat format = AV_PIX_FMT_RGB24, int width = 0,
                            int height = 0) {
  return ReadPicture(path.toStdString(), WhichPicture::First, format, width, height);
}
