#pragma once
// The command table: for every command a marking menu, the lagoon or the lagoon editor can offer,
// its label and image names and the menu item made from it; beside it the stock brush commands
// with the brush each selects. Process-wide tables behind static operations, built once on first
// use (sInit) and living for the process; the brush library enters the rows of stock and custom
// brush commands through the marking-menu link (TpMarkingMenuLink), which sInstallLink installs.
//
// Command ids: 500 to 681 commands; 682 the notifications command (no row); 683 to 691 section
// headings of the lagoon editor, never run (their items all carry 683); custom brush commands
// carry the brush id, from 10000. Main thread only.

#include "awMMIconItem.h"
#include "awMap.h"
#include "awReference.h"
#include "awStringIString.h"
#include "awVector.h"

#include "TpMarkingMenuLink.h"

#include "PaintColor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// One row of the lagoon editor's command list: the label and the row's running position.
struct TpMMCmdInfo {
    awString::IString label;
    int order = 0;
};

class TpMMControls {
public:
    using CustomBrushMMData = TpMarkingMenuLink::CustomBrushMMData;
    using CustomBrushSource = std::function<void(std::map<std::uint32_t, CustomBrushMMData>&)>;

    // One command row.
    struct IconData {
        std::uint32_t id = 0;                // the id items of the row carry
        aw::Reference<awMMIconItem> item;    // made on first request
        bool hidden = false;
        awString::IString disabledIcon;
        awString::IString label;
        awString::IString icon;
        awString::IString iconOver;
    };

    static constexpr std::uint32_t kFirstCustomBrushCommand = 10000;
    static constexpr std::uint32_t kNotificationsCommand = 682;
    static constexpr std::uint32_t kSectionCommand = 683;
    static constexpr std::uint32_t kPencilCommand = 514;

    // Builds the fixed tables unless they are built.
    static void sInit();

    // The item of the row of id, made on its first request (its label localised once more and
    // stored back). Null for an id without a row.
    static aw::Reference<awMMIconItem> sGetNormalIcon(std::uint32_t id);
    // Builds the table, re-enters the custom brush rows, then sGetNormalIcon(id).
    static aw::Reference<awMMIconItem> sGetIcon(std::uint32_t id);
    // As sGetIcon, but none for a hidden row; an id without a row gives the item of brush 0's
    // command (514) when that command has a row, and none otherwise.
    static aw::Reference<awMMIconItem> sGetIconPtr(std::uint32_t id);
    // True for 500 to 682, and for ids from 10000 that have a row.
    static bool sIsValidCmd(std::uint32_t id);
    // True when the command map has a row for id (any id).
    static bool brushCmdExists(std::uint32_t id);
    // Build first; true and the brush of a stock brush command (brushId untouched otherwise).
    static bool getBrushId(std::uint32_t commandId, std::uint32_t& brushId);
    // Build first; true and the stock brush command of a brush (commandId untouched otherwise).
    static bool getBrushMMCmdId(std::uint32_t brushId, std::uint32_t& commandId);
    // True and the icon names of a stock brush command; both untouched otherwise.
    static bool getIcons(std::uint32_t commandId, awString::IString& icon, awString::IString& iconOver);
    // Build first; appends, ascending, the stock brush commands that have a row.
    static void getStockBrushCmds(aw::vector<std::uint32_t>& out);
    // Makes or overwrites the row of data.cmdId (no item, not hidden, no disabled icon). Items
    // the old row made stay with their holders.
    static void sAddDIY(const CustomBrushMMData& data);
    static void sSetDIY(const CustomBrushMMData& data) { sAddDIY(data); }
    // Removes the row of id, if any.
    static void sDelDIY(std::uint32_t id);
    // Hides or shows the row of id (a hidden row yields no item through sGetIconPtr).
    static void sSetHidden(std::uint32_t id, bool hidden);
    // Enters every custom brush of the brush library as sAddDIY does.
    static void sSyncDIY();
    // For every row, ascending: its label as it is now and its running position.
    static void sGetCmdsText(aw::map<std::uint32_t, TpMMCmdInfo>& out);

    // The row of id, or null (tests and the lagoon editor read rows).
    static const IconData* sRow(std::uint32_t id);
    static int sRowCount();
    static int sTemplateRowCount();
    static int sBrushMapCount();
    static int sDisabledIconCount();

    // Installs the table as the brush library's marking-menu link. A custom brush the library
    // enters is also passed to the function set here (the marking-menu tool's menus follow it).
    static void sInstallLink();
    static void sSetCustomBrushObserver(std::function<void(const CustomBrushMMData&)> observer);
    // Where sSyncDIY takes the custom brushes from: the brush library when empty.
    static void sSetCustomBrushSource(CustomBrushSource source);
    // Every image name the table can give (normal, roll-over and disabled, of every fixed and
    // stock brush row, whatever the sandbox answers), each once with the state it is first named
    // for and the command whose row names it.
    enum ImageState { eNormalImage = 0, eRollOverImage, eDisabledImage };
    struct ImageName {
        awString::IString name;
        ImageState state;
        std::uint32_t command;
    };
    static std::vector<ImageName> sImageNames();
    // True and the colour a colour command sets (Black to Yellow, Gray 10% to 90%, Transparent
    // with alpha 0, the marker colours); colour untouched for any other command.
    static bool sCommandColour(std::uint32_t command, PaintColor& colour);
    // Forgets every table, so that the next use builds them again (tests).
    static void sResetForTest();

private:
    static bool m_sInitialized;
};
