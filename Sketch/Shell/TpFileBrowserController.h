#pragma once
// The one question of the window controller for a file to open or a name to save to. It picks
// the browser: the gallery when one is offered (a cloud service with storage; there is none
// yet, so only tests offer one), else the system's open and save panels. The gallery may hand
// the question over, and then it is asked again with the system panels, the name typed in the
// gallery kept. A caller keeps the controller on its stack for one question. Main thread only.

#include "awStringIString.h"

#include <functional>
#include <memory>

// One browser. showOpen and showSave answer eChosen when a file was chosen (getFilePath gives
// it), eCancelled, or eAskSystem when the system browser is to ask instead.
class TpFileBrowserControllerImpl {
public:
    enum Result { eChosen = 0, eCancelled = 1, eAskSystem = 2 };

    virtual ~TpFileBrowserControllerImpl();
    virtual void setDefaultDirectory(const awString::IString&) {}
    virtual void setDefaultName(const awString::IString& name) { m_defaultName = name; }
    virtual int showOpen() = 0;
    virtual int showSave(bool asCopy) = 0;
    virtual awString::IString getFilePath() const { return m_filePath; }

protected:
    awString::IString m_filePath;
    awString::IString m_defaultName;
};

// The gallery: its dialog answers 1 (OK, with the image chosen), 3 (use the system panels) or
// anything else (cancelled).
class TpGalleryFileBrowserControllerImpl : public TpFileBrowserControllerImpl {
public:
    int showOpen() override;
    int showSave(bool asCopy) override;

    using Factory = std::function<std::unique_ptr<TpGalleryFileBrowserControllerImpl>()>;
    // Offers the gallery (standing for a cloud service with storage enabled); empty withdraws it.
    static void sSetFactory(Factory factory);
    static bool sOffered();
    static std::unique_ptr<TpGalleryFileBrowserControllerImpl> createInstance();

protected:
    // Runs the gallery dialog; selected receives the image path it chose.
    virtual int runGalleryDialog(bool open, const awString::IString& defaultName, bool asCopy,
                                 awString::IString& selected) = 0;

private:
    int answer(int dialogResult, const awString::IString& selected);
};

// The system's open and save panels; the platform installs the class that shows them.
class TpSystemFileBrowserControllerImpl : public TpFileBrowserControllerImpl {
public:
    void setDefaultDirectory(const awString::IString& folder) override { m_defaultDirectory = folder; }

    using Factory = std::function<std::unique_ptr<TpSystemFileBrowserControllerImpl>()>;
    // The platform's panels; empty removes them (every question is then cancelled).
    static void sSetFactory(Factory factory);
    static std::unique_ptr<TpSystemFileBrowserControllerImpl> createInstance();

protected:
    awString::IString m_defaultDirectory;
};

class TpFileBrowserController {
public:
    TpFileBrowserController();
    ~TpFileBrowserController();
    TpFileBrowserController(const TpFileBrowserController&) = delete;
    TpFileBrowserController& operator=(const TpFileBrowserController&) = delete;

    void setDefaultDirectory(const awString::IString& folder) { m_defaultDirectory = folder; }
    void setDefaultName(const awString::IString& name) { m_defaultName = name; }
    // True when a file was chosen.
    bool showOpen();
    bool showSave(bool asCopy);
    // The chosen path (empty before a choice).
    awString::IString getFilePath() const;

private:
    enum { eSystemBrowser = 0, eGalleryBrowser = 1 };
    TpFileBrowserControllerImpl* currentBrowser();
    bool ask(bool open, bool asCopy);

    std::unique_ptr<TpFileBrowserControllerImpl> m_browsers[2];
    int m_current = -1;
    awString::IString m_defaultDirectory;
    awString::IString m_defaultName;
};
