#pragma once
// The start-up test: with "--testrecording FILE" the application, once its first document
// exists, gives the canvas a 1680 by 1050 display image, fits the view, loads the recording and
// plays it; with "--testsaveimage FILE" as well it saves the drawing under that name and ends.
//
// A run that ends the application ends it with a status that tells what happened: 0 only when
// the recording loaded, every action played and the save succeeded; otherwise eLoadFailed,
// ePlaybackFailed or eSaveFailed, with one line on standard error naming the file and the
// reason; eInterrupted when a quit signal came first (nothing is saved then). The steps go
// through Steps, which tests replace. Main thread only.

#include "awActionClock.h"
#include "awStringIString.h"

#include <iosfwd>
#include <memory>
#include <string>

class TpTestHarness {
public:
    enum Status { eSucceeded = 0,
                  eLoadFailed = 2,
                  ePlaybackFailed = 3,
                  eSaveFailed = 4,
                  eInterrupted = 5 };

    // What a run does, one call per step; the default performs them on the current canvas
    // controller, playback manager and document.
    class Steps {
    public:
        virtual ~Steps();
        virtual void resizeCanvasImage(int width, int height);
        virtual void fitToView();
        virtual bool loadRecording(const awString::IString& path);
        virtual void setPlaybackSpeed(float speed);
        // One run of the loaded recording; the number of actions that failed.
        virtual int playback();
        // Makes the running playback stop at its next event.
        virtual void stopPlayback();
        virtual bool saveAs(const awString::IString& path);
        // Seconds since startClock.
        virtual void startClock();
        virtual double elapsedSeconds();

    private:
        awActionClock m_clock;
    };

    // Made on first use; lives until the process ends.
    static TpTestHarness* theOne();

    void setRecordingFile(const awString::IString& path) { m_recordingFile = path; }
    void setSaveImageFile(const awString::IString& path) { m_saveImageFile = path; }
    const awString::IString& recordingFile() const { return m_recordingFile; }
    const awString::IString& saveImageFile() const { return m_saveImageFile; }
    int displayWidth() const { return m_displayWidth; }
    int displayHeight() const { return m_displayHeight; }
    float playbackSpeed() const { return m_playbackSpeed; }
    int repeatCount() const { return m_repeatCount; }

    bool haveTestToPerformAtStartup() const { return !m_recordingFile.isEmpty(); }
    // Runs the test; true when the application is to keep running (no save-image file).
    bool performTestAtStartup();
    // From the quit signals (SIGINT, SIGTERM, SIGHUP): a test running stops its playback at the next
    // event, saves nothing and asks to end with eInterrupted; one not started yet never plays.
    void interrupt();
    bool wasInterrupted() const { return m_interrupted; }
    // The status the application ends with after a run that asked to end.
    Status status() const { return m_status; }
    // Whether the quit that follows a run skips the save prompt (always, once a test ran).
    bool testRan() const { return m_ran; }
    // A file the running test could not open or use: named on the failure stream with the cause
    // ("velloquine: FILE: reason"), so a refused document is never known only by the recording
    // that asked for it. Nothing outside a test run.
    void reportRefusedFile(const awString::IString& file, const std::string& reason);
    // The reason a save to file failed, for the failure line: "the drawing cannot be saved", with
    // the cause when the name is no regular file (": it is a FIFO", links followed).
    static std::string sSaveFailure(const awString::IString& file);

    // Replaces the steps (null puts the default back) and the streams of the elapsed-time line
    // and of the failure line (null: standard output and standard error).
    void setSteps(std::unique_ptr<Steps> steps);
    void setStreams(std::ostream* out, std::ostream* err);
    // Back to the state of a fresh harness (for tests).
    void reset();

private:
    TpTestHarness();
    void fail(Status status, const awString::IString& file, const std::string& reason);

    awString::IString m_recordingFile;
    awString::IString m_saveImageFile;
    int m_displayWidth = 1680;
    int m_displayHeight = 1050;
    float m_playbackSpeed = 1.0f;
    int m_repeatCount = 1;
    Status m_status = eSucceeded;
    bool m_ran = false;
    bool m_interrupted = false;
    std::unique_ptr<Steps> m_steps;
    std::ostream* m_out = nullptr;
    std::ostream* m_err = nullptr;
};
