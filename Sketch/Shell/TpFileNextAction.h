#pragma once
// The recorded FileNext command: the window controller opens the nearest readable image file
// after the current one in its folder, asking first about unsaved changes. Its distance is
// kept with the recording (1 when absent).

#include "TpFileNewAction.h"

class TpFileNextAction : public TpFileNewAction {
public:
    std::int32_t distance() const { return m_distance; }
    void setDistance(std::int32_t distance) { m_distance = distance; }

    bool performAction() override;
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    awString::CString stringName() const override { return sName(); }
    static awString::CString sName() { return "FileNext"; }

private:
    std::int32_t m_distance = 1;
};
