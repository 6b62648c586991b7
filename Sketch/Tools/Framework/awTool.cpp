/*
 * Sets or clears a tool's active flag, then calls its manager's printActiveTools, if it has one.
 */
#include "awTool.h"

#include "awToolManager.h"

void awTool::setActive()
{
    m_active = true;
    if (m_toolManager != nullptr)
        m_toolManager->printActiveTools();
}

void awTool::setInActive()
{
    m_active = false;
    if (m_toolManager != nullptr)
        m_toolManager->printActiveTools();
}
