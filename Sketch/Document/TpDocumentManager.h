#pragma once
// Holds the one current sketch document. Made on first use, never destroyed. Main thread.

class TpSketchDocument;

class TpDocumentManager {
public:
    static TpDocumentManager* theOne();

    // A new document, made current; the previous one is neither released nor destroyed here.
    TpSketchDocument* createNewSketchDocument();
    // Destroys document (when not null), forgets the current document; true.
    bool releaseSketchDocument(TpSketchDocument* document);
    TpSketchDocument* currentSketchDocument() const { return m_current; }

private:
    TpDocumentManager() = default;
    TpSketchDocument* m_current = nullptr;
};
