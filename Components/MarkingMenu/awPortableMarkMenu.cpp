/*
 * Plays back scripted answers in place of a real interaction; the script and the call record are
 * static, so all portable menus share them.
 */
#include "awPortableMarkMenu.h"

#include <utility>

std::deque<int> awPortableMarkMenu::sm_script;
std::deque<awPortableMarkMenu::Call> awPortableMarkMenu::sm_calls;

int awPortableMarkMenu::commandSelectedByUser(float x, float y, bool shouldPreview)
{
    resetForInteraction();
    // Recorded before the script is looked at, so an interaction that finds it empty and answers 0
    // is listed too.
    sm_calls.push_back({x, y, shouldPreview});
    if (sm_script.empty())
        return 0;
    const int command = sm_script.front();
    sm_script.pop_front();
    return command;
}

void awPortableMarkMenu::scriptCommands(std::deque<int> commands) { sm_script = std::move(commands); }
const std::deque<awPortableMarkMenu::Call>& awPortableMarkMenu::calls() { return sm_calls; }
void awPortableMarkMenu::clearCalls() { sm_calls.clear(); }
