#pragma once
// Arms the crash child's wrapped calls (allocator, stdio formatting, local time): from then on
// any of them ends the process with status 99.
void armForbiddenCalls();
