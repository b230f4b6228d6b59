#pragma once
// The PDF colours window and the HTML colours window: one row per colour key with a swatch
// that opens the colour chooser, Restore Default and Save. They work on a copy; only Save
// fills `risultato`.

#include "core/aspetto_report.h"

#include <QDialog>
#include <QHash>

#include <optional>
#include <vector>

class QPushButton;

namespace ludrano {

class DialogoColori : public QDialog {
    Q_OBJECT

public:
    // The map handed back by Save; nothing when the window closed otherwise.
    std::optional<MappaColori> risultato;

    const MappaColori& colori() const { return m_colori; }
    // The colour chooser for one key; a cancelled chooser changes nothing.
    void scegli_colore(const QString& chiave);
    // Back to the defaults; nothing is handed back until Save.
    void ripristina();
    void salva();

protected:
    struct Descrizione {
        const char* nome_oggetto;
        const char* titolo;        // translation key of the title and heading
        QSize dimensione;
        std::vector<std::pair<const char*, const char*>> righe; // colour key, label key
        MappaColori predefiniti;
        QString titolo_scelta;     // the colour chooser's title
        const char* salva;         // translation keys of the buttons
        const char* ripristina;
    };
    DialogoColori(QWidget* parent, Descrizione d, const MappaColori& correnti);

private:
    void ridipingi(const QString& chiave);

    Descrizione m_d;
    MappaColori m_colori;
    QHash<QString, QPushButton*> m_campioni;
};

// PDF colours: primario, secondario, riga_pari.
class ColoriDialog : public DialogoColori {
    Q_OBJECT

public:
    ColoriDialog(QWidget* parent, const MappaColori& colori_correnti);
};

// HTML page colours: primario, secondario, bg_scuro, bg_chiaro. A key missing from the
// given map shows its default.
class ColoriHtmlDialog : public DialogoColori {
    Q_OBJECT

public:
    static MappaColori DEFAULT() { return AspettoReport::colori_html_predefiniti(); }
    ColoriHtmlDialog(QWidget* parent, const MappaColori& colori_correnti);
};

} // namespace ludrano
