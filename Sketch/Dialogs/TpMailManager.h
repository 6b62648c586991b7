#pragma once
// Sends the current drawing as the attachment of a new message in the user's mail program: asks
// for the format (the send-mail options dialog), writes a copy of the drawing into a private
// temporary folder (or takes the copy the dialog already wrote to measure it) and hands that file
// to the mail program, which is the platform's part. The folder lives from the first copy of a
// run until removeTemporaryFiles at shutdown; files in it are replaced by name. One manager is
// installed by the platform; installing it offers Send Mail and the removal of the files to the
// menus and the application (TpServiceLink eSendMail, eRemoveMailFiles). Main thread.

#include "awStringIString.h"

class TpSketchDocument;

class TpMailManager {
public:
    // Not owned; null withdraws the services.
    static void sInstall(TpMailManager* manager);
    static TpMailManager* sInstalled();

    virtual ~TpMailManager();
    TpMailManager(const TpMailManager&) = delete;
    TpMailManager& operator=(const TpMailManager&) = delete;

    // Hands the file to the mail program; false when that failed (the platform says why).
    virtual bool sendFile(const awString::IString& path) = 0;

    // A current document in the application's window.
    bool canSendCurrentSketch() const;
    bool sendCurrentSketch();
    // The whole flow for document: false without one, when the options were cancelled, when no
    // copy could be written (with the failure alert) or when the mail program was not reached.
    bool sendSketch(TpSketchDocument* document);

    // Writes a copy of document in the format of suffix into the temporary folder, named after
    // the document's file (else "Snapshot" or "Sketch"), replacing a file of that name; its path.
    bool saveToTemporaryFile(TpSketchDocument* document, const awString::IString& suffix, awString::IString& path);
    bool createTemporaryDirectory();
    // Deletes the folder and all in it, and forgets it.
    void removeTemporaryFiles();
    const awString::IString& temporaryDirectory() const { return m_temporaryDirectory; }

    // A warning with one OK button titled "Unable to send the current sketch.".
    static void showSendFailureAlert(const awString::IString& message);
    // Its text: message, two line breaks (left out for an empty message), then the help sentence.
    static awString::IString sFailureText(const awString::IString& message);

protected:
    TpMailManager() = default;

private:
    awString::IString m_temporaryDirectory;
};
