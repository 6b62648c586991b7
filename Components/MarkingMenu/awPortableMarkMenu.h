#pragma once
// The menu awMarkMenu::create() makes when no platform is installed. It shows nothing: each
// interaction answers the next id scripted by a test, or 0, and is recorded.

#include "awMarkMenu.h"

#include <deque>

class awPortableMarkMenu final : public awMarkMenu {
public:
    struct Call {
        float x;
        float y;
        bool shouldPreview;
    };

    int commandSelectedByUser(float x, float y, bool shouldPreview) override;

    // Answers for the coming interactions of every portable menu, in order; then 0 again.
    static void scriptCommands(std::deque<int> commands);
    static const std::deque<Call>& calls();     // every interaction since the last clearCalls
    static void clearCalls();

private:
    static std::deque<int> sm_script;
    static std::deque<Call> sm_calls;
};
