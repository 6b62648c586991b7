#pragma once
// The factory defaults of the seven lagoon menus: names "MM0" to "MM6", tooltips and overlay
// images here; the command ids in the subclass of this application (TpLagoonMarkingMenuMgrPro),
// which also lets the user customise the menus. An index outside 0 to 6 leaves every output as
// it was (an empty tooltip).

#include "awStringIString.h"

#include <cstdint>

class TpLagoonMarkingMenuMgr {
public:
    static constexpr int kMenuCount = 7;

    virtual ~TpLagoonMarkingMenuMgr();

    virtual awString::IString getName(int i) const;
    virtual awString::IString getTooltip(int i) const;
    virtual void getOverlayeIcons(int i, awString::IString& normal, awString::IString& disabled,
                                  awString::IString& rolledOver, awString::IString& pressed) const;
    // Eight ids in the position order 6, 4, 2, 8, 0, 10, 12, 14; nothing in the base.
    virtual void getCmdIds(int i, std::uint32_t* ids) const;
    virtual bool isCustomizable() const { return false; }
};

class TpLagoonMarkingMenuMgrPro : public TpLagoonMarkingMenuMgr {
public:
    // With the sandbox service available, MM4 offers the canvas and layer mirrors in place of the
    // previous and next image.
    void getCmdIds(int i, std::uint32_t* ids) const override;
    bool isCustomizable() const override { return true; }
};
