// Opening the selected row's file in the preview.
#include "shell/TForm1.h"

namespace shell {

void TForm1::Button31Click() {
  // The preview player opens T_Movie_PLayer_FileName here, paused on its first frame; until it
  // exists, selecting a row restores its choices and leaves the preview as it is.
}

engine::TFrameRGB TForm1::currentPreviewFrame() const {
  return {};
}

}  // namespace shell
