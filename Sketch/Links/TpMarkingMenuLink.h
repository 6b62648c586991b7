#pragma once
// What the brush library needs of the marking menus' command table: the built-in command of a
// stock brush, its icons, and one command per user brush that it adds, renames or deletes. The
// command table installs the link at start-up; until then every call is answered "none" and the
// library keeps working without menu entries. Main thread only.

#include "awStringIString.h"

#include <cstdint>

class TpMarkingMenuLink {
public:
    // The marking-menu command of one brush.
    struct CustomBrushMMData {
        std::uint32_t cmdId = 0;        // the brush's built-in command, or else the brush id
        awString::IString name;         // the command's label: the brush's display name
        awString::IString icon;         // normal icon file name
        awString::IString rolloverIcon; // roll-over icon file name
    };

    virtual ~TpMarkingMenuLink();

    // True, and the built-in command id of a stock brush id; cmdId untouched otherwise.
    virtual bool getBrushMMCmdId(std::uint32_t brushId, std::uint32_t& cmdId) = 0;
    // True, and the icons of a built-in brush command.
    virtual bool getIcons(std::uint32_t cmdId, awString::IString& icon, awString::IString& rolloverIcon) = 0;
    // Creates or replaces the command for data.cmdId.
    virtual void addDIY(const CustomBrushMMData& data) = 0;
    // Removes the command, if there is one.
    virtual void delDIY(std::uint32_t cmdId) = 0;

    static void sInstall(TpMarkingMenuLink* link);
    static TpMarkingMenuLink* sInstalled();
    static bool sGetBrushMMCmdId(std::uint32_t brushId, std::uint32_t& cmdId);
    static bool sGetIcons(std::uint32_t cmdId, awString::IString& icon, awString::IString& rolloverIcon);
    static void sAddDIY(const CustomBrushMMData& data);
    static void sDelDIY(std::uint32_t cmdId);
};
