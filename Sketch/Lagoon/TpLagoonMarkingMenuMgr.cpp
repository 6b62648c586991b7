/*
 * Answers the built-in defaults of a lagoon menu from fixed tables indexed by the menu number. The
 * base class supplies name, tooltip and overlay image names, while the derived class fills in the
 * command ids. The three tables share their row order, so a menu moved in one has to move in the
 * others.
 */
#include "TpLagoonMarkingMenuMgr.h"

#include "TpSandboxService.h"

namespace {

const wchar_t* const kTooltips[TpLagoonMarkingMenuMgr::kMenuCount] = {
    L"Tools | Views", L"Brushes", L"Colors", L"Edit", L"Files", L"Interface Controls", L"Interface Controls"};
const wchar_t* const kOverlayBases[TpLagoonMarkingMenuMgr::kMenuCount] = {
    L"ToolsMM", L"BrushesMM", L"ColoursMM", L"EditMM", L"FileMM", L"NubMM", L"NubMMRight"};
const std::uint32_t kFactoryIds[TpLagoonMarkingMenuMgr::kMenuCount][8] = {
    {500, 502, 501, 607, 604, 606, 504, 605},
    {517, 514, 516, 505, 509, 510, 513, 511},
    {558, 556, 570, 557, 566, 560, 584, 562},
    {589, 506, 503, 539, 534, 538, 537, 535},
    {542, 543, 541, 587, 585, 550, 544, 551},
    {552, 574, 578, 554, 582, 555, 576, 580},
    {579, 575, 0, 583, 0, 581, 577, 0},
};

bool validIndex(int i) { return i >= 0 && i < TpLagoonMarkingMenuMgr::kMenuCount; }

awString::IString joined(const wchar_t* base, const wchar_t* suffix)
{
    awString::IString name(base);
    name.append(suffix);
    return name;
}

} // namespace

TpLagoonMarkingMenuMgr::~TpLagoonMarkingMenuMgr() = default;

awString::IString TpLagoonMarkingMenuMgr::getName(int i) const
{
    awString::IString name;
    // The index is not checked here: 9 gives "MM9", though no such menu has defaults.
    name.format("MM%i", i);
    return name;
}

awString::IString TpLagoonMarkingMenuMgr::getTooltip(int i) const
{
    return validIndex(i) ? awString::IString(kTooltips[i]) : awString::IString();
}

void TpLagoonMarkingMenuMgr::getOverlayeIcons(int i, awString::IString& normal, awString::IString& disabled,
                                              awString::IString& rolledOver, awString::IString& pressed) const
{
    if (!validIndex(i))
        return;
    // Menu 2 gives "ColoursMM.png" for both normal and disabled, then "ColoursMM_over.png" and
    // "ColoursMM_pressed.png".
    normal = joined(kOverlayBases[i], L".png");
    disabled = normal;
    rolledOver = joined(kOverlayBases[i], L"_over.png");
    pressed = joined(kOverlayBases[i], L"_pressed.png");
}

void TpLagoonMarkingMenuMgr::getCmdIds(int, std::uint32_t*) const {}

void TpLagoonMarkingMenuMgrPro::getCmdIds(int i, std::uint32_t* ids) const
{
    if (!validIndex(i))
        return;
    // The caller's array must have room for eight ids, as no length is passed.
    for (int k = 0; k < 8; ++k)
        ids[k] = kFactoryIds[i][k];
    // Runs after the copy, so it replaces 587 and 585 in the output only; the table keeps its
    // values for later calls.
    if (i == 4 && TpSandboxService::sIsAvailable()) {
        ids[3] = 552;
        ids[4] = 554;
    }
}
