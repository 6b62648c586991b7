/*
 * Hands out the single manager and its latest document, which becomes current only after its
 * constructor has returned and is forgotten on release.
 */
#include "TpDocumentManager.h"

#include "TpSketchDocument.h"

TpDocumentManager* TpDocumentManager::theOne()
{
    static TpDocumentManager* const manager = new TpDocumentManager();
    return manager;
}

TpSketchDocument* TpDocumentManager::createNewSketchDocument()
{
    m_current = new TpSketchDocument();
    return m_current;
}

bool TpDocumentManager::releaseSketchDocument(TpSketchDocument* document)
{
    delete document;
    m_current = nullptr;
    return true;
}
