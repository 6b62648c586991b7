#pragma once
// Services that a library performs on its own, whatever link is installed and whenever it is
// installed (the about box of the dialogs library): TpServiceLink::sCanPerform answers true for
// them and sPerform runs them before asking the installed link. Main thread.

#include "TpServiceLink.h"

namespace TpServiceOffer {

using Performer = void (*)();

// Offers service; null withdraws it.
void sOffer(TpServiceLink::Service service, Performer performer);
// The performer offered for service, or null.
Performer sOffered(TpServiceLink::Service service);
// A service performed with the caller's argument (the brush capture warning's kind); offered
// and withdrawn as sOffer does. A plain performer of the same service comes first.
using ArgumentPerformer = void (*)(const awString::IString& argument);
void sOfferWithArgument(TpServiceLink::Service service, ArgumentPerformer performer);
ArgumentPerformer sOfferedWithArgument(TpServiceLink::Service service);

// The modal size dialogs a library runs itself (TpServiceLink::sRunCanvasSizeDialog); null
// withdraws it.
using CanvasSizeRunner = bool (*)(TpServiceLink::CanvasSizeDialog&);
void sOfferCanvasSizeDialog(CanvasSizeRunner runner);
using ImageSizeRunner = bool (*)(TpServiceLink::ImageSizeDialog&);
void sOfferImageSizeDialog(ImageSizeRunner runner);
// The image colour dialog (TpServiceLink::sRunImageColorDialog).
using ImageColorRunner = bool (*)(TpServiceLink::ImageColorDialog&);
void sOfferImageColorDialog(ImageColorRunner runner);
// The loop count and playback speed edited in place (TpServiceLink::sEditLoopParameters).
using LoopParametersEditor = bool (*)(int&, float&);
void sOfferLoopParametersDialog(LoopParametersEditor editor);
// The new-custom-brush dialog (TpServiceLink::sRunNewCustomBrushDialog); null withdraws it.
using NewCustomBrushRunner = bool (*)(TpServiceLink::NewCustomBrushDialog&);
void sOfferNewCustomBrushDialog(NewCustomBrushRunner runner);

// The receiver of the update program's answers (TpServiceLink::sUpdatePromptResult), served
// before any installed link; null withdraws it.
using PromptResultReceiver = void (*)(int answer);
void sOfferUpdatePromptResult(PromptResultReceiver receiver);

} // namespace TpServiceOffer
