/*
 * Turns a request for a message box into an ordered list of buttons, hands it to the current
 * backend and maps the answered position back to a button. showMessageDialog drives the path:
 * layout fixes the order, style and buttonTitle fill in the request, and the same layout decodes
 * the answer. The installed backend is one process-wide pointer, and while it is null every call
 * goes to the headless one.
 */
#include "awAlertMessage.h"

#include "awResourceManager.h"

#include <cstdio>

namespace {

class HeadlessAlertBackend final : public awAlertBackend {
public:
    int run(const Request& request) override
    {
        // A test run or a machine without display must never wait for a click.
        std::printf("%s\n%s\n", request.title.asMultibyte(), request.message.asMultibyte());
        // Redirected output is usually buffered, so without the flush the text could be lost if
        // the program dies soon after.
        std::fflush(stdout);
        // Position 0 is the default button, because layout puts it first.
        return 0;
    }
    void beep() override {}
};

awAlertBackend* sBackend = nullptr;

}  // namespace

awAlertBackend& awAlertMessage::headlessBackend()
{
    static HeadlessAlertBackend headless;
    return headless;
}

void awAlertMessage::setBackend(awAlertBackend* backend) { sBackend = backend; }

awAlertBackend& awAlertMessage::backend() { return sBackend ? *sBackend : headlessBackend(); }

void awAlertMessage::beep() { backend().beep(); }

awAlertMessage::Category awAlertMessage::style(int category)
{
    if (category == eInformational)
        return eInformational;
    if (category == eCritical)
        return eCritical;
    return eWarning;
}

// A default that is not in the combination takes the last branch of its case. With
// eButtonsYesNoCancel, eNo gives No, Yes, Cancel, while eOK gives Yes, No, Cancel.
awAlertMessage::Layout awAlertMessage::layout(int combination, Button def)
{
    Layout l;
    auto set = [&l](std::initializer_list<Button> buttons) {
        for (Button b : buttons)
            l.buttons[l.count++] = b;
    };
    switch (combination) {
    case eButtonsOK:
        set({eOK});
        break;
    case eButtonsOKCancel:
        if (def == eCancel) set({eCancel, eOK});
        else set({eOK, eCancel});
        break;
    case eButtonsYesNo:
        if (def == eNo) set({eNo, eYes});
        else set({eYes, eNo});
        break;
    case eButtonsYesNoCancel:
        if (def == eCancel) set({eCancel, eNo, eYes});
        else if (def == eNo) set({eNo, eYes, eCancel});
        else set({eYes, eNo, eCancel});
        break;
    // Unlike the other combinations, a default from outside this one puts Cancel first.
    case eButtonsContinueTryAgainCancel:
        if (def == eContinue) set({eContinue, eTryAgain, eCancel});
        else if (def == eTryAgain) set({eTryAgain, eCancel, eContinue});
        else set({eCancel, eTryAgain, eContinue});
        break;
    case eButtonsRetryCancel:
        if (def == eCancel) set({eCancel, eRetry});
        else set({eRetry, eCancel});
        break;
    default:
        break;
    }
    return l;
}

awString::IString awAlertMessage::buttonTitle(Button button)
{
    // Indexed by the value of Button, so the order must follow the enum, and a new button needs
    // both a key here and a higher bound below.
    static const wchar_t* const kKeys[] = {L"OK", L"Cancel", L"Yes", L"No", L"Retry", L"Continue", L"Try Again"};
    const int index = static_cast<int>(button);
    if (index < 0 || index > 6)
        return awString::IString();
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne->localizedStringWithDefaultValue(awString::IString(kKeys[index]),
                                                                       awString::IString());
}

awAlertMessage::Button awAlertMessage::showMessageDialog(const awString::IString& title,
                                                         const awString::IString& message, int category, int buttons,
                                                         Button defaultButton, const awString::IString& helpAnchor)
{
    // Kept until the end, since the backend answers with an index into exactly this order.
    const Layout l = layout(buttons, defaultButton);
    awAlertBackend::Request request;
    request.title = title;
    request.message = message;
    request.style = style(category);
    request.count = l.count;
    for (int i = 0; i < l.count; ++i) {
        request.buttons[i] = l.buttons[i];
        request.titles[i] = buttonTitle(l.buttons[i]);
    }
    request.helpAnchor = helpAnchor;
    const int pressed = backend().run(request);
    // Tested after the run, so the message is still shown; l.buttons holds only its eOK filler
    // here.
    if (l.count == 0)
        return defaultButton;
    // The answer is the pressed button's position, never its title: two buttons may share a
    // translation, and a title says nothing about which button it was.
    return l.buttons[pressed >= 0 && pressed < l.count ? pressed : 0];
}
