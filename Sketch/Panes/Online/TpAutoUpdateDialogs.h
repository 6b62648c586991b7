#pragma once
// The two dialogs of the update check. The progress dialog runs an on-demand check: a bar that
// moves as the square root of the time and fills at 40 s, a Cancel button, at least 5 s on screen
// after a success, the time-out at 40 s. The notice tells of a newer version and offers its
// download page. The portable controllers hold the rules; the platform makes the windows through
// the installed factories (none: headless, and nothing is shown). Main thread.

#include "awStringIString.h"

#include <functional>
#include <memory>

class TpAutoUpdateProgressController {
public:
    static constexpr int kTimeOutSeconds = 40;
    static constexpr int kMinimumSeconds = 5;

    using Factory = std::function<std::unique_ptr<TpAutoUpdateProgressController>()>;
    static void sSetFactory(Factory factory);
    // Seconds on a steady clock; replaceable for tests (null: the steady clock).
    using Clock = std::function<double()>;
    static void sSetClock(Clock clock);

    // Makes the platform dialog, runs it and deletes it; false when there is no platform dialog.
    static bool showDialog();
    // The dialog being shown, or null.
    static TpAutoUpdateProgressController* sTheOne();

    virtual ~TpAutoUpdateProgressController();

    // Runs the dialog until exitModal; the platform calls begin() first and onTimer() every 0.1 s.
    virtual bool doModal() = 0;
    virtual void exitModal() = 0;
    // The bar's value, 0 to 40.
    virtual void setProgress(float value) = 0;

    // Starts the clock and the check.
    void begin();
    // One tick: moves the bar, pumps one idle task, and ends the dialog when it is time.
    void onTimer();
    // The Cancel button; only the first press counts.
    void onCancel();
    bool ended() const { return m_ended; }
    bool cancelled() const { return m_cancelled; }
    // Whole seconds since begin() (hours not counted).
    int elapsedSeconds() const;
    static float progressFor(int seconds);

    void startCheck();
    bool isFinished() const;
    void onTimeOut();
    void onClose();

protected:
    TpAutoUpdateProgressController() = default;

private:
    void end();

    double m_start = 0;
    bool m_cancelled = false;
    bool m_ended = false;
};

class TpAutoUpdateNotifyController {
public:
    using Factory = std::function<std::unique_ptr<TpAutoUpdateNotifyController>(const awString::IString& prompt)>;
    static void sSetFactory(Factory factory);

    // Shows the notice with the prompt; false when there is no platform dialog.
    static bool showDialog(const awString::IString& prompt);
    static TpAutoUpdateNotifyController* sTheOne();

    virtual ~TpAutoUpdateNotifyController();
    virtual bool doModal() = 0;
    virtual void exitModal() = 0;

    // Opens the download page in the browser and closes the notice.
    void onDownload();
    void onNotNow();
    const awString::IString& prompt() const { return m_prompt; }

protected:
    explicit TpAutoUpdateNotifyController(const awString::IString& prompt) : m_prompt(prompt) {}

private:
    awString::IString m_prompt;
};
