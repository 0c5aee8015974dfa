// Stopping the preview player when the job list no longer holds the file it shows.
#include "shell/TForm1.h"

namespace shell {

void TForm1::StopPreviewPlayer() {
  // The stop notification blanks the panel before this returns.
  FFPlayer->Stop();
}

}  // namespace shell
