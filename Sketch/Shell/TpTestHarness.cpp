/*
 * Drives one start-up test from canvas set-up to exit status. performTestAtStartup sends each
 * action through m_steps, whose default forwards to the current controller, document and playback
 * singletons, and turns the answers into m_status, which fail sets together with its line of text.
 * The recording and save names must be set before it runs. interrupt reaches a run through the
 * shared m_interrupted flag and by stopping the playback in progress.
 */
#include "TpTestHarness.h"

#include "awOSFileReplacement.h"

#include "TpCropCommand.h"
#include "TpDocumentManager.h"
#include "TpSketchDocument.h"
#include "TpZazevaDeroController.h"
#include "awActionIO.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "ilSPMemoryImg.h"

#include <cstdio>
#include <iostream>

// --- The default steps

TpTestHarness::Steps::~Steps() = default;

void TpTestHarness::Steps::resizeCanvasImage(int width, int height) { TpCropCommand::resizeCanvasImage(width, height); }

void TpTestHarness::Steps::fitToView()
{
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->onFitToView();
}

bool TpTestHarness::Steps::loadRecording(const awString::IString& path)
{
    return awActionIO::instance()->loadActionsFromFile(path);
}

void TpTestHarness::Steps::setPlaybackSpeed(float speed) { awPlaybackManager::instance()->setPlaybackSpeed(speed); }

int TpTestHarness::Steps::playback()
{
    awPlaybackStats stats;
    awPlaybackManager::instance()->playback(stats);
    return stats.numErrors();
}

void TpTestHarness::Steps::stopPlayback() { awPlaybackManager::instance()->stopPlayback(); }

bool TpTestHarness::Steps::saveAs(const awString::IString& path)
{
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    // With no current document the answer is false, so a run reports eSaveFailed just as for a
    // failed write.
    return document && document->saveAs(path);
}

void TpTestHarness::Steps::startClock()
{
    m_clock.clear();
    m_clock.start();
}

double TpTestHarness::Steps::elapsedSeconds() { return m_clock.check(); }

// --- The harness

TpTestHarness::TpTestHarness() : m_steps(new Steps()) {}

TpTestHarness* TpTestHarness::theOne()
{
    static TpTestHarness harness;
    return &harness;
}

// Null is swapped for fresh default steps, so m_steps is never null and interrupt and
// performTestAtStartup call through it unchecked.
void TpTestHarness::setSteps(std::unique_ptr<Steps> steps) { m_steps = steps ? std::move(steps) : std::make_unique<Steps>(); }

void TpTestHarness::setStreams(std::ostream* out, std::ostream* err)
{
    m_out = out;
    m_err = err;
}

void TpTestHarness::reset()
{
    m_recordingFile = awString::IString();
    m_saveImageFile = awString::IString();
    m_status = eSucceeded;
    m_ran = false;
    m_interrupted = false;
    setSteps(nullptr);
    setStreams(nullptr, nullptr);
}

void TpTestHarness::interrupt()
{
    // The flag is set before the stop, so the loop in performTestAtStartup finds it when playback
    // returns; only reset clears it.
    m_interrupted = true;
    m_steps->stopPlayback();
}

void TpTestHarness::fail(Status status, const awString::IString& file, const std::string& reason)
{
    m_status = status;
    std::ostream& err = m_err ? *m_err : std::cerr;
    err << "velloquine: " << file.asUTF8() << ": " << reason << std::endl;
}

void TpTestHarness::reportRefusedFile(const awString::IString& file, const std::string& reason)
{
    // m_ran is set as a run begins and stays set until reset. Unlike fail, this leaves m_status
    // alone.
    if (!m_ran)
        return;
    std::ostream& err = m_err ? *m_err : std::cerr;
    err << "velloquine: " << file.asUTF8() << ": " << reason << std::endl;
}

std::string TpTestHarness::sSaveFailure(const awString::IString& file)
{
    // A name that is no regular file (through a link or not) is refused before any byte is
    // written: the cause is said.
    const std::string refusal = awOS::FileReplacement::sRefusal(awOS::FileReplacement::sResolveTarget(file.asUTF8()));
    return refusal.empty() ? "the drawing cannot be saved" : "the drawing cannot be saved: " + refusal;
}

bool TpTestHarness::performTestAtStartup()
{
    m_ran = true;
    m_status = eSucceeded;
    m_steps->resizeCanvasImage(m_displayWidth, m_displayHeight);
    m_steps->fitToView();
    if (!m_steps->loadRecording(m_recordingFile)) {
        fail(eLoadFailed, m_recordingFile, "the recording cannot be loaded");
        // The clock has not started yet, so no elapsed-time line is printed. Without a save file
        // the application keeps running even though the load failed.
        return m_saveImageFile.isEmpty();
    }
    m_steps->startClock();
    int errors = 0;
    for (int run = 0; run < m_repeatCount && !m_interrupted; ++run) {
        m_steps->setPlaybackSpeed(m_playbackSpeed);
        errors = m_steps->playback();
    }
    // Only a clean run is saved: a half-played drawing under the result's name would pass for one.
    if (m_interrupted) {
        // Tested before errors, so eInterrupted wins over ePlaybackFailed; the false ends the
        // application even when no save file was named.
        fail(eInterrupted, m_recordingFile, "interrupted by a signal; nothing saved");
        return false;
    }
    // At most one failure is reported: after playback errors no save is tried.
    if (errors != 0)
        fail(ePlaybackFailed, m_recordingFile, std::to_string(errors) + " action(s) failed during playback");
    else if (!m_saveImageFile.isEmpty() && !m_steps->saveAs(m_saveImageFile))
        fail(eSaveFailed, m_saveImageFile, sSaveFailure(m_saveImageFile));
    char line[64];
    // The time covers playback and the save, and is printed after a failure of either too; 2.5
    // seconds gives "ElipseTime=2.500000".
    std::snprintf(line, sizeof line, "\nElipseTime=%f\n", m_steps->elapsedSeconds());
    std::ostream& out = m_out ? *m_out : std::cout;
    out << line << std::flush;
    return m_saveImageFile.isEmpty();
}
