/*
 * Localises the texts of the file commands and sends them either to a dialog or, while a recording
 * plays, to the log. sShow makes that choice through sPlayingBack, so callers get a button back in
 * both cases and need no playback check of their own.
 */
#include "TpFileMessages.h"

#include "awConsoleLogWriter.h"
#include "awLog.h"
#include "awPlaybackManager.h"
#include "awResourceManager.h"

#include <cstdarg>

namespace {

void writeLine(awLogWriter& writer, const wchar_t* format, ...)
{
    std::va_list args;
    va_start(args, format);
    writer.wlog("File", format, args);
    va_end(args);
}

} // namespace

namespace TpFileMessages {

bool sPlayingBack()
{
    awPlaybackManager* playback = awPlaybackManager::sExisting();
    return playback != nullptr && playback->isPlaying();
}

bool sReplaying(const awAction* action)
{
    const awPlaybackManager* playback = awPlaybackManager::sExisting();
    return playback != nullptr && playback->isReplaying(action);
}

awString::IString sLocalized(const char* key)
{
    const awString::IString text(key, awString::eUTF8);
    return awResourceManager::_theOne != nullptr ? awResourceManager::_theOne->localizedString(text) : text;
}

awString::IString sWithPath(const char* key, const awString::IString& path)
{
    const awString::IString format = sLocalized(key);
    awString::IString text;
    // A negative result means the formatting failed; the unformatted text is then shown, so the
    // message is not lost.
    if (text.format(&format, path.asWChar()) < 0)
        text = format;
    return text;
}

void sLog(const awString::IString& title, const awString::IString& message)
{
    // Built once, on the first call, and used only while the log has no writer of its own.
    static awConsoleLogWriter console;
    awLogWriter* writer = awLog::logWriter();
    // Title and message are passed as arguments, never as the format: a file called "100%S.tif" is
    // printed as it stands.
    writeLine(writer != nullptr ? *writer : console, L"%S %S", title.asWChar(), message.asWChar());
}

awAlertMessage::Button sShow(const awString::IString& title, const awString::IString& message, int category,
                             int buttons, awAlertMessage::Button defaultButton)
{
    if (sPlayingBack()) {
        sLog(title, message);
        return defaultButton;
    }
    return awAlertMessage::showMessageDialog(title, message, category, buttons, defaultButton, awString::IString());
}

} // namespace TpFileMessages
