/*
 * Builds the window's title, words and runs the question asked before a drawing closes, and
 * computes picture sizes. The question is first made as plain data by saveChangesQuestion;
 * askSaveChanges then copies it into a message box request and maps the pressed button's index
 * back through the answers array. The size functions are pure arithmetic and share nothing with
 * the texts.
 */
#include "TpSketchWindowTexts.h"

#include "TpFileMessages.h"
#include "awAlertMessage.h"
#include "awOSFilename.h"

namespace TpSketchWindowTexts {

awString::IString displayName(const awString::IString& path) { return awOS::Filename(path).basename(); }

awString::IString windowTitle(const awString::IString& name, bool readOnly, bool inCloud, float zoom)
{
    awString::IString shown = name.isEmpty() ? TpFileMessages::sLocalized("Untitled") : name;
    // A document without a name gets neither mark, so "Untitled" stands alone before the zoom.
    if (!name.isEmpty() && readOnly) {
        awString::IString format = TpFileMessages::sLocalized("%@ [Read Only]");
        // The localised text holds the name's place as %@, which format does not take for a wide
        // string; %S does. Searching for it lets a translation put the name anywhere.
        const std::uint32_t at = format.find(L"%@");
        if (at != awString::IString::npos)
            format.replace(at, 2, L"%S");
        awString::IString marked;
        // When formatting yields nothing, the unmarked name is kept rather than an empty title.
        if (marked.format(&format, shown.asWChar()) > 0)
            shown = marked;
    }
    if (!name.isEmpty() && inCloud)
        shown.append(L" (iCloud)");
    awString::IString format = TpFileMessages::sLocalized("%@ @ %.1f %%");
    const std::uint32_t at = format.find(L"%@");
    if (at != awString::IString::npos)
        format.replace(at, 2, L"%S");
    // The name goes in as an argument, so a percent sign in it is not read as a conversion.
    // "Plan", read-only, in the cloud, at zoom 0.5 gives "Plan [Read Only] (iCloud) @ 50.0 %".
    awString::IString title;
    (void)title.format(&format, shown.asWChar(), static_cast<double>(zoom * 100.0f));
    return title;
}

SaveChangesQuestion saveChangesQuestion(TpSketchWindowController::CloseDocumentReason reason)
{
    using C = TpSketchWindowController;
    SaveChangesQuestion question;
    if (reason == C::eCloseForRevert) {
        question.title = TpFileMessages::sLocalized("Revert to saved version of this document?");
        question.message = TpFileMessages::sLocalized("Reverting will lose your current changes.");
        // askSaveChanges recognises the revert question by this count of two, so another
        // two-button question would get OK and Cancel kinds as well.
        question.buttonCount = 2;
        question.buttons[0] = TpFileMessages::sLocalized("OK");
        question.buttons[1] = TpFileMessages::sLocalized("Cancel");
        // Agreeing to revert means dropping the changes, hence the same answer as "Don't Save".
        question.answers[0] = C::eAnswerDiscard;
        question.answers[1] = C::eAnswerCancel;
        return question;
    }
    question.title = TpFileMessages::sLocalized(
        reason == C::eCloseForSnapshot ? "A screen capture image is being opened. Do you want to save changes to the "
                                         "current document before closing?"
                                       : "Do you want to save changes to this document before closing?");
    question.message = TpFileMessages::sLocalized("If you don't save, your changes will be lost.");
    question.buttonCount = 3;
    question.buttons[0] = TpFileMessages::sLocalized("Save");
    question.buttons[1] = TpFileMessages::sLocalized("Don't Save");
    question.buttons[2] = TpFileMessages::sLocalized("Cancel");
    question.answers[0] = C::eAnswerSave;
    question.answers[1] = C::eAnswerDiscard;
    question.answers[2] = C::eAnswerCancel;
    return question;
}

int askSaveChanges(TpSketchWindowController::CloseDocumentReason reason)
{
    const SaveChangesQuestion question = saveChangesQuestion(reason);
    awAlertBackend::Request request;
    request.title = question.title;
    request.message = question.message;
    request.style = awAlertMessage::eWarning;
    request.count = question.buttonCount;
    const bool revert = question.buttonCount == 2;
    const awAlertMessage::Button kinds[3] = {revert ? awAlertMessage::eOK : awAlertMessage::eYes,
                                             revert ? awAlertMessage::eCancel : awAlertMessage::eNo,
                                             awAlertMessage::eCancel};
    // Buttons keep their index from question to request, which is what lets the pressed index
    // select the matching answer below.
    for (int i = 0; i < question.buttonCount; ++i) {
        request.buttons[i] = kinds[i];
        request.titles[i] = question.buttons[i];
    }
    const int pressed = awAlertMessage::backend().run(request);
    // The backend's contract: an answer outside the buttons counts as the first one.
    return question.answers[pressed >= 0 && pressed < question.buttonCount ? pressed : 0];
}

namespace {
int roundedSide(double side)
{
    // Adding 0.5 and truncating rounds to nearest for the positive sides passed here. A 10000 × 10
    // picture at side 256 has a height of 0.256, which rounds to 0 and is raised to 1.
    const int rounded = static_cast<int>(side + 0.5);
    return rounded < 1 ? 1 : rounded;
}
} // namespace

PictureSize thumbnailSize(int width, int height, int side)
{
    // Also guards the divisions below; a picture without area gets the full square.
    if (width <= 0 || height <= 0)
        return {side, side};
    const double s = side;
    // The height the picture would have at full width. 4000 × 1000 at side 256 gives 64, which
    // fits: 256 × 64. 1000 × 4000 gives 1024, too high, so the height becomes 256 and the width
    // 64.
    const double t = s / width * height;
    if (s >= t)
        return {side, roundedSide(t)};
    return {roundedSide(s / height * width), side};
}

PictureSize previewComputedSize(int width, int height)
{
    // A square picture counts as upright, since the test is strict.
    return width > height ? PictureSize{1024, 768} : PictureSize{768, 1024};
}

PictureSize previewStoredSize() { return {768, 1024}; }

} // namespace TpSketchWindowTexts
