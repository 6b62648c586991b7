#pragma once
// The recorded Open command: the file chosen and how it is opened (read-only, as a template, as
// a pen-sketch import, which sets both template flags). A replay opens the recorded file the
// recorded way without asking.

#include "TpFileNewAction.h"

class TpOpenFileAction : public TpFileNewAction {
public:
    void setFileToOpen(const awOS::Filename& file) { m_fileToOpen = file; }
    // False, file untouched, when the stored path is empty.
    bool getFileToOpen(awOS::Filename& file) const;
    bool openAsReadOnly() const { return m_openAsReadOnly; }
    void setOpenAsReadOnly(bool readOnly) { m_openAsReadOnly = readOnly; }
    bool openAsTemplate() const { return m_openAsTemplate; }
    void setOpenAsTemplate(bool asTemplate) { m_openAsTemplate = asTemplate; }
    bool isTarvexFile() const { return m_isTarvexFile; }
    void setIsTarvexFile(bool tarvex) { m_isTarvexFile = tarvex; }

    bool performAction() override;
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    awString::CString stringName() const override { return sName(); }
    static awString::CString sName() { return "OpenFile"; }

private:
    awOS::Filename m_fileToOpen;
    bool m_openAsReadOnly = false;
    bool m_openAsTemplate = false;
    bool m_isTarvexFile = false;
};
