/*
 * Gives the process-wide page switches and the painter count their storage and start values.
 */
#include "SmartImageFlags.h"

int SmartImageFlags::GoingDown = 0;
int SmartImageFlags::SmartImageParanoidChecking_ = -1;
int SmartImageFlags::SP_Multi_Threaded = 0;
int SmartImageFlags::UseNewImageID = 1;

int (*PaintOpsActivity::sm_source)() = nullptr;
std::atomic<int> PaintOpsActivity::sm_count{0};
