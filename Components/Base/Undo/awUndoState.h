#pragma once

// State flags shared by undo commands and groups. A new command or group is valid and neither
// done nor undone; done and undone exclude each other; a failure clears valid for good (an
// invalid command or group is never run again).
namespace awUndo {

class State {
public:
    bool isValid() const { return m_valid; }
    bool isDone() const { return m_done; }
    bool isUndone() const { return m_undone; }

    void markDone() { m_done = true; m_undone = false; }
    void markUndone() { m_undone = true; m_done = false; }
    void markInvalid() { m_valid = false; }

protected:
    State() = default;
    ~State() = default;

private:
    bool m_valid = true;
    bool m_done = false;
    bool m_undone = false;
};

} // namespace awUndo
