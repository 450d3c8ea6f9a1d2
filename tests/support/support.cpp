// The test support library's fakes are header-only; this unit gives the library a body.
#include "support/fakeclock.h"
#include "support/memorystores.h"
#include "support/recordingdisplay.h"
#include "support/recordingprompts.h"
#include "support/tempdir.h"
