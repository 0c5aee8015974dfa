// Stopping the preview player when the job list no longer holds the file it shows.
#include "shell/TForm1.h"

namespace shell {

void TForm1::StopPreviewPlayer() {
  // The preview player stops here and waits for its threads; until it exists there is nothing
  // to stop, and the callers set the slider to 0 themselves.
}

}  // namespace shell
