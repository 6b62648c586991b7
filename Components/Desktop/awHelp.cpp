/*
 * Chooses the help service behind _theOne: the installed platform help, else one that does
 * nothing. installPlatformHelp just records the pointer, so it takes effect at the next
 * makeMeTheOne().
 */
#include "awHelp.h"

awHelp* awHelp::_theOne = nullptr;

namespace {

awHelp* sPlatformHelp = nullptr;

// Stands in until the platform help is installed (tools, tests): nothing to open.
class NoHelp final : public awHelp {
public:
    void showHelpTopic(const awString::IString&) override {}
    void showHelp() override {}
    bool showPDFHelp(const awString::IString&) override { return false; }
};

}  // namespace

awHelp::~awHelp() = default;

bool awHelp::supportPDFHelp(const awString::IString&) { return true; }

awString::IString awHelp::getPDFHelpFullPath(const awString::IString& name) const { return name; }

void awHelp::installPlatformHelp(awHelp* help) { sPlatformHelp = help; }

void awHelp::makeMeTheOne()
{
    if (sPlatformHelp) {
        _theOne = sPlatformHelp;
        return;
    }
    // Static, so _theOne stays valid after the return.
    static NoHelp none;
    _theOne = &none;
}
