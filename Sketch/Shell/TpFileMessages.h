#pragma once
// The message boxes of the file commands. Texts are localised before they are shown; during
// playback nothing is shown: the title and message go to the console log instead (so that a run
// without a window still tells why a replayed command failed) and the box's default answer is
// taken.

#include "awAlertMessage.h"
#include "awStringIString.h"

class awAction;

namespace TpFileMessages {

// The playback manager is replaying a recording.
bool sPlayingBack();
// The playback manager is replaying action itself: only then do the answers the action keeps (to
// the save question, the chooser, the warnings) stand for the person's. Null is never replayed.
bool sReplaying(const awAction* action);
// The localised text of key (key itself without a translation).
awString::IString sLocalized(const char* key);
// The localised text of key with path put in for its %S.
awString::IString sWithPath(const char* key, const awString::IString& path);
// The box, or during playback the console log line; answers the button pressed (the default one
// during playback).
awAlertMessage::Button sShow(const awString::IString& title, const awString::IString& message, int category,
                             int buttons, awAlertMessage::Button defaultButton);
// Writes the title and the message to the console log writer (the log's own writer when one is
// installed).
void sLog(const awString::IString& title, const awString::IString& message);

} // namespace TpFileMessages
