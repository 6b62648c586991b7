/*
 * Routes pauses and the choice of clock through one process-wide pointer. While it is null, sPause
 * really sleeps; otherwise the installed source decides what a pause does.
 */
#include "awActionTimeSource.h"

#include "awOSSleep.h"

namespace {
awActionTimeSource* s_installedTimeSource = nullptr;
}

awActionTimeSource::~awActionTimeSource() = default;

void awActionTimeSource::sInstall(awActionTimeSource* source) { s_installedTimeSource = source; }

awActionTimeSource* awActionTimeSource::sInstalled() { return s_installedTimeSource; }

void awActionTimeSource::sPause(int ms)
{
    if (s_installedTimeSource)
        s_installedTimeSource->sleepMilliseconds(ms);
    else
        awOS::sleep(ms);
}
